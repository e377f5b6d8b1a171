// The program's own units in process: the roads of a run (normal, loading fails, printing fails,
// no default printer, no printer) with the real form definitions, the report form's loading with
// read and close faults injected under its text file, and the report feeding with its
// percentages and its 80-byte cut. The screen and the printers record.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "forms/Application.h"
#include "forms/MessageQueue.h"
#include "platform/report/RecordingPrinter.h"
#include "rtl/SysCalls.h"
#include "support/RecordingScreen.h"

namespace {

namespace fs = std::filesystem;
constexpr unsigned kBoxFlags = forms::MB_OK | forms::MB_ICONERROR;

// The lines of a report run as the report form hands them over: each call's answer and the
// progress it set.
struct Feed {
  std::vector<bool> answers;
  std::vector<int> percentages;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = &testing_support::InstallRecordingScreen();
    forms::MessageQueue::Instance().Clear();
    app_ = std::make_unique<forms::TApplication>();
    forms::Application = app_.get();
    drive_ = fs::temp_directory_path() /
             ("pagerol-units-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(drive_);
    fs::create_directories(drive_ / "QEX");
    setenv("PAGEROL_DRIVE_C", drive_.c_str(), 1);
    Form1 = nullptr;
    Form2 = nullptr;
    LinesRead = 0;
    CurrentLine.clear();
    InputFileName.clear();
  }
  void TearDown() override {
    rtl::Sys() = rtl::RealSysCalls();
    app_.reset();
    if (InputFile.IsOpen()) rtl::CloseFile(InputFile);  // left open by a failed load
    rtl::InOutRes() = 0;
    forms::Application = nullptr;
    forms::MessageQueue::Instance().Clear();
    fs::remove_all(drive_);
    unsetenv("PAGEROL_DRIVE_C");
  }

  void WriteInput(const std::string& bytes) {
    std::ofstream(drive_ / "QEX" / "KVERT.TXT", std::ios::binary) << bytes;
  }
  void WriteLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += Row(i) + "\r\n";
    WriteInput(text);
  }
  static std::string Row(int i) { return "Row " + std::to_string(i); }

  // True when the quit request is waiting; the queue is left as it was otherwise.
  bool QuitWaiting() {
    bool quit = false;
    std::vector<forms::Message> others;
    forms::Message m;
    while (forms::MessageQueue::Instance().Take(m)) {
      if (m.id == forms::WM_QUIT)
        quit = true;
      else
        others.push_back(m);
    }
    for (const auto& o : others) forms::MessageQueue::Instance().Post(o.target, o.id, o.param);
    if (quit) forms::MessageQueue::Instance().PostQuit(0);
    return quit;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : screen_->boxes) texts.push_back(box.text);
    return texts;
  }

  // Runs the application with the report form left on screen, which the user then closes;
  // returns how often the run waited for the user.
  int RunUntilTheUserClosesForm2() {
    int waits = 0;
    screen_->onWait = [&] {
      ++waits;
      EXPECT_TRUE(screen_->WindowOf("Form2")->visible);
      Form2->Close();
    };
    app_->Run();
    return waits;
  }

  std::vector<std::string> PrintedTexts() const {
    std::vector<std::string> texts;
    for (const auto& op : printers_.printers.log.Texts()) texts.push_back(op.text);
    return texts;
  }

  // Prints the report again, recording what every OnNeedData call answered and set. flipMoreData
  // hands the handler the opposite of what the run passes, which must change nothing.
  Feed PrintAgain(bool flipMoreData = false) {
    Feed feed;
    report::TQuickRep* rep = Form2->QuickRep1;
    rep->OnNeedData = [&feed, rep, flipMoreData](rtl::TObject* sender, bool& moreData) {
      if (flipMoreData) moreData = !moreData;
      Form2->QuickRep1NeedData(sender, moreData);
      feed.answers.push_back(moreData);
      feed.percentages.push_back(rep->QRPrinter()->Progress());
    };
    rep->Print();
    return feed;
  }

  testing_support::RecordingScreen* screen_ = nullptr;
  std::unique_ptr<forms::TApplication> app_;
  report_test::ScopedPrinters printers_;
  fs::path drive_;
};

