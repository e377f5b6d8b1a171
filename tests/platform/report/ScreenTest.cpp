// The report on screen: the preview operation with its standard preview window, and the layout
// surface the report draws on its form. Qt runs on its offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "RecordingPrinter.h"
#include "ReportTestForm.h"
#include "report/Preview.h"
#include "support/RecordingScreen.h"

namespace {

report::TQRStandardPreview* FindPreview() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = dynamic_cast<report::TQRStandardPreview*>(w); p && p->isVisible()) return p;
  return nullptr;
}

// Dark pixels inside a rectangle of an image.
int DarkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

TEST(ReportPreview, ShowsTheRowsAndPrintsFromItsButton) {
  testing_support::InstallRecordingScreen();
  report_test::ScopedPrinters scoped;
  auto form = report_test::MakeTestForm();
  form->lines = {"FIRST LINE", "SECOND LINE"};
  scoped.printers.log = {};

  std::string caption;
  bool maximised = false, modal = true;
  QImage page;
  int pages = 0;
  // Runs inside the preview's wait: look at the window, press Print, close it.
  QTimer::singleShot(0, [&] {
    report::TQRStandardPreview* preview = FindPreview();
    ASSERT_NE(preview, nullptr);
    caption = preview->windowTitle().toStdString();
    maximised = preview->isMaximized();
    modal = preview->isModal();
    for (QLabel* label : preview->findChildren<QLabel*>()) {
      if (label->pixmap().isNull()) continue;
      ++pages;
      page = label->pixmap().toImage();
    }
    preview->PrintClicked();
    preview->close();
  });
  QTimer watchdog;  // a wrong preview must not hang the test
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (auto* p = FindPreview()) p->close();
  });
  watchdog.start(10000);
  form->QuickRep1->Preview();

  EXPECT_EQ(caption, "TELA");
  EXPECT_TRUE(maximised);
  EXPECT_FALSE(modal);
  EXPECT_EQ(pages, 1);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 794);
  EXPECT_EQ(page.height(), 1123);
  // The first row's text at 96 pixels per inch: 27.1167 mm = 102 px, 30 mm = 113 px.
  EXPECT_GT(DarkPixels(page, QRect(102, 113, 60, 15)), 20);
  EXPECT_EQ(DarkPixels(page, QRect(0, 0, 794, 110)), 0);  // nothing above the first row
  // The preview ran the events as a print run; its button printed the report once more.
  EXPECT_EQ(form->beforePrintCalls, 2);
  EXPECT_EQ(form->needDataCalls, 6);
  EXPECT_EQ(scoped.printers.log.Count("BeginDoc"), 1);
  EXPECT_EQ(scoped.printers.log.Texts().size(), 2u);
  EXPECT_EQ(form->QuickRep1->QRPrinter(), nullptr);
}

TEST(ReportPreview, PagesDrawEachByteAsOneAnsiCharacterCell) {
  // 10-point bold Courier New at 96 pixels per inch: 8-pixel cells.
  printing::FontSpec font;
  font.bold = true;
  font.weight = 700;
  font.heightDots = -13;
  struct Case {
    const char* why;
    char byte;
    bool inked;  // the byte's own cell shows a glyph
  } cases[] = {
      {"TAB is not expanded", '\t', false},
      {"LF is not dropped", '\n', true},  // the font's missing-glyph box
      {"soft hyphen keeps its cell", '\xAD', true},
      {"0x80 is the euro sign", '\x80', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QImage image(64, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    report::ImageCanvas canvas(&image);
    canvas.SetFont(font);
    const std::string text = std::string(1, c.byte) + "M";
    EXPECT_EQ(canvas.TextWidth(text), 16);
    canvas.TextOut(0, 0, text);
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, 8, 24)) > 0, c.inked);
    EXPECT_GT(DarkPixels(image, QRect(8, 0, 8, 24)), 5);    // the M in the second cell
    EXPECT_EQ(DarkPixels(image, QRect(16, 0, 48, 24)), 0);  // and nothing after it
  }
}

TEST(ReportSurface, DrawsThePageMarginsBandAndCaption) {
  testing_support::InstallRecordingScreen();
  report_test::ScopedPrinters scoped;
  auto form = report_test::MakeTestForm();
  std::unique_ptr<QWidget> surface(form->QuickRep1->CreateWidget(nullptr));
  EXPECT_EQ(surface->size(), QSize(794, 1123));
  QImage before = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(before.pixel(400, 600), qRgb(255, 255, 255));      // the white page
  EXPECT_NE(before.pixel(94, 600), qRgb(255, 255, 255));       // the left margin's outline
  EXPECT_GT(DarkPixels(before, QRect(102, 113, 40, 15)), 10);  // "Nome" in the band
  form->Nome->SetCaption("");
  QImage after = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(DarkPixels(after, QRect(102, 115, 40, 10)), 0);  // the caption follows
  // The band is outlined, and marked with its kind just below it at the left.
  EXPECT_GT(DarkPixels(after, QRect(300, 113, 300, 1)), 250);
  EXPECT_GT(DarkPixels(after, QRect(96, 131, 60, 12)), 5);
  surface.reset();
  form->Nome->SetCaption("AFTER");  // the surface is gone: nothing to repaint
}

}  // namespace
