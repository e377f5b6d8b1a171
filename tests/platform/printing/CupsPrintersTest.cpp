// The CUPS printer system against the print lab: a private scheduler with virtual IPP Everywhere
// printers. What the scheduler and the printer received is read back: the job's attributes as the
// scheduler holds them (ipptool), the printer's record, the PDF itself (poppler).
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "PdfReadBack.h"
#include "PrintLab.h"
#include "printing/CupsPrinters.h"
#include "rtl/Exception.h"

namespace printing {
namespace {

using lab::PrinterOptions;
using lab::PrintLab;
using test::TempDir;

// The job's attributes as the scheduler keeps them (PreserveJobHistory), by IPP name.
std::map<std::string, std::string> SchedulerJobAttributes(const PrintLab& printLab, int jobId) {
  TempDir dir;
  std::ofstream(dir.Path() + "/get-job.test") << R"({
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes job-name,copies,media,sides,orientation-requested,media-source,document-format,page-ranges
})";
  std::string socket;
  for (char c : printLab.Dir() + "/cups.sock")
    socket += c == '/' ? std::string("%2F") : std::string(1, c);
  const auto result = printLab.RunClient({"ipptool", "-T", "10", "-tv",
                                          "ipp://" + socket + "/jobs/" + std::to_string(jobId),
                                          dir.Path() + "/get-job.test"});
  std::map<std::string, std::string> attributes;
  static const std::regex kLine("^\\s+([a-z-]+) \\([^)]*\\) = (.*)$");
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kLine)) attributes[m[1]] = m[2];
  }
  return attributes;
}

std::unique_ptr<CupsPrintDevice> OpenDefault() {
  std::unique_ptr<PrintDevice> device = CupsPrinters().OpenDefault();
  auto* cups = dynamic_cast<CupsPrintDevice*>(device.get());
  EXPECT_NE(cups, nullptr);
  device.release();
  return std::unique_ptr<CupsPrintDevice>(cups);
}

std::string Option(const CupsPrintDevice& device, const std::string& name) {
  for (const auto& [key, value] : device.JobOptions())
    if (key == name) return value;
  return "(not sent)";
}

FontSpec LabelFont(int dpi) {
  FontSpec font;
  font.bold = true;
  font.weight = 700;
  font.heightDots = -int(std::nearbyint(10.0 * dpi / 72.0));
  return font;
}

// Sends one page with "Hello world" at the first row's place, 27.1167 mm and 30.0 mm from the
// sheet's corner, given in dots from the printable area's corner as the layout gives them.
void PrintHello(CupsPrintDevice& device) {
  device.ApplySettings(JobSettings{});
  const DeviceCaps caps = device.Caps();
  device.BeginDoc("TELA");
  device.PageCanvas().SetFont(LabelFont(caps.dpiY));
  device.PageCanvas().TextOut(int(std::nearbyint(271.1667 * caps.dpiX / 254)) - caps.offsetXDots,
                              int(std::nearbyint(300.0 * caps.dpiY / 254)) - caps.offsetYDots,
                              "Hello world");
  device.EndDoc();
}

class CupsPrintersTest : public ::testing::Test {
 protected:
  void SetUp() override { printLab_.ApplyEnvironment(); }
  PrintLab printLab_;
};

