// The print request and the report run: when it does nothing, the order of the program's events,
// the job's settings and title, when the job opens and closes, progress notices, and failures.

#include <gtest/gtest.h>

#include "RecordingPrinter.h"
#include "ReportTestForm.h"
#include "forms/Application.h"
#include "forms/MessageQueue.h"
#include "report/QuickRep.h"
#include "support/RecordingScreen.h"

namespace {

using report_test::DrawOp;
using report_test::TReportTestForm;

std::vector<std::string> Lines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("LINE " + std::to_string(i + 1));
  return lines;
}

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = &testing_support::InstallRecordingScreen();
    form = report_test::MakeTestForm();
    printers().log = {};  // the creation's probe engine is not part of a run
  }
  void TearDown() override { forms::MessageQueue::Instance().Clear(); }
  report_test::RecordingPrinters& printers() { return scoped_.printers; }
  report_test::DeviceLog& log() { return scoped_.printers.log; }

  report_test::ScopedPrinters scoped_;
  testing_support::RecordingScreen* screen_ = nullptr;
  std::unique_ptr<TReportTestForm> form;
};

TEST_F(ReportRun, BandProtocolByNumberOfRows) {
  struct Case {
    int rows, needDataCalls;
    std::vector<std::string> deviceCalls;
  } cases[] = {
      {0, 1, {"ApplySettings"}},  // no page, no job: nothing is sent
      {1, 2, {"ApplySettings", "BeginDoc", "EndDoc"}},
      {24, 25, {"ApplySettings", "BeginDoc", "EndDoc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    log() = {};
    form->lines = Lines(c.rows);
    form->beforePrintCalls = form->needDataCalls = 0;
    form->QuickRep1->Print();
    EXPECT_EQ(form->beforePrintCalls, 1);
    EXPECT_EQ(form->needDataCalls, c.needDataCalls);
    EXPECT_EQ(log().calls, c.deviceCalls);
    EXPECT_EQ(log().Texts().size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(log().opened, 2);  // the request's printer, and the default selected again
    EXPECT_EQ(log().freed, 2);   // the engine and its printer are gone
    EXPECT_EQ(form->QuickRep1->QRPrinter(), nullptr);
    EXPECT_EQ(form->QuickRep1->ProgressWindow(), nullptr);
    EXPECT_FALSE(form->QuickRep1->Busy());
  }
}

TEST_F(ReportRun, JobGetsTheDefinitionsSettingsAndTitle) {
  form->lines = Lines(1);
  form->QuickRep1->Print();
  const printing::JobSettings& s = log().settings;
  EXPECT_TRUE(s.wantA4);
  EXPECT_EQ(s.orientation, printing::Orientation::Portrait);
  EXPECT_EQ(s.copies, 1);
  EXPECT_TRUE(s.automaticBin);
  EXPECT_FALSE(s.duplex);
  EXPECT_EQ(s.firstPage, 0);
  EXPECT_EQ(s.lastPage, 0);
  EXPECT_EQ(log().title, "TELA");
  const auto texts = log().Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "LINE 1");
  EXPECT_EQ(texts[0].x, 641);
  EXPECT_EQ(texts[0].y, 709);
  EXPECT_EQ(texts[0].font.heightDots, -83);
  EXPECT_EQ(texts[0].font.weight, 700);
  EXPECT_EQ(texts[0].font.name, "Courier New");
  EXPECT_EQ(texts[0].font.charset, report::ANSI_CHARSET);
}

TEST_F(ReportRun, PaperLengthOfTheJobDecidesTheSpaceLeft) {
  // A printer without A4 keeps its own paper: on Letter (2794 tenths) a page holds 53 rows.
  printers().afterSettingsCaps = std::make_unique<printing::DeviceCaps>();
  printers().afterSettingsCaps->paperLengthTenths = 2794;
  form->lines = Lines(54);
  form->QuickRep1->Print();
  const auto texts = log().Texts();
  ASSERT_EQ(texts.size(), 54u);
  EXPECT_EQ(texts[52].page, 1);
  EXPECT_EQ(texts[53].page, 2);
}

TEST_F(ReportRun, NoPrinterInstalledDoesNothingAtAll) {
  printers().installed = 0;
  printers().openQueries = 0;
  form->lines = Lines(3);
  form->QuickRep1->Print();
  EXPECT_EQ(form->beforePrintCalls, 0);
  EXPECT_EQ(form->needDataCalls, 0);
  EXPECT_EQ(printers().openQueries, 0);
  EXPECT_EQ(log().opened, 0);
}

TEST_F(ReportRun, PrintersWithoutDefaultFailBeforeBeforePrint) {
  printers().hasDefault = false;
  form->lines = Lines(3);
  try {
    form->QuickRep1->Print();
    FAIL() << "no exception";
  } catch (const rtl::EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
  EXPECT_EQ(form->beforePrintCalls, 0);
  EXPECT_FALSE(form->QuickRep1->Busy());
}

TEST_F(ReportRun, PrintReportFalseEndsTheRunAtOnce) {
  form->printReport = false;
  form->lines = Lines(3);
  form->QuickRep1->Print();
  EXPECT_EQ(form->beforePrintCalls, 1);
  EXPECT_EQ(form->needDataCalls, 0);
  EXPECT_TRUE(log().calls.empty());
  EXPECT_EQ(log().freed, 1);
}

class HandlerFault : public rtl::Exception {
 public:
  HandlerFault() : rtl::Exception("handler failed") {}
  const char* ClassName() const override { return "EHandlerFault"; }
};

TEST_F(ReportRun, ExceptionMidRunClosesTheJobAndLeavesUnchanged) {
  for (bool endDocFails : {false, true}) {
    SCOPED_TRACE(endDocFails);
    log() = {};
    printers().failEndDoc = endDocFails;  // a second error while closing is ignored
    form->lines = Lines(5);
    form->needDataCalls = 0;
    form->onNeedData = [](int call) {
      if (call == 3) throw HandlerFault();
    };
    EXPECT_THROW(form->QuickRep1->Print(), HandlerFault);
    EXPECT_EQ(log().calls, (std::vector<std::string>{"ApplySettings", "BeginDoc", "EndDoc"}));
    EXPECT_EQ(log().Texts().size(), 2u);
    EXPECT_EQ(log().freed, 2);
    EXPECT_EQ(form->QuickRep1->QRPrinter(), nullptr);
    EXPECT_FALSE(form->QuickRep1->Busy());
    EXPECT_EQ(form->QuickRep1->Units, report::TQRUnit::MM);
  }
  // The report is usable again.
  printers().failEndDoc = false;
  form->onNeedData = nullptr;
  form->needDataCalls = 0;
  log() = {};
  form->QuickRep1->Print();
  EXPECT_EQ(log().Texts().size(), 5u);
}

TEST_F(ReportRun, ARunIsNativeUnitsAndBusyAndRefusesASecondRun) {
  form->lines = Lines(2);
  std::vector<report::TQRUnit> units;
  form->onNeedData = [&](int call) {
    units.push_back(form->QuickRep1->Units);
    EXPECT_TRUE(form->QuickRep1->Busy());
    if (call == 1) form->QuickRep1->Print();  // does nothing while busy
  };
  form->QuickRep1->Print();
  EXPECT_EQ(units, std::vector<report::TQRUnit>(3, report::TQRUnit::Native));
  EXPECT_EQ(form->QuickRep1->Units, report::TQRUnit::MM);
  EXPECT_EQ(form->beforePrintCalls, 1);
  EXPECT_EQ(log().opened, 2);
  EXPECT_EQ(log().Texts().size(), 2u);
}

TEST_F(ReportRun, TheDefaultPrinterIsSelectedAgainAfterBeforePrint) {
  // The printer setup changes while BeforePrint runs: the job goes to the printer that is the
  // default now, and its unprintable border (taken before the job's paper) places the rows.
  form->lines = Lines(1);
  int opensAtBeforePrint = -1;
  auto saved = form->QuickRep1->BeforePrint;
  form->QuickRep1->BeforePrint = [&](report::TCustomQuickRep* sender, bool& printReport) {
    opensAtBeforePrint = printers().openQueries;
    EXPECT_TRUE(log().calls.empty());          // no setting applied yet
    printers().initialCaps.offsetXDots = 300;  // 12.7 mm at 600 dpi
    printers().initialCaps.offsetYDots = 300;
    printers().afterSettingsCaps = std::make_unique<printing::DeviceCaps>();  // no offset
    saved(sender, printReport);
  };
  printers().openQueries = 0;
  form->QuickRep1->Print();
  EXPECT_EQ(opensAtBeforePrint, 1);
  EXPECT_EQ(printers().openQueries, 2);
  const auto texts = log().Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 641 - 300);
  EXPECT_EQ(texts[0].y, 709 - 300);
  EXPECT_EQ(log().freed, 2);
}

TEST_F(ReportRun, TheProgressWindowIsOwnedByTheApplication) {
  forms::TApplication application;
  form->lines = Lines(1);
  const rtl::TObject* owner = nullptr;
  size_t ownedDuringRun = 0;
  form->onNeedData = [&](int) {
    owner = form->QuickRep1->ProgressWindow()->Owner();
    ownedDuringRun = application.Components().size();
  };
  const size_t ownedBefore = application.Components().size();
  form->QuickRep1->Print();
  EXPECT_EQ(owner, &application);
  EXPECT_EQ(ownedDuringRun, ownedBefore + 1);
  EXPECT_EQ(application.Components().size(), ownedBefore);  // freed with the request
}

TEST_F(ReportRun, TheJobsAbortCheckLetsWaitingMessagesThrough) {
  // The recording device spools at EndDoc and asks the abort check once.
  struct Target : forms::MessageTarget {
    int taken = 0;
    void HandleMessage(const forms::Message&) override { ++taken; }
  } target;
  form->lines = Lines(1);
  bool answer = false;
  report::TQRUnit unitsWhileSpooling = report::TQRUnit::Native;
  printers().onEndDoc = [&](const std::function<bool()>& goOn) {
    forms::MessageQueue::Instance().Post(target.Handle(), forms::WM_USER + 7, 0);
    answer = goOn();
    unitsWhileSpooling = form->QuickRep1->Units;
  };
  form->QuickRep1->Print();
  EXPECT_TRUE(answer);  // the job goes on
  EXPECT_EQ(target.taken, 1);
  EXPECT_EQ(unitsWhileSpooling, report::TQRUnit::MM);  // restored before the job ends
}

TEST_F(ReportRun, TwoRunsPrintTheSameRows) {
  form->lines = Lines(24);
  form->QuickRep1->Print();
  const auto first = log().Texts();
  log() = {};
  form->QuickRep1->Print();
  const auto second = log().Texts();
  ASSERT_EQ(first.size(), 24u);
  ASSERT_EQ(second.size(), 24u);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].text, second[i].text);
    EXPECT_EQ(first[i].y, second[i].y);
  }
  EXPECT_EQ(form->lineIndex, 25);
}

