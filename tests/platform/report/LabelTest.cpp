// The label rules: what a caption keeps, what the label prints, and how AutoSize lays it out.

#include <gtest/gtest.h>

#include "RecordingPrinter.h"
#include "ReportTestForm.h"
#include "report/QuickRep.h"
#include "support/RecordingScreen.h"

namespace {

class LabelRules : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::InstallRecordingScreen();
    form = report_test::MakeTestForm();
  }
  report_test::ScopedPrinters scoped;
  std::unique_ptr<report_test::TReportTestForm> form;
};

TEST_F(LabelRules, CaptionIsKeptWholeAndPrintedTextLosesItsLineFeeds) {
  struct Case {
    const char* why;
    std::string caption;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", "ABC", {"ABC"}},
      {"LF anywhere is taken out", std::string("AB\nCD\n"), {"ABCD"}},
      {"LF only: an empty line", "\n\n", {""}},
      {"empty", "", {""}},
      {"CR cuts lines", "AB\rCD", {"AB", "CD"}},
      {"TAB and NUL stay in place", std::string("A\tB\0C", 5), {std::string("A\tB\0C", 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    form->Nome->SetCaption(c.caption);
    EXPECT_EQ(form->Nome->Caption(), c.caption);
    EXPECT_EQ(form->Nome->Lines(), c.lines);
  }
}

TEST_F(LabelRules, AutoSizeNeverWrapsAndWidthFollowsTheText) {
  for (size_t length : {80u, 81u, 1000u}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'M');
    form->Nome->SetCaption(text);
    ASSERT_EQ(form->Nome->Lines().size(), 1u);
    EXPECT_EQ(form->Nome->Lines()[0], text);
    // 10-point Courier New at 96 pixels per inch: cells of 8 whole pixels, plus one pixel.
    EXPECT_EQ(form->Nome->Width, static_cast<int>(length) * 8 + 1);
    EXPECT_EQ(form->Nome->Left, 8);  // the left edge stays put
  }
  form->Nome->SetCaption("Nome");
  EXPECT_EQ(form->Nome->Width, 33);  // the designer's own width for its caption
  // Every byte is one cell: control bytes and the ANSI letters above 0x7F too.
  form->Nome->SetCaption(std::string("\t\0\x80\xAD\x9F", 5));
  EXPECT_EQ(form->Nome->Width, 5 * 8 + 1);
  form->Nome->SetCaption("");
  EXPECT_EQ(form->Nome->Width, 1);
}

TEST_F(LabelRules, HeightIsRaisedToOneLineButNeverLowered) {
  const int oneLine = report::ScreenLineHeight(form->Nome->Font) + 1;
  form->Nome->Height = 3;
  form->Nome->SetCaption("X");
  EXPECT_EQ(form->Nome->Height, oneLine);
  form->Nome->Height = 40;
  form->Nome->SetCaption("X");
  EXPECT_EQ(form->Nome->Height, 40);
}

TEST_F(LabelRules, RowsPrintTheWholeCaptionLessItsLineFeeds) {
  // The label cuts nothing: the 80-byte cut is the report form's own (the program's tests).
  std::string line(1000, 'Q');
  line[9] = '\n';
  form->lines = {line, std::string(80, 'R'), std::string(81, 'S'), "\n\n\n"};
  scoped.printers.log = {};
  form->QuickRep1->Print();
  const auto texts = scoped.printers.log.Texts();
  ASSERT_EQ(texts.size(), 3u);  // the LF-only row prints no text
  EXPECT_EQ(texts[0].text, std::string(999, 'Q'));
  EXPECT_EQ(texts[1].text, std::string(80, 'R'));
  EXPECT_EQ(texts[2].text, std::string(81, 'S'));
  EXPECT_EQ(form->Nome->Caption(), "\n\n\n");
}

}  // namespace