TEST(CupsPrintersNoScheduler, NoSchedulerIsNoPrinterInstalled) {
  TempDir dir;
  setenv("CUPS_SERVER", (dir.Path() + "/cups.sock").c_str(), 1);
  setenv("HOME", dir.Path().c_str(), 1);
  setenv("CUPS_SERVERROOT", dir.Path().c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(nullptr);
  CupsPrinters cups;
  EXPECT_EQ(cups.InstalledCount(), 0);
  EXPECT_EQ(cupsLastError(), IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
}

TEST_F(CupsPrintersTest, SchedulerWithoutQueuesIsNoPrinterInstalled) {
  EXPECT_EQ(CupsPrinters().InstalledCount(), 0);
}

TEST_F(CupsPrintersTest, PrintersWithoutDefaultRaiseNoDefaultPrinter) {
  printLab_.AddPrinter("first");
  printLab_.AddPrinter("second");
  CupsPrinters cups;
  EXPECT_EQ(cups.InstalledCount(), 2);
  try {
    cups.OpenDefault();
    FAIL() << "OpenDefault found a default";
  } catch (const rtl::EPrinter& e) {
    EXPECT_EQ(e.Message(), kNoDefaultPrinter);
  }
  EXPECT_TRUE(printLab_.SchedulerJobs().empty());
}

// The default as lp finds it, each source over the ones after it: LPDEST, PRINTER, the user's
// lpoptions Default, the system's lpoptions Default, the scheduler's default. A Dest line without
// Default only carries options: the default stays the scheduler's.
TEST_F(CupsPrintersTest, DefaultIsTheOneLpFinds) {
  struct Case {
    const char* source;
    const char* lpdest;
    const char* printer;
    const char* userOptions;
    const char* systemOptions;
    const char* expected;
  } cases[] = {
      {"scheduler", nullptr, nullptr, nullptr, nullptr, "server"},
      {"user Dest line only", nullptr, nullptr, "Dest server sides=one-sided\n", nullptr, "server"},
      {"user Dest line of another queue", nullptr, nullptr, "Dest viauser sides=one-sided\n",
       nullptr, "server"},
      {"system Default", nullptr, nullptr, nullptr, "Default viasystem\n", "viasystem"},
      {"user Default", nullptr, nullptr, "Default viauser\n", "Default viasystem\n", "viauser"},
      {"PRINTER", nullptr, "viaprinter", "Default viauser\n", nullptr, "viaprinter"},
      {"LPDEST", "vialpdest", "viaprinter", "Default viauser\n", nullptr, "vialpdest"},
  };
  printLab_.AddPrinter("server", {.isDefault = true});
  for (const char* name : {"viaprinter", "vialpdest", "viauser", "viasystem"})
    printLab_.AddPrinter(name);
  const std::string userFile = printLab_.Dir() + "/home/.cups/lpoptions";
  const std::string systemFile = printLab_.Dir() + "/client/lpoptions";
  std::filesystem::create_directories(printLab_.Dir() + "/home/.cups");
  auto setVariable = [](const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  };
  auto setFile = [](const std::string& path, const char* text) {
    if (text)
      std::ofstream(path) << text;
    else
      std::filesystem::remove(path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    setVariable("LPDEST", c.lpdest);
    setVariable("PRINTER", c.printer);
    setFile(userFile, c.userOptions);
    setFile(systemFile, c.systemOptions);
    try {
      EXPECT_EQ(OpenDefault()->Name(), c.expected);
    } catch (const rtl::Exception& e) {
      ADD_FAILURE() << e.Message();
    }
    // lp agrees.
    auto env = printLab_.Environment();
    if (c.lpdest) env.push_back(std::string("LPDEST=") + c.lpdest);
    if (c.printer) env.push_back(std::string("PRINTER=") + c.printer);
    EXPECT_EQ(lab::RunCommand({"lpstat", "-d"}, env).out,
              std::string("system default destination: ") + c.expected + "\n");
  }
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

TEST_F(CupsPrintersTest, JobSettingsFollowThePrinter) {
  struct Case {
    const char* name;
    PrinterOptions options;
    const char* media;
    int widthTenths, lengthTenths;
    const char* sides;
  } cases[] = {
      {"a4", {}, "iso_a4_210x297mm", 2100, 2970, "one-sided"},
      {"letteronly", {.noA4 = true}, "na_letter_8.5x11in", 2159, 2794, "one-sided"},
      {"twosided", {.duplexDefault = true}, "iso_a4_210x297mm", 2100, 2970, "two-sided-short-edge"},
  };
  for (const Case& c : cases) printLab_.AddPrinter(c.name, c.options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printLab_.SetDefault(c.name);
    auto device = OpenDefault();
    device->ApplySettings(JobSettings{});
    EXPECT_EQ(Option(*device, "media"), c.media);
    EXPECT_EQ(Option(*device, "orientation-requested"), "3");
    EXPECT_EQ(Option(*device, "copies"), "1");
    EXPECT_EQ(Option(*device, "media-source"), "auto");
    EXPECT_EQ(Option(*device, "sides"), c.sides);
    EXPECT_EQ(Option(*device, "page-ranges"), "(not sent)");
    EXPECT_EQ(device->Caps().paperWidthTenths, c.widthTenths);
    EXPECT_EQ(device->Caps().paperLengthTenths, c.lengthTenths);

    // What the scheduler took and what the printer got.
    PrintHello(*device);
    ASSERT_GT(device->JobId(), 0);
    ASSERT_TRUE(printLab_.WaitForJobs(c.name, 1));
    auto held = SchedulerJobAttributes(printLab_, device->JobId());
    EXPECT_EQ(held["job-name"], "TELA");
    EXPECT_EQ(held["media"], c.media);
    EXPECT_EQ(held["orientation-requested"], "portrait");
    EXPECT_EQ(held["copies"], "1");
    EXPECT_EQ(held["media-source"], "auto");
    EXPECT_EQ(held["sides"], c.sides);
    EXPECT_EQ(held["document-format"], "application/pdf");
    const auto received = printLab_.Jobs(c.name);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].jobName, "TELA");
    EXPECT_EQ(received[0].attributes.at("IPP_SIDES"), c.sides);
    const std::string size = "x-dimension=" + std::to_string(c.widthTenths * 10);
    EXPECT_NE(received[0].attributes.at("IPP_MEDIA_COL").find(size), std::string::npos)
        << received[0].attributes.at("IPP_MEDIA_COL");
  }
}

TEST_F(CupsPrintersTest, TheJobArrivesWithItsPageReadable) {
  printLab_.AddPrinter("office", {.isDefault = true});
  auto device = OpenDefault();
  PrintHello(*device);
  ASSERT_TRUE(printLab_.WaitForJobs("office", 1));
  const auto received = printLab_.Jobs("office");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].jobName, "TELA");
  const std::string pdf = received[0].documentPath;
  EXPECT_NE(test::Info(pdf).find("595.28 x 841.89 pts (A4)"), std::string::npos);
  const auto words = test::Words(pdf);
  const auto hello = test::FindWord(words, "Hello");
  ASSERT_TRUE(hello);
  EXPECT_NEAR(hello->xMin, 76.866, test::kTenthMmInPoints);  // 27.1167 mm
  EXPECT_NEAR(hello->yMin, 85.039, test::kTenthMmInPoints);  // 30.0 mm
  EXPECT_NE(test::Fonts(pdf).find("LiberationMono-Bold"), std::string::npos);
  // Its text layer gives the space back as a space.
  const auto characters = test::ToUnicodeCharacters(pdf);
  EXPECT_NE(std::find(characters.begin(), characters.end(), u' '), characters.end());
  EXPECT_EQ(std::find(characters.begin(), characters.end(), u'\t'), characters.end());
}

