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
constexpr int kDpi = 600;  // the lab printer's resolution
constexpr double kDot = 72.0 / kDpi;

// Where a row that starts tenths of a millimetre down the sheet stands on the page, in points: the
// printer places whole dots from its first printable dot, which lies its border (whole dots, and
// as whole tenths when output is placed) below the sheet's edge.
double RowTopPoints(int tenths, int marginsHmm) {
  const long offsetDots = std::lround(marginsHmm * kDpi / 2540.0);
  const long borderTenths = std::lround(offsetDots * 254.0 / kDpi);
  return static_cast<double>(offsetDots + std::lround((tenths - borderTenths) * kDpi / 254.0)) *
         kDot;
}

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
    ASSERT_TRUE(lab.WaitForJobs(name, 1));
    const auto jobs = lab.Jobs(name);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobName, "TELA");
    EXPECT_EQ(printing::test::PageCount(jobs[0].documentPath), 1);
    const auto words = Words(jobs[0].documentPath);
    const auto first = FindWord(words, "ROW101XX");
    ASSERT_TRUE(first);
    // 27.1167 mm from the left edge.
    EXPECT_NEAR(first->xMin, 271.1667 * kPointsPerTenth, kDot);
    // Row i starts 30 mm + (i - 1) x 4.5 mm down, on its own printer dot: a pitch of 4.498 mm
    // would be two dots short by the 24th row. The glyph box stands at the same height in every
    // row, so rows are compared through their offsets from the first.
    for (int i = 2; i <= 24; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const auto row = FindWord(words, Rows(i).back());
      ASSERT_TRUE(row);
      EXPECT_NEAR(row->xMin, first->xMin, kDot);
      EXPECT_NEAR(row->yMin - first->yMin,
                  RowTopPoints(300 + 45 * (i - 1), c.marginsHmm) - RowTopPoints(300, c.marginsHmm),
                  kDot / 2);
    }
    // The row starts 30 mm down: the glyph box of the text sits inside the 4.5 mm row.
    EXPECT_GE(first->yMin, RowTopPoints(300, c.marginsHmm) - kDot);
    EXPECT_LE(first->yMax, RowTopPoints(345, c.marginsHmm) + kDot);
    // 8 characters of 10-point Courier New: 8 x 6.0 pt.
    EXPECT_NEAR(first->xMax - first->xMin, 48.0, 0.3);
    EXPECT_NE(printing::test::Fonts(jobs[0].documentPath).find("Bold"), std::string::npos);
  }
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
