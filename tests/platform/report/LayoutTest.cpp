// The page arithmetic: rounding, device positions, rows down the page, new pages, label print,
// the font at the printer's resolution.

#include <gtest/gtest.h>

#include "RecordingPrinter.h"
#include "report/Layout.h"
#include "report/Units.h"

namespace {

using report::Tenths;
using report_test::DeviceLog;
using report_test::DrawOp;
using report_test::RecordingDevice;

printing::DeviceCaps Caps(int dpi, int offsetX = 0, int offsetY = 0) {
  printing::DeviceCaps caps;
  caps.dpiX = caps.dpiY = dpi;
  caps.offsetXDots = offsetX;
  caps.offsetYDots = offsetY;
  return caps;
}

// The detail band of the report definition with its one label.
report::BandContent DetailRow(std::vector<std::string> lines) {
  report::BandContent band;
  band.height = Tenths(44.979166666666670);
  band.width = Tenths(1846.791666666667);
  report::LabelContent label;
  label.height = Tenths(44.979166666666670);
  label.left = Tenths(21.16666666666667);
  label.top = Tenths(0);
  label.width = Tenths(87.3125);
  label.font.name = "Courier New";
  label.font.bold = true;
  label.font.weight = 700;
  label.font.charset = 0;
  label.font.heightDots = -13;
  label.fontPoints = 10;
  label.lines = std::move(lines);
  band.labels.push_back(label);
  return band;
}

struct LayoutRun {
  explicit LayoutRun(printing::DeviceCaps caps) : device(log, caps, caps) {
    layout =
        std::make_unique<report::Layout>(report::PageGeometry{}, device, "TELA", caps, caps, 96);
  }
  void Rows(int n, const std::string& text = "ROW") {
    for (int i = 0; i < n; ++i) layout->PrintBand(DetailRow({text}));
    layout->Finish();
  }
  DeviceLog log;
  RecordingDevice device;
  std::unique_ptr<report::Layout> layout;
};

TEST(ReportUnits, RoundingTakesHalvesToTheEvenNeighbour) {
  EXPECT_EQ(report::RoundHalfEven(2.5), 2);
  EXPECT_EQ(report::RoundHalfEven(3.5), 4);
  EXPECT_EQ(report::RoundHalfEven(-2.5), -2);
  EXPECT_EQ(report::RoundHalfEven(44.979166666666670), 45);
  // At 254 dots per inch a tenth is a dot: exact halves land on the even dot.
  EXPECT_EQ(report::ToDots(Tenths(1.5), Tenths(0), 254), 2);
  EXPECT_EQ(report::ToDots(Tenths(2.5), Tenths(0), 254), 2);
  EXPECT_EQ(report::BorderFromDots(100, 600), Tenths(42));
  EXPECT_EQ(report::ToScreenPixels(Tenths(2100), 96, 100), 794);
  EXPECT_EQ(report::ToScreenPixels(Tenths(2970), 96, 100), 1123);
  EXPECT_EQ(report::ToScreenPixels(Tenths(2100), 120, 100), 992);
  EXPECT_EQ(report::ToScreenPixels(Tenths(2970), 120, 100), 1403);
}

TEST(ReportLayout, WorkedPlacementAt600Dpi) {
  LayoutRun run(Caps(600));
  run.Rows(24);
  const auto texts = run.log.Texts();
  ASSERT_EQ(texts.size(), 24u);
  // Row n starts at 30.0 + 4.5 (n - 1) mm; text 27.1167 mm from the left edge.
  struct Row {
    int n, textY, fillBottom;
  } rows[] = {{1, 709, 815}, {2, 815, 921}, {24, 3154, 3260}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    const DrawOp& text = texts[row.n - 1];
    EXPECT_EQ(text.x, 641);
    EXPECT_EQ(text.y, row.textY);
    EXPECT_EQ(text.page, 1);
  }
  // The first row's area: from the left margin, as wide and high as the band, filled white.
  const DrawOp& fill = run.log.ops[0];
  ASSERT_EQ(fill.kind, DrawOp::Fill);
  EXPECT_EQ(fill.rect, (printing::DotRect{591, 709, 4953, 815}));
  EXPECT_EQ(fill.color, 0xFFFFFFu);
  EXPECT_EQ(run.log.calls, (std::vector<std::string>{"BeginDoc", "EndDoc"}));
  EXPECT_EQ(run.log.title, "TELA");
  EXPECT_EQ(run.layout->CurrentY(), Tenths(300 + 24 * 45));  // whole tenths, never 44.98
}

TEST(ReportLayout, FiftyEighthRowOpensANewPageAtThirtyMillimetres) {
  LayoutRun run(Caps(600));
  run.Rows(58);
  const auto texts = run.log.Texts();
  ASSERT_EQ(texts.size(), 58u);
  EXPECT_EQ(texts[56].page, 1);
  EXPECT_EQ(texts[56].y, 6661);  // the 57th row at 282.0 mm still fits
  EXPECT_EQ(texts[57].page, 2);
  EXPECT_EQ(texts[57].y, 709);
  EXPECT_EQ(run.log.calls, (std::vector<std::string>{"BeginDoc", "NewPage", "EndDoc"}));
  EXPECT_EQ(run.layout->PageCount(), 2);
}

// A band taller than the page less its margins (2970 - 300 - 100 = 2570 tenths) could never fit
// an empty page, so it never begins one; a band of exactly that height does.
TEST(ReportLayout, BandTallerThanTheUsablePageNeverStartsANewPage) {
  struct Case {
    const char* why;
    double height;
    int pageOfTallBand;
  } cases[] = {
      {"fits an empty page exactly", 2570, 2},
      {"a tenth taller", 2571, 1},
      {"rounds to 2570", 2570.4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LayoutRun run(Caps(600));
    run.layout->PrintBand(DetailRow({"FIRST"}));
    report::BandContent tall = DetailRow({"TALL"});
    tall.height = Tenths(c.height);
    run.layout->PrintBand(tall);
    run.layout->PrintBand(DetailRow({"AFTER"}));
    run.layout->Finish();
    const auto texts = run.log.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].page, c.pageOfTallBand);
    EXPECT_EQ(texts[1].y, c.pageOfTallBand == 1 ? 815 : 709);  // below the first row, or on top
    EXPECT_EQ(run.layout->PageCount(), c.pageOfTallBand + 1);  // the next row has no room left
  }
  // As the first band of a run it still begins the first page.
  LayoutRun run(Caps(600));
  report::BandContent tall = DetailRow({"TALL"});
  tall.height = Tenths(2571);
  run.layout->PrintBand(tall);
  run.layout->Finish();
  EXPECT_EQ(run.log.calls, (std::vector<std::string>{"BeginDoc", "EndDoc"}));
}