TEST_F(ProgramTest, NormalRunPrintsTheFirst24LinesAndRequestsTermination) {
  WriteLines(30);
  app_->CreateForm(Form1);

  ASSERT_NE(Form2, nullptr);
  EXPECT_EQ(app_->MainForm(), Form2);
  EXPECT_FALSE(Form1->HasWindow());
  EXPECT_TRUE(screen_->boxes.empty());
  EXPECT_EQ(LinesRead, 30);
  ASSERT_EQ(Form2->Lines()->Count(), 24);
  std::vector<std::string> expected;
  for (int i = 1; i <= 24; ++i) expected.push_back(Row(i));
  EXPECT_EQ(PrintedTexts(), expected);
  EXPECT_EQ(printers_.printers.log.title, "TELA");
  EXPECT_EQ(printers_.printers.log.Count("BeginDoc"), 1);
  EXPECT_EQ(printers_.printers.log.Count("EndDoc"), 1);
  EXPECT_EQ(Form2->NextLineIndex(), 25);
  // The line handed to the report last is the list's own bytes, not a copy of them.
  EXPECT_EQ(CurrentLine.data(), Form2->Lines()->Strings(23).data());
  EXPECT_TRUE(QuitWaiting());

  app_->Run();
  EXPECT_TRUE(app_->Terminated());
  ASSERT_NE(screen_->WindowOf("Form2"), nullptr);
  EXPECT_TRUE(screen_->WindowOf("Form2")->everVisible());
  EXPECT_EQ(screen_->WindowOf("Form1"), nullptr);
}

TEST_F(ProgramTest, MissingInputShowsTheBoxAndPrintsNothing) {
  app_->CreateForm(Form1);

  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].text, "File not found.");
  EXPECT_EQ(screen_->boxes[0].caption, app_->Title);
  EXPECT_EQ(screen_->boxes[0].flags, kBoxFlags);
  ASSERT_NE(Form2, nullptr);
  EXPECT_EQ(app_->MainForm(), Form2);
  EXPECT_EQ(Form2->Lines()->Count(), 0);
  EXPECT_EQ(printers_.printers.log.Count("BeginDoc"), 0);
  EXPECT_EQ(Form2->NextLineIndex(), 1);  // BeforePrint ran, then one call found no line
  EXPECT_TRUE(QuitWaiting());
}

TEST_F(ProgramTest, FailedPrintShowsTheBoxAndKeepsTheReportFormOnScreen) {
  WriteLines(3);
  printers_.printers.failEndDoc = true;
  app_->CreateForm(Form1);

  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].text, "The job was refused.");
  EXPECT_EQ(app_->MainForm(), Form2);
  EXPECT_FALSE(QuitWaiting());

  EXPECT_EQ(RunUntilTheUserClosesForm2(), 1);
  EXPECT_TRUE(app_->Terminated());
}

// Loading and printing both fail: the loading box first, then the printing box with the lines
// kept before the failure, and the report form stays until it is closed.
TEST_F(ProgramTest, FailedLoadThenFailedPrintShowBothBoxesAndKeepTheReportForm) {
  WriteInput(std::string(126, 'a') + "\r\n" + std::string(126, 'b') + "\r\n");
  int reads = 0;
  rtl::Sys().Read = [&, real = rtl::RealSysCalls().Read](int fd, void* buffer, size_t count) {
    if (++reads == 1) return real(fd, buffer, count);
    errno = EIO;  // the end-of-file test after line 1
    return ssize_t{-1};
  };
  printers_.printers.failEndDoc = true;
  app_->CreateForm(Form1);
  rtl::Sys() = rtl::RealSysCalls();

  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"I/O error 30.", "The job was refused."}));
  EXPECT_EQ(PrintedTexts(), std::vector<std::string>{std::string(80, 'a')});
  EXPECT_EQ(app_->MainForm(), Form2);
  EXPECT_FALSE(QuitWaiting());

  EXPECT_EQ(RunUntilTheUserClosesForm2(), 1);
  EXPECT_EQ(screen_->boxes.size(), 2u);
}