TEST_F(CupsPrintersTest, TheAbortCheckRunsWhileTheJobIsSpooled) {
  printLab_.AddPrinter("office", {.isDefault = true});
  int checks = 0;
  {
    auto device = OpenDefault();
    device->SetAbortCheck([&] { return ++checks > 0; });
    PrintHello(*device);
    EXPECT_GT(device->JobId(), 0);
  }
  EXPECT_GE(checks, 1);
  ASSERT_TRUE(printLab_.WaitForJobs("office", 1));
  // A check that answers false cancels the job: the printer never gets it.
  {
    auto device = OpenDefault();
    device->SetAbortCheck([] { return false; });
    PrintHello(*device);
    EXPECT_EQ(device->JobId(), 0);
  }
  const auto held = printLab_.SchedulerJobs();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[1].state, "canceled");
  EXPECT_EQ(printLab_.Jobs("office").size(), 1u);
}

TEST_F(CupsPrintersTest, RefusedJobRaisesTheSchedulersMessage) {
  printLab_.AddPrinter("closed", {.isDefault = true});
  printLab_.Reject("closed");
  auto device = OpenDefault();  // a queue that refuses jobs is still a valid printer
  try {
    PrintHello(*device);
    FAIL() << "EndDoc did not raise";
  } catch (const rtl::EPrinter& e) {
    EXPECT_NE(e.Message().find("not accepting jobs"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(cupsLastError(), IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS);
  EXPECT_TRUE(printLab_.SchedulerJobs().empty());
  EXPECT_TRUE(printLab_.Jobs("closed").empty());
}

// The scheduler stops after the printer was read: before the job, or while its document is sent
// (from the abort check, which runs between Create-Job and the document's end).
TEST(CupsPrintersSchedulerGone, TheFailureIsNamedInCupsWords) {
  struct Case {
    bool whileSending;
    const char* text;
  } cases[] = {
      // libcups's own text for a scheduler it cannot reach again, not an errno left behind.
      {false, "Service Unavailable"},
      // The socket's error.
      {true, "Broken pipe"},
  };
  for (const auto& [whileSending, text] : cases) {
    SCOPED_TRACE(whileSending ? "while the document is sent" : "before the job");
    PrintLab printLab;
    printLab.ApplyEnvironment();
    printLab.AddPrinter("office", {.isDefault = true});
    auto device = OpenDefault();
    if (whileSending)
      device->SetAbortCheck([&] {
        printLab.StopScheduler();
        return true;
      });
    else
      printLab.StopScheduler();
    try {
      PrintHello(*device);
      ADD_FAILURE() << "EndDoc did not raise";
    } catch (const rtl::EPrinter& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

// Runs the open-job helper against the lab, signals it once it says its job is open, and
// returns its wait status (the helper is killed if it outlives 20 s).
int SignalWhileTheJobIsOpen(const PrintLab& printLab, int signal) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> env = printLab.Environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string helper = OPEN_JOB_HELPER;
  char* argv[] = {helper.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start the helper");
  }
  pollfd ready{out[0], POLLIN, 0};
  char byte = 0;
  if (poll(&ready, 1, 20000) == 1 && read(out[0], &byte, 1) == 1) kill(pid, signal);
  close(out[0]);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 2000) kill(pid, SIGKILL);
    poll(nullptr, 0, 10);
  }
  return status;
}

// A run ended by a signal, or by an exception, while its job is open at the scheduler leaves no
// job in the queue; the signal still ends the process as it would have.
TEST(CupsPrintersOpenJob, NoJobIsLeftBehind) {
  for (const int signal : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(signal == 0 ? "exception" : strsignal(signal));
    PrintLab printLab;
    printLab.ApplyEnvironment();
    printLab.AddPrinter("office", {.isDefault = true});
    if (signal != 0) {
      const int status = SignalWhileTheJobIsOpen(printLab, signal);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    } else {
      auto device = OpenDefault();
      device->SetAbortCheck([]() -> bool { throw std::runtime_error("stop"); });
      EXPECT_THROW(PrintHello(*device), std::runtime_error);
    }
    EXPECT_EQ(printLab.RunClient({"lpstat", "-o"}).out, "");
    const auto held = printLab.SchedulerJobs();
    ASSERT_EQ(held.size(), 1u);  // the job was made, and then cancelled
    EXPECT_EQ(held[0].state, "canceled");
    EXPECT_TRUE(printLab.Jobs("office").empty());
  }
}

TEST_F(CupsPrintersTest, NothingIsSentWithoutADocument) {
  printLab_.AddPrinter("idle", {.isDefault = true});
  {
    auto device = OpenDefault();
    device->ApplySettings(JobSettings{});
    device->EndDoc();  // no document begun: nothing to end
  }
  {
    auto device = OpenDefault();
    device->ApplySettings(JobSettings{});
    device->BeginDoc("TELA");
    device->PageCanvas().SetFont(LabelFont(600));
    device->PageCanvas().TextOut(0, 0, "dropped");
    // Destroyed without EndDoc: the document is dropped.
  }
  EXPECT_TRUE(printLab_.SchedulerJobs().empty());
}

TEST_F(CupsPrintersTest, ResolutionAndMarginsComeFromThePrinter) {
  struct Case {
    const char* name;
    PrinterOptions options;
    int dpi, offsetDots;
  } cases[] = {
      {"low", {.resolution = 300}, 300, 0},
      {"high", {.resolution = 1200}, 1200, 0},
      {"margins", {.resolution = 600, .marginsHmm = 423}, 600, 100},  // 4.23 mm = 99.92 dots
      {"halfway", {.resolution = 254, .marginsHmm = 25}, 254, 2},     // 2.5 dots: to even
  };
  for (const Case& c : cases) printLab_.AddPrinter(c.name, c.options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printLab_.SetDefault(c.name);
    auto device = OpenDefault();
    const DeviceCaps initial = device->InitialCaps();
    EXPECT_EQ(initial.dpiX, c.dpi);
    EXPECT_EQ(initial.dpiY, c.dpi);
    EXPECT_EQ(initial.offsetXDots, c.offsetDots);
    EXPECT_EQ(initial.offsetYDots, c.offsetDots);
    // The page still places the text from the sheet's corner.
    PrintHello(*device);
    ASSERT_TRUE(printLab_.WaitForJobs(c.name, 1));
    const auto received = printLab_.Jobs(c.name);
    ASSERT_EQ(received.size(), 1u);
    const auto words = test::Words(received[0].documentPath);
    const auto hello = test::FindWord(words, "Hello");
    ASSERT_TRUE(hello);
    EXPECT_NEAR(hello->xMin, 76.866, test::kTenthMmInPoints);
    EXPECT_NEAR(hello->yMin, 85.039, test::kTenthMmInPoints);
  }
}

}  // namespace
}  // namespace printing