TEST_F(ReportRun, ProgressNoticesReachTheHiddenProgressWindow) {
  form->lines = Lines(24);
  std::vector<int> notices, gauges;
  std::string caption, cancel;
  bool visible = true;
  form->onNeedData = [&](int) {
    report::TQRProgressForm* window = form->QuickRep1->ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(form->QuickRep1->QRPrinter()->Client, window->Handle());
    notices.push_back(window->NoticesTaken);
    gauges.push_back(window->Gauge);
    caption = window->Caption;
    cancel = window->CancelCaption;
    visible = window->Visible();
  };
  form->QuickRep1->Print();
  EXPECT_EQ(caption, "Printing progress");
  EXPECT_EQ(cancel, "Cancel");
  EXPECT_FALSE(visible);  // ShowProgress is False
  ASSERT_EQ(notices.size(), 25u);
  // Each notice is taken when the run next lets messages through, before the next band.
  for (int call = 1; call <= 25; ++call) EXPECT_EQ(notices[call - 1], call - 1) << call;
  // The gauge follows multiples of 5 only: 0 4 8 12 16 20 25 29 ... 91 95.
  EXPECT_EQ(gauges[5], 0);   // 0, 4, 8, 12, 16 taken: still 0
  EXPECT_EQ(gauges[6], 20);  // 20 taken
  EXPECT_EQ(gauges[7], 25);
  EXPECT_EQ(gauges[24], 95);
  EXPECT_EQ(form->progressSet.back(), 100);
}