TEST_F(ProgramTest, NoDefaultPrinterLeavesTheLauncherAsMainFormAndTheInputUntouched) {
  WriteLines(3);
  printers_.printers.hasDefault = false;
  app_->CreateForm(Form1);

  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].text, "There is no default printer currently selected.");
  EXPECT_EQ(Form2, nullptr);
  EXPECT_EQ(app_->MainForm(), Form1);
  EXPECT_TRUE(Form1->HasWindow());
  EXPECT_EQ(LinesRead, 0);
  EXPECT_TRUE(InputFileName.empty());
  EXPECT_FALSE(InputFile.IsOpen());
  EXPECT_FALSE(QuitWaiting());

  app_->Run();
  ASSERT_NE(screen_->WindowOf("Form1"), nullptr);
  EXPECT_TRUE(screen_->WindowOf("Form1")->everVisible());
}

TEST_F(ProgramTest, ClickOnImprimeWithoutAReportFormDoesNothing) {
  printers_.printers.hasDefault = false;
  app_->CreateForm(Form1);
  ASSERT_EQ(Form2, nullptr);
  Form1->IMPRIMNE->Click();
  EXPECT_EQ(screen_->boxes.size(), 1u);  // only the box of the failed construction
}

TEST_F(ProgramTest, NoPrinterPrintsNothingAndSaysNothing) {
  WriteLines(3);
  printers_.printers.installed = 0;
  app_->CreateForm(Form1);

  EXPECT_TRUE(screen_->boxes.empty());
  ASSERT_NE(Form2, nullptr);
  EXPECT_EQ(Form2->Lines()->Count(), 3);
  EXPECT_TRUE(printers_.printers.log.calls.empty());
  EXPECT_EQ(Form2->NextLineIndex(), 0);  // BeforePrint never ran
  EXPECT_TRUE(QuitWaiting());
}

// The report form's own loading, with read and close faults injected under the real text file.
// Lines of 126 bytes and CR LF fill one 128-byte block each, so the end-of-file test after line k
// makes read call k+1; a 300-byte second line makes the read step of line 2 fetch with call 3.
struct LoadingCase {
  const char* name;
  std::vector<int> lineLengths;     // the input, CR LF after each line
  std::map<int, int> failingReads;  // read call (from 1) -> errno
  bool failClose;
  const char* box;  // nullptr: no box
  int kept;         // LineList entries, the first lines of the input
  int linesRead;
  bool leftOpen;
};