TEST(ReportLayout, EmptyLineKeepsItsRowWithFillsAndNoText) {
  LayoutRun run(Caps(600));
  run.layout->PrintBand(DetailRow({""}));
  run.layout->PrintBand(DetailRow({"NEXT"}));
  run.layout->Finish();
  int fills = 0;
  for (const auto& op : run.log.ops) fills += op.kind == DrawOp::Fill;
  EXPECT_EQ(fills, 4);  // band and label area, for each row
  const auto texts = run.log.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "NEXT");
  EXPECT_EQ(texts[0].y, 815);  // one row lower
}

TEST(ReportLayout, LongLineIsDrawnWholeInOnePiece) {
  std::string line(80, 'X');
  line[3] = '\t';
  line[7] = '\0';
  line[9] = '\xE9';
  LayoutRun run(Caps(600));
  run.layout->PrintBand(DetailRow({line}));
  run.layout->Finish();
  const auto texts = run.log.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, line);
  EXPECT_EQ(texts[0].x, 641);
}

TEST(ReportLayout, OnlyTheLinesThatFitTheLabelArePrinted) {
  LayoutRun run(Caps(600));
  run.layout->PrintBand(DetailRow({"FIRST", "SECOND"}));
  run.layout->Finish();
  const auto texts = run.log.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "FIRST");
}

TEST(ReportLayout, PrintingOffsetIsTakenOff) {
  struct Case {
    const char* why;
    int dpi, offsetX, offsetY, textX, textY;
  } cases[] = {
      {"no offset: the printable corner is the sheet's", 600, 0, 0, 641, 709},
      {"100 dots at 600 dpi are 42 tenths", 600, 100, 100, 541, 609},
      {"50 dots at 300 dpi are 42 tenths", 300, 50, 50, 271, 305},
      {"no offset at 300 dpi", 300, 0, 0, 320, 354},
      {"no offset at 1200 dpi", 1200, 0, 0, 1281, 1417},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LayoutRun run(Caps(c.dpi, c.offsetX, c.offsetY));
    run.Rows(1);
    const auto texts = run.log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, c.textX);
    EXPECT_EQ(texts[0].y, c.textY);
  }
}

TEST(ReportLayout, BorderComesFromThePrinterBeforeTheJobSettings) {
  DeviceLog log;
  const printing::DeviceCaps initial = Caps(600, 100, 100);
  const printing::DeviceCaps applied = Caps(600, 0, 0);
  RecordingDevice device(log, initial, applied);
  report::Layout layout(report::PageGeometry{}, device, "TELA", initial, applied, 96);
  layout.PrintBand(DetailRow({"A"}));
  layout.Finish();
  EXPECT_EQ(log.Texts().at(0).x, 541);
}

TEST(ReportLayout, FontAtThePrinterKeepsTenPoints) {
  struct Case {
    int dpi, height;
  } cases[] = {{300, -42}, {600, -83}, {1200, -167}, {96, -13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    LayoutRun run(Caps(c.dpi));
    run.Rows(1);
    const DrawOp* font = nullptr;
    for (const auto& op : run.log.ops)
      if (op.kind == DrawOp::Font) font = &op;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->font.heightDots, c.height);
    EXPECT_EQ(font->font.name, "Courier New");
    EXPECT_EQ(font->font.weight, 700);
    EXPECT_EQ(font->font.charset, 0);
    EXPECT_EQ(font->font.color, 0u);
  }
}

TEST(ReportLayout, NothingReachesTheDeviceWithoutARow) {
  LayoutRun run(Caps(600));
  run.layout->Finish();
  EXPECT_TRUE(run.log.calls.empty());
  EXPECT_TRUE(run.log.ops.empty());
}

}  // namespace
