// The report printed for real: the print pack on the CUPS printer layer, against a private
// scheduler with a virtual IPP printer, and the received PDF read back.

#include <gtest/gtest.h>

#include <cmath>

#include "PdfReadBack.h"
#include "PrintLab.h"
#include "ReportTestForm.h"
#include "printing/Printer.h"
#include "support/RecordingScreen.h"

namespace {

using printing::test::FindWord;
using printing::test::Words;

constexpr double kPointsPerTenth = 72.0 / 254.0;

std::vector<std::string> Rows(int n) {
  std::vector<std::string> rows;
  for (int i = 1; i <= n; ++i) rows.push_back("ROW" + std::to_string(100 + i) + "XX");
  return rows;
}

class ReportLab : public ::testing::Test {
 protected:
  void SetUp() override {
    printing::SetPrinters(nullptr);  // the system's own printers: CUPS
    testing_support::InstallRecordingScreen();
    lab.ApplyEnvironment();
  }
  lab::PrintLab lab;
};

TEST_F(ReportLab, RowsLandAtTheirPlacesFromTheSheetsEdges) {
  struct Case {
    const char* why;
    int marginsHmm;
  } cases[] = {{"a printer without unprintable border", 0}, {"one with 4.23 mm", 423}};
  int printed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string name = "Office" + std::to_string(c.marginsHmm);
    lab::PrinterOptions options;
    options.isDefault = true;
    options.marginsHmm = c.marginsHmm;
    lab.AddPrinter(name, options);
    auto form = report_test::MakeTestForm();
    form->lines = Rows(24);
    form->QuickRep1->Print();
    ++printed;
    ASSERT_TRUE(lab.WaitForJobs(name, 1));
    const auto jobs = lab.Jobs(name);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobName, "TELA");
    EXPECT_EQ(printing::test::PageCount(jobs[0].documentPath), 1);
    const auto words = Words(jobs[0].documentPath);
    const auto first = FindWord(words, "ROW101XX");
    const auto second = FindWord(words, "ROW102XX");
    const auto last = FindWord(words, "ROW124XX");
    ASSERT_TRUE(first && second && last);
    // 27.1167 mm from the left edge; rows 4.5 mm apart, the 24th 103.5 mm below the first.
    EXPECT_NEAR(first->xMin, 271.1667 * kPointsPerTenth, 0.25);
    EXPECT_NEAR(last->xMin, first->xMin, 0.01);
    EXPECT_NEAR(second->yMin - first->yMin, 45 * kPointsPerTenth, 0.25);
    EXPECT_NEAR(last->yMin - first->yMin, 1035 * kPointsPerTenth, 0.25);
    // The row starts 30 mm down: the glyph box of the text sits inside the 4.5 mm row.
    EXPECT_GE(first->yMin, 300 * kPointsPerTenth - 0.5);
    EXPECT_LE(first->yMax, 345 * kPointsPerTenth + 0.5);
    // 8 characters of 10-point Courier New: 8 x 6.0 pt.
    EXPECT_NEAR(first->xMax - first->xMin, 48.0, 0.3);
    EXPECT_NE(printing::test::Fonts(jobs[0].documentPath).find("Bold"), std::string::npos);
  }
  EXPECT_EQ(printed, 2);
}

TEST_F(ReportLab, AReportWithoutRowsSendsNothing) {
  lab::PrinterOptions options;
  options.isDefault = true;
  lab.AddPrinter("Office", options);
  auto form = report_test::MakeTestForm();
  form->lines = {};
  form->QuickRep1->Print();
  EXPECT_EQ(form->needDataCalls, 1);
  EXPECT_TRUE(lab.SchedulerJobs().empty());
}

TEST_F(ReportLab, PrintersWithoutDefaultFailTheReportsCreation) {
  lab.AddPrinter("Office");
  try {
    report_test::MakeTestForm();
    FAIL() << "no exception";
  } catch (const rtl::EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
}

}  // namespace