void PrintTo(const LoadingCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadingTest : public ProgramTest, public ::testing::WithParamInterface<LoadingCase> {
 protected:
  static std::string Line(int i, int length) {
    std::string line = Row(i);
    line.resize(static_cast<size_t>(length), '.');
    return line;
  }
};

TEST_P(LoadingTest, KeepsPrintsAndHoldsWhatTheFailedStepLeft) {
  const LoadingCase& c = GetParam();
  std::string text;
  std::vector<std::string> lines;
  for (size_t i = 0; i < c.lineLengths.size(); ++i) {
    lines.push_back(Line(static_cast<int>(i) + 1, c.lineLengths[i]));
    text += lines.back() + "\r\n";
  }
  WriteInput(text);

  int reads = 0, inputFd = -1;
  rtl::Sys().Read = [&, real = rtl::RealSysCalls().Read](int fd, void* buffer, size_t count) {
    inputFd = fd;
    auto fault = c.failingReads.find(++reads);
    if (fault == c.failingReads.end()) return real(fd, buffer, count);
    errno = fault->second;
    return ssize_t{-1};
  };
  rtl::Sys().Close = [&, real = rtl::RealSysCalls().Close](int fd) {
    int rc = real(fd);
    if (!c.failClose || fd != inputFd) return rc;
    errno = EIO;
    return -1;
  };
  app_->CreateForm(Form1);
  rtl::Sys() = rtl::RealSysCalls();

  EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
  ASSERT_NE(Form2, nullptr);
  EXPECT_EQ(app_->MainForm(), Form2);
  EXPECT_EQ(LinesRead, c.linesRead);
  std::vector<std::string> kept, printed;
  for (int i = 0; i < Form2->Lines()->Count(); ++i) kept.push_back(Form2->Lines()->Strings(i));
  for (int i = 0; i < c.kept; ++i) printed.push_back(lines[static_cast<size_t>(i)].substr(0, 80));
  EXPECT_EQ(kept, std::vector<std::string>(lines.begin(), lines.begin() + c.kept));
  EXPECT_EQ(PrintedTexts(), printed);
  EXPECT_TRUE(QuitWaiting());
  EXPECT_EQ(rtl::InOutRes(), 0);

  // A file left open stays open, and keeps writers out, until the program has ended.
  app_->Run();
  app_.reset();
  forms::Application = nullptr;
  EXPECT_EQ(InputFile.IsOpen(), c.leftOpen);
  int writer = open((drive_ / "QEX" / "KVERT.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(flock(writer, LOCK_EX | LOCK_NB) != 0, c.leftOpen);
  close(writer);
}

const std::vector<int> k126x5(5, 126), k126x40(40, 126);
INSTANTIATE_TEST_SUITE_P(
    Faults, LoadingTest,
    ::testing::Values(
        LoadingCase{"Normal", k126x5, {}, false, nullptr, 5, 5, false},
        LoadingCase{"EofTestAfterLine3", k126x5, {{4, EIO}}, false, "I/O error 30.", 3, 3, true},
        LoadingCase{
            "EofTestAfterLine30", k126x40, {{31, EIO}}, false, "I/O error 30.", 24, 30, true},
        LoadingCase{
            "ReadingLine2", {126, 300, 126}, {{3, EIO}}, false, "I/O error 30.", 1, 1, true},
        // The read step's fetch fails, the skip step's fetch again with another code: the
        // check reports the later one.
        LoadingCase{"LaterCodeReplacesEarlier",
                    {126, 300, 126},
                    {{3, EIO}, {4, ETIMEDOUT}},
                    false,
                    "I/O error 59.",
                    1,
                    1,
                    true},
        LoadingCase{"Close", k126x5, {}, true, "I/O error 30.", 5, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The end-of-file test follows the first read, so an empty file is one empty row on one page.
TEST_F(ProgramTest, EmptyInputPrintsOneEmptyRowOnOnePage) {
  WriteInput("");
  app_->CreateForm(Form1);

  EXPECT_TRUE(screen_->boxes.empty());
  EXPECT_EQ(LinesRead, 1);
  ASSERT_EQ(Form2->Lines()->Count(), 1);
  EXPECT_EQ(Form2->Lines()->Strings(0), "");
  const auto& log = printers_.printers.log;
  EXPECT_EQ(log.calls, (std::vector<std::string>{"ApplySettings", "BeginDoc", "EndDoc"}));
  int rows = 0;
  for (const auto& op : log.ops) rows += op.kind == report_test::DrawOp::Font;  // one per label
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(PrintedTexts().empty());
  EXPECT_FALSE(InputFile.IsOpen());
}

struct FeedCase {
  int entries;
  std::vector<int> percentages;
};

class FeedingTest : public ProgramTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedingTest, HandsOverEveryEntryWithItsPercentage) {
  const FeedCase& c = GetParam();
  if (c.entries > 0) WriteLines(c.entries);  // no file at all: an empty list
  app_->CreateForm(Form1);
  ASSERT_EQ(Form2->Lines()->Count(), c.entries);

  for (bool flip : {false, true}) {
    printers_.printers.log = {};
    Feed feed = PrintAgain(flip);
    std::vector<bool> answers(c.entries, true);
    answers.push_back(false);
    EXPECT_EQ(feed.answers, answers);
    EXPECT_EQ(feed.percentages, c.percentages);
    EXPECT_EQ(Form2->NextLineIndex(), c.entries + 1);
    std::vector<std::string> rows;
    for (int i = 1; i <= c.entries; ++i) rows.push_back(Row(i));
    EXPECT_EQ(PrintedTexts(), rows);  // every run starts again at the first line
    EXPECT_EQ(printers_.printers.log.Count("BeginDoc"), c.entries > 0 ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FeedingTest,
    ::testing::Values(FeedCase{0, {100}}, FeedCase{1, {0, 100}}, FeedCase{3, {0, 33, 66, 100}},
                      FeedCase{24, {0,  4,  8,  12, 16, 20, 25, 29, 33, 37, 41, 45, 50,
                                    54, 58, 62, 66, 70, 75, 79, 83, 87, 91, 95, 100}}),
    [](const auto& info) { return std::to_string(info.param.entries) + "Entries"; });

TEST_F(ProgramTest, CaptionIsTheFirst80BytesAndPrintsWithoutLf) {
  const std::string line80(80, 'a'), line81 = std::string(80, 'b') + "B", line1000(1000, 'c');
  std::string withLf(100, 'd');
  withLf[9] = '\n';
  WriteInput(line80 + "\r\n" + line81 + "\r\n" + withLf + "\r\n\n\n\r\n\r\n" + line1000);
  app_->CreateForm(Form1);
  ASSERT_EQ(Form2->Lines()->Count(), 6);

  // The LF-only line and the empty line print no text.
  std::string withLfPrinted = withLf.substr(0, 80);
  withLfPrinted.erase(9, 1);
  EXPECT_EQ(PrintedTexts(), (std::vector<std::string>{line80, line81.substr(0, 80), withLfPrinted,
                                                      line1000.substr(0, 80)}));
  EXPECT_EQ(CurrentLine, line1000);  // the whole entry, not cut
  EXPECT_EQ(Form2->Nome->Caption(), line1000.substr(0, 80));
}

TEST_F(ProgramTest, LfInTheCaptionIsKeptWhileThePrintedTextDropsIt) {
  std::string line = "0123456789";
  line[4] = '\n';
  WriteInput(line);
  app_->CreateForm(Form1);
  EXPECT_EQ(Form2->Nome->Caption(), line);
  EXPECT_EQ(PrintedTexts(), std::vector<std::string>{"012356789"});
}

// The report form is never rescaled; the launcher form (scaled) rescales its contents, not its
// window, to the screen's density.
TEST_F(ProgramTest, ReportFormKeepsItsPixelsWhileTheReportSizesToTheScreen) {
  for (int ppi : {96, 120}) {
    SetUp();
    screen_->pixelsPerInch = ppi;
    WriteLines(1);
    app_->CreateForm(Form1);
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ((std::vector<int>{Form2->Left, Form2->Top, Form2->Width, Form2->Height}),
              (std::vector<int>{192, 114, 696, 480}));
    EXPECT_EQ(Form2->Font.Height, -11);
    EXPECT_EQ((std::vector<int>{Form1->Left, Form1->Top, Form1->Width, Form1->Height}),
              (std::vector<int>{192, 114, 696, 480}));
    const forms::TButton* button = Form1->IMPRIMNE;
    EXPECT_EQ(
        (std::vector<int>{button->Left, button->Top, button->Width, button->Height}),
        ppi == 96 ? (std::vector<int>{280, 152, 75, 25}) : (std::vector<int>{350, 190, 94, 31}));
    EXPECT_EQ(Form1->Font.Height, ppi == 96 ? -11 : -14);
    const auto* rep = Form2->QuickRep1;
    if (ppi == 96) {
      EXPECT_EQ(rep->Width, 794);
      EXPECT_EQ(rep->Height, 1123);
    } else {
      EXPECT_EQ(rep->Width, 992);
      EXPECT_EQ(rep->Height, 1403);
    }
    TearDown();
  }
}

}  // namespace
