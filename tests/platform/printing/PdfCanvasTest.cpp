// The printer canvas and its PDF pages, read back with poppler: where text lands, how wide its
// cells are, which characters and which font come out, the page's exact size.
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <functional>

#include "PdfReadBack.h"
#include "printing/PdfCanvas.h"
#include "printing/PdfDocument.h"
#include "rtl/Ascii.h"

namespace printing {
namespace {

using test::DotsToPoints;
using test::FindWord;
using test::TempDir;
using test::Word;

constexpr double kTenthMm = test::kTenthMmInPoints;  // 0.1 mm in points

// The label's font: bold 10-point Courier New at the printer's resolution, whole dots.
FontSpec LabelFont(int dpi) {
  FontSpec font;
  font.bold = true;
  font.weight = 700;
  font.heightDots = -int(std::nearbyint(10.0 * dpi / 72.0));
  return font;
}

std::string Render(const TempDir& dir, const PdfPage& page,
                   const std::function<void(PdfCanvas&, PdfDocument&)>& draw) {
  PdfDocument document(page, "TELA");
  PdfCanvas canvas(document.Painter());
  canvas.SetTextMap(&document.TextMap());
  draw(canvas, document);
  return dir.Write("page.pdf", document.Finish());
}

PdfPage A4(int dpi) {
  PdfPage page;
  page.dpi = dpi;
  return page;
}

TEST(PdfCanvas, TextStandsAtItsDotPosition) {
  struct Case {
    int originX, originY;  // the printable area's corner on the sheet, dots
    const char* why;
  } cases[] = {
      {0, 0, "no unprintable border: dots count from the sheet's corner"},
      {71, 118, "a border of 3.0 x 5.0 mm: dots count from the printable corner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    PdfPage page = A4(600);
    page.originXDots = c.originX;
    page.originYDots = c.originY;
    // 27.1167 mm, 30.0 mm: the first row's text at 600 dpi.
    const std::string pdf = Render(dir, page, [](PdfCanvas& canvas, PdfDocument&) {
      canvas.SetFont(LabelFont(600));
      canvas.TextOut(641, 709, "Hello");
    });
    const auto words = test::Words(pdf);
    const std::optional<Word> hello = FindWord(words, "Hello");
    ASSERT_TRUE(hello);
    EXPECT_NEAR(hello->xMin, DotsToPoints(641 + c.originX, 600), kTenthMm);
    EXPECT_NEAR(hello->yMin, DotsToPoints(709 + c.originY, 600), kTenthMm);
  }
}

TEST(PdfCanvas, EightyCharactersAre480PointsAtEveryResolution) {
  for (int dpi : {300, 600, 1200}) {
    SCOPED_TRACE(dpi);
    TempDir dir;
    const std::string line(80, 'X');
    int width = 0, height = 0;
    const std::string pdf = Render(dir, A4(dpi), [&](PdfCanvas& canvas, PdfDocument&) {
      canvas.SetFont(LabelFont(dpi));
      width = canvas.TextWidth(line);
      height = canvas.TextHeight("W");
      canvas.TextOut(dpi, dpi, line + " END");
    });
    EXPECT_EQ(width, dpi * 80 / 12);  // 80 cells of 6 points
    // The line height the layout takes: about 4.0 mm.
    EXPECT_NEAR(height * 254.0 / dpi, 40, 1);
    const auto words = test::Words(pdf);
    const std::optional<Word> xs = FindWord(words, line);
    const std::optional<Word> end = FindWord(words, "END");
    ASSERT_TRUE(xs);
    ASSERT_TRUE(end);
    EXPECT_NEAR(xs->xMin, 72.0, 0.001);
    // The cell after the space (the 82nd) starts 81 cells of exactly 6 points on.
    EXPECT_NEAR(end->xMin - xs->xMin, 81 * 6.0, 0.001);
    EXPECT_NEAR(xs->xMax - xs->xMin, 480.0, 0.05);  // the last glyph's own width is 0.6001 em
  }
}

TEST(PdfCanvas, BytesPrintAsTheirAnsiCharacters) {
  struct Case {
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {"caf\xE9", "café"},
      {"\xFF\xE9", "ÿé"},
      {"\x80"
       "5",
       "€5"},
      {"\xC7\xE3o", "Ção"},
  };
  TempDir dir;
  const std::string pdf = Render(dir, A4(600), [&](PdfCanvas& canvas, PdfDocument&) {
    canvas.SetFont(LabelFont(600));
    int y = 700;
    for (const Case& c : cases) {
      canvas.TextOut(600, y, c.bytes);
      y += 120;
    }
  });
  const std::string text = test::Text(pdf);
  for (const Case& c : cases) EXPECT_NE(text.find(c.utf8), std::string::npos) << c.utf8;
}

TEST(PdfCanvas, ControlBytesKeepTheirCells) {
  // TAB, NUL and 0x01 are characters of the font like any other: one cell each, nothing expanded
  // or dropped, so every later character stays in its own cell.
  const std::string line("A\tB", 3);
  const std::string bytes = std::string(
      "A\tB\0C\x01"
      "D",
      7);
  TempDir dir;
  PdfCanvas::Glyphs glyphs;
  int width = 0;
  const std::string pdf = Render(dir, A4(600), [&](PdfCanvas& canvas, PdfDocument&) {
    canvas.SetFont(LabelFont(600));
    glyphs = canvas.Layout(bytes);
    width = canvas.TextWidth(bytes);
    canvas.TextOut(600, 600, bytes);
  });
  ASSERT_EQ(glyphs.indexes.size(), 7);
  EXPECT_EQ(width, 7 * 50);
  const auto words = test::Words(pdf);
  const char* letters[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(letters[i]);
    const std::optional<Word> word = FindWord(words, letters[i]);
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->xMin, DotsToPoints(600 + 2 * i * 50, 600), 0.001);
  }
}

TEST(PdfCanvas, CourierNewIsDrawnInABoldMonospacedFace) {
  TempDir dir;
  const std::string pdf = Render(dir, A4(600), [](PdfCanvas& canvas, PdfDocument&) {
    canvas.SetFont(LabelFont(600));
    canvas.TextOut(600, 600, "Nome");
  });
  const std::string fonts = test::Fonts(pdf);
  EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
}

TEST(PdfCanvas, FillRectPaintsItsColourAndTextHasNoBackground) {
  TempDir dir;
  // 0x00BBGGRR: 0xFF0000 is blue. The text is drawn over it with a transparent background.
  const std::string pdf = Render(dir, A4(600), [](PdfCanvas& canvas, PdfDocument&) {
    canvas.FillRect({600, 600, 1800, 1200}, 0xFF0000);
    FontSpec font = LabelFont(600);
    font.color = 0x0000FF;  // red
    canvas.SetFont(font);
    canvas.TextOut(600, 600, "..........");
  });
  const QColor fill = test::PixelAt(pdf, 200, 130);  // inside the rect, beside the dots' cells
  EXPECT_LT(fill.red(), 40);
  EXPECT_LT(fill.green(), 40);
  EXPECT_GT(fill.blue(), 215);
  const QColor outside = test::PixelAt(pdf, 300, 300);
  EXPECT_GT(outside.red(), 215);
  EXPECT_GT(outside.blue(), 215);
}

TEST(PdfDocument, PagesHaveThePapersExactSize) {
  struct Case {
    int widthHmm, lengthHmm;
    const char* size;
  } cases[] = {
      {21000, 29700, "595.28 x 841.89 pts (A4)"},
      {21590, 27940, "612 x 792 pts (letter)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    PdfPage page = A4(600);
    page.widthHmm = c.widthHmm;
    page.lengthHmm = c.lengthHmm;
    const std::string pdf = Render(dir, page, [](PdfCanvas& canvas, PdfDocument& document) {
      canvas.SetFont(LabelFont(600));
      canvas.TextOut(600, 709, "one");
      document.NewPage();
      canvas.TextOut(600, 709, "two");
    });
    const std::string info = test::Info(pdf);
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
    EXPECT_EQ(test::PageCount(pdf), 2);
    // The second page starts afresh at the same place.
    const auto words = test::Words(pdf);
    const std::optional<Word> two = FindWord(words, "two");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->page, 2);
    EXPECT_NEAR(two->yMin, DotsToPoints(709, 600), kTenthMm);
  }
}

TEST(PdfCanvas, MeasuresWithoutAPageAndDrawsNothing) {
  PdfCanvas canvas;
  canvas.SetFont(LabelFont(600));
  EXPECT_EQ(canvas.TextWidth("Nome"), 200);
  EXPECT_EQ(canvas.TextWidth(""), 0);
  EXPECT_GT(canvas.TextHeight("W"), 83);
  canvas.TextOut(0, 0, "Nome");  // no painter: nothing to draw on, no crash
  canvas.FillRect({0, 0, 10, 10}, 0);
}

}  // namespace
}  // namespace printing