TEST_F(ReportRun, ProgressWindowReadsTheEnginesCurrentValue) {
  EXPECT_EQ(form->QuickRep1->ProgressWindow(), nullptr);  // none outside a run
  form->lines = Lines(2);
  int gaugeAtThirdCall = -1, noticesAtThirdCall = -1;
  form->onNeedData = [&](int call) {
    if (call != 3) return;
    gaugeAtThirdCall = form->QuickRep1->ProgressWindow()->Gauge;
    noticesAtThirdCall = form->QuickRep1->ProgressWindow()->NoticesTaken;
  };
  auto saved = form->QuickRep1->OnNeedData;
  form->QuickRep1->OnNeedData = [&](rtl::TObject* sender, bool& more) {
    saved(sender, more);
    // The second call posts 50 and then 7: both notices read 7, so the gauge stays at 0.
    if (form->needDataCalls == 2) form->QuickRep1->QRPrinter()->SetProgress(7);
  };
  form->QuickRep1->Print();
  EXPECT_EQ(noticesAtThirdCall, 3);
  EXPECT_EQ(gaugeAtThirdCall, 0);
}

TEST_F(ReportRun, MessagesAreProcessedAfterTheFirstCallAndBeforeEachBand) {
  forms::TApplication application;
  form->lines = Lines(2);
  std::vector<int> processed;
  // Progress values that are no multiple of 5, so the progress window processes nothing itself.
  form->onNeedData = [&](int) { processed.push_back(screen_->processCount); };
  auto saved = form->QuickRep1->OnNeedData;
  form->QuickRep1->OnNeedData = [&](rtl::TObject* sender, bool& more) {
    saved(sender, more);
    form->QuickRep1->QRPrinter()->SetProgress(1);
  };
  form->QuickRep1->Print();
  ASSERT_EQ(processed.size(), 3u);
  EXPECT_EQ(processed[1] - processed[0], 2);  // once after the first call, once before band 1
  EXPECT_EQ(processed[2] - processed[1], 1);  // once before band 2
}

}  // namespace