namespace printing {
namespace {

bool Has(const std::vector<char16_t>& characters, char16_t c) {
  return std::find(characters.begin(), characters.end(), c) != characters.end();
}

// Copying or searching the page gives the drawn text back: every glyph maps to the Windows-1252
// character it was drawn for, a space to U+0020 even though TAB shares its glyph, and a TAB drawn
// alone to U+0009. The drawn glyphs and their places do not change.
TEST(PdfCanvas, TheTextLayerGivesBackTheDrawnCharacters) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<char16_t> mapped, notMapped;
  } cases[] = {
      {"spaces", {"A B C"}, {u' ', u'A', u'B', u'C'}, {u'\t'}},
      {"a TAB, then spaces", {"D\tE", "F G"}, {u' '}, {u'\t'}},
      {"spaces, then a TAB", {"F G", "D\tE"}, {u' '}, {u'\t'}},
      {"a TAB alone", {"D\tE"}, {u'\t'}, {u' '}},
      {"Windows-1252 letters", {"caf\xE9 \x80 \xFF"}, {u'é', u'€', u'ÿ', u' '}, {u'\t'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<PdfCanvas::Glyphs> drawn;
    const std::string pdf = Render(dir, A4(600), [&](PdfCanvas& canvas, PdfDocument&) {
      canvas.SetFont(LabelFont(600));
      int y = 700;
      for (const std::string& line : c.lines) {
        drawn.push_back(canvas.Layout(line));
        canvas.TextOut(600, y, line);
        y += 120;
      }
    });
    const std::vector<char16_t> characters = test::ToUnicodeCharacters(pdf);
    ASSERT_FALSE(characters.empty());
    for (char16_t m : c.mapped) EXPECT_TRUE(Has(characters, m)) << "U+" << std::hex << int(m);
    for (char16_t m : c.notMapped) EXPECT_FALSE(Has(characters, m)) << "U+" << std::hex << int(m);
    // pdftotext reads every printable character back.
    const std::string text = test::Text(pdf);
    for (const std::string& line : c.lines) {
      QString expected = QStringDecoder("windows-1252").decode(QByteArray::fromStdString(line));
      expected.replace(u'\t', u' ');
      EXPECT_NE(text.find(expected.toStdString()), std::string::npos) << expected.toStdString();
    }
  }
}

// Every printable Windows-1252 character on one page, each read back as itself.
TEST(PdfCanvas, EveryPrintableCharacterReadsBackAsItself) {
  std::string bytes;
  for (int b = 0x21; b <= 0xFF; ++b)
    if (b != 0x7F && !(b >= 0x80 && b < 0xA0) && b != 0xA0 && b != 0xAD) bytes += char(b);
  bytes += std::string("\x80\x8A\x9C\x9F", 4);
  TempDir dir;
  const std::string pdf = Render(dir, A4(600), [&](PdfCanvas& canvas, PdfDocument&) {
    canvas.SetFont(LabelFont(600));
    for (size_t i = 0; i < bytes.size(); i += 40)
      canvas.TextOut(600, 700 + int(i / 40) * 120, "\t " + bytes.substr(i, 40));
  });
  std::string text = test::Text(pdf);
  text.erase(std::remove_if(text.begin(), text.end(), rtl::IsAsciiSpace),
             text.end());
  const QString expected = QStringDecoder("windows-1252").decode(QByteArray::fromStdString(bytes));
  EXPECT_EQ(text, expected.toStdString());
  const std::vector<char16_t> characters = test::ToUnicodeCharacters(pdf);
  EXPECT_TRUE(Has(characters, u' '));
  EXPECT_FALSE(Has(characters, u'\t'));
}

}  // namespace
}  // namespace printing
