// The print lab, proved from the outside: what lpstat and the scheduler's queues say for each
// setup, and what a virtual printer received.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "PrintLab.h"

namespace {

using lab::PrinterOptions;
using lab::PrintLab;

// Lets a socket path stand in the host part of an ipp URI, where a bare '/' would end the host:
// /tmp/a becomes %2Ftmp%2Fa. Escaping '%' as well keeps a literal "%2F" in the path distinct from
// an escaped slash.
std::string PercentEncoded(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') {
      out += "%2F";
    } else if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
  return out;
}

// The values of one attribute of a queue, as the scheduler answers Get-Printer-Attributes.
std::string QueueAttribute(const PrintLab& lab, const std::string& queue,
                           const std::string& attribute) {
  // Named after the attribute alone, so asking another queue for the same attribute overwrites the
  // file. It lies in the lab's folder and goes away with it.
  std::string testFile = lab.Dir() + "/query-" + attribute + ".test";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before ipptool reads it.
  std::ofstream(testFile) << "{\n OPERATION Get-Printer-Attributes\n"
                          << " GROUP operation-attributes-tag\n"
                          << " ATTR charset attributes-charset utf-8\n"
                          << " ATTR naturalLanguage attributes-natural-language en\n"
                          << " ATTR uri printer-uri $uri\n"
                          << " ATTR keyword requested-attributes " << attribute << "\n"
                          << " DISPLAY " << attribute << "\n}\n";
  std::string uri = "ipp://" + PercentEncoded(lab.Dir() + "/cups.sock") + "/printers/" + queue;
  lab::CommandResult r = lab.RunClient({"ipptool", "-t", uri, testFile});
  std::istringstream in(r.out);
  std::string line;
  // The lines sought look like "sides-default (keyword) = one-sided". Taking " (" into the prefix
  // keeps an attribute from matching a longer one that begins with the same name.
  std::string prefix = attribute + " (";
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    auto eq = line.find(" = ");
    if (eq != std::string::npos) return line.substr(eq + 3);
  }
  // An attribute that was not listed comes back as an empty string, which then fails the caller's
  // comparison.
  return "";
}

// A one-page PDF showing `text` in Courier, written byte by byte so the offsets are exact.
void WritePdf(const std::string& path, const std::string& text) {
  // The text goes unescaped into a PDF string literal, so it must hold no backslash or unbalanced
  // parenthesis.
  std::string stream = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
  // The position gives the object number: the first entry is written as "1 0 obj". The references
  // 2 0 R to 5 0 R hold only while this order is kept.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The count includes object 0, the head of the free list, so five objects give "0 6". /Size in
  // the trailer follows the same rule.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    // Each entry must be exactly 20 bytes, because readers find an entry by multiplication: 10
    // digits, a space, 5 digits, a space, the letter n, a space and the newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

// Returns the whole output with its newline, which is why exact comparisons below end in "\n".
std::string DefaultLine(const PrintLab& lab) {
  return lab.RunClient({"lpstat", "-d"}).out;
}

TEST(PrintLabSetup, FreshLabHasNoPrinterAndNoJob) {
  PrintLab lab;
  lab::CommandResult printers = lab.RunClient({"lpstat", "-p"});
  EXPECT_EQ(printers.out, "");
  // lpstat puts this message on stderr, so stdout can be required to be empty while the text is
  // sought in err.
  EXPECT_NE(printers.err.find("No destinations added"), std::string::npos) << printers.err;
  EXPECT_NE(DefaultLine(lab).find("no system default destination"), std::string::npos);
  EXPECT_TRUE(lab.SchedulerJobs().empty());
}

// Adding queues without isDefault must not turn either of them into the default.
TEST(PrintLabSetup, PrintersWithoutDefault) {
  PrintLab lab;
  lab.AddPrinter("Office");
  lab.AddPrinter("Hall");
  std::string printers = lab.RunClient({"lpstat", "-p"}).out;
  EXPECT_NE(printers.find("printer Office is idle"), std::string::npos) << printers;
  EXPECT_NE(printers.find("printer Hall is idle"), std::string::npos) << printers;
  EXPECT_NE(DefaultLine(lab).find("no system default destination"), std::string::npos);
}

TEST(PrintLabSetup, DefaultPrinterCanBeMovedAndRemoved) {
  PrintLab lab;
  lab.AddPrinter("Office", {.isDefault = true});
  lab.AddPrinter("Hall");
  EXPECT_EQ(DefaultLine(lab), "system default destination: Office\n");
  lab.SetDefault("Hall");
  EXPECT_EQ(DefaultLine(lab), "system default destination: Hall\n");

  // Hall holds the default here. Rejecting it first gives it a state that RemoveDefault has to
  // leave alone, with Office as the accepting counterpart.
  lab.Reject("Hall");
  lab.RemoveDefault();
  EXPECT_NE(DefaultLine(lab).find("no system default destination"), std::string::npos);
  // The queue that held the default is still there, as it was.
  std::string accepting = lab.RunClient({"lpstat", "-a"}).out;
  EXPECT_NE(accepting.find("Hall not accepting"), std::string::npos) << accepting;
  EXPECT_NE(accepting.find("Office accepting"), std::string::npos) << accepting;
}

// What each printer option makes the scheduler's queue offer, against the plain printer.
TEST(PrintLabSetup, QueueOffersWhatThePrinterWasGiven) {
  struct Case {
    const char* why;
    PrinterOptions options;
    const char* attribute;
    const char* expected;
  };
  const Case cases[] = {
      {"A4 and Letter by default", {}, "media-supported", "iso_a4_210x297mm,na_letter_8.5x11in"},
      {"no A4", {.noA4 = true}, "media-supported", "na_legal_8.5x14in,na_letter_8.5x11in"},
      {"A4 by default", {}, "media-default", "iso_a4_210x297mm"},
      {"no A4 defaults to Letter", {.noA4 = true}, "media-default", "na_letter_8.5x11in"},
      {"one-sided by default", {}, "sides-default", "one-sided"},
      {"two-sided default", {.duplexDefault = true}, "sides-default", "two-sided-long-edge"},
      {"every side is offered",
       {},
       "sides-supported",
       "one-sided,two-sided-long-edge,two-sided-short-edge"},
      {"600 dpi by default", {}, "printer-resolution-default", "600dpi"},
      {"resolution", {.resolution = 300}, "printer-resolution-default", "300dpi"},
      {"margins", {.marginsHmm = 423}, "media-bottom-margin-supported", "423"},
      {"margins make a plain A4", {.marginsHmm = 423}, "media-default", "iso_a4_210x297mm"},
      {"media sources", {}, "media-source-supported", "auto,main,manual"},
  };
  PrintLab lab;
  int n = 0;
  for (const Case& c : cases) {
    // A queue of its own for each case (Q0, Q1, ...) keeps one case's options out of the next,
    // while one lab serves the whole table.
    std::string queue = "Q" + std::to_string(n++);
    lab.AddPrinter(queue, c.options);
    // The comparison is on the full string, so the order of the listed values counts too.
    EXPECT_EQ(QueueAttribute(lab, queue, c.attribute), c.expected) << c.why;
  }
}

TEST(PrintLabJobs, JobArrivesWithItsNameAndReadableDocument) {
  PrintLab lab;
  lab.AddPrinter("Office", {.isDefault = true});
  std::string pdf = lab.Dir() + "/sent.pdf";
  WritePdf(pdf, "Price list of the lab");
  lab::CommandResult sent =
      lab.RunClient({"lp", "-t", "TELA", "-o", "sides=two-sided-long-edge", "-o", "media=A4", pdf});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;

  // lp returns once the scheduler has taken the job, not when the printer has it, so the arrival
  // must be awaited before the jobs are read.
  ASSERT_TRUE(lab.WaitForJobs("Office", 1, std::chrono::seconds(20)));
  std::vector<lab::ReceivedJob> jobs = lab.Jobs("Office");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].jobName, "TELA");
  // operator[] gives an empty string for an attribute that never came, so a missing one fails the
  // expectation instead of throwing.
  EXPECT_EQ(jobs[0].attributes["IPP_SIDES"], "two-sided-long-edge");
  // IPP gives media sizes in hundredths of a millimetre: the 210 mm width of A4 is 21000.
  EXPECT_NE(jobs[0].attributes["IPP_MEDIA_COL"].find("x-dimension=21000"), std::string::npos)
      << jobs[0].attributes["IPP_MEDIA_COL"];
  // Extracting the text shows that the document is still a readable PDF after its way through the
  // queue; "-" sends the text to stdout.
  lab::CommandResult text = lab.RunClient({"pdftotext", jobs[0].documentPath, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Price list of the lab"), std::string::npos) << text.out;

  std::vector<lab::SchedulerJob> scheduled = lab.SchedulerJobs();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].name, "TELA");
}

TEST(PrintLabJobs, RejectingQueueRefusesAndThePrinterGetsNothing) {
  PrintLab lab;
  lab.AddPrinter("Office", {.isDefault = true});
  lab.Reject("Office");
  std::string pdf = lab.Dir() + "/sent.pdf";
  WritePdf(pdf, "refused");
  lab::CommandResult sent = lab.RunClient({"lp", "-t", "TELA", pdf});
  EXPECT_NE(sent.exitCode, 0);
  EXPECT_NE(sent.err.find("not accepting jobs"), std::string::npos) << sent.err;
  // The short wait gives a job that slipped through time to arrive before the printer's list is
  // required to be empty.
  EXPECT_FALSE(lab.WaitForJobs("Office", 1, std::chrono::seconds(1)));
  EXPECT_TRUE(lab.Jobs("Office").empty());
  EXPECT_TRUE(lab.SchedulerJobs().empty());
}

// Two labs side by side, with queues of the same name, do not see each other.
TEST(PrintLabJobs, LabsRunningAtOnceAreSeparate) {
  PrintLab first;
  PrintLab second;
  first.AddPrinter("Office", {.isDefault = true});
  second.AddPrinter("Office", {.isDefault = true});
  std::string pdf = first.Dir() + "/sent.pdf";
  WritePdf(pdf, "first only");
  ASSERT_EQ(first.RunClient({"lp", "-t", "TELA", pdf}).exitCode, 0);
  // The delivery in the first lab comes before the look at the second: an empty second lab proves
  // nothing while the job is still on its way.
  ASSERT_TRUE(first.WaitForJobs("Office", 1));
  EXPECT_TRUE(second.Jobs("Office").empty());
  EXPECT_TRUE(second.SchedulerJobs().empty());
}

// libcups in this process, pointed at the lab, sees its queues and its default.
TEST(PrintLabEnvironment, LibcupsInThisProcessTalksToTheLab) {
  PrintLab lab;
  lab.AddPrinter("Office");
  lab.AddPrinter("Hall", {.isDefault = true});
  ::setenv("LPDEST", "Office", 1);  // would win over the server default if left in place
  lab.ApplyEnvironment();
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  ASSERT_EQ(count, 2) << cupsLastErrorString();
  // With no name given, cupsGetDest picks the default destination. The result points into dests,
  // so it must not be used after cupsFreeDests.
  cups_dest_t* chosen = cupsGetDest(nullptr, nullptr, count, dests);
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->name, "Hall");
  cupsFreeDests(count, dests);
}

// The state letter follows the command name, which stands in parentheses and may itself hold
// spaces or ')', hence the search from the end. In "42 (a b) S" the last ')' is at 7 and the state
// at 9. A process that is gone has no stat file and leaves content empty; a zombie (Z) has ended
// and only waits to be reaped, so neither counts as alive.
bool AnyAlive(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    auto close = content.rfind(')');
    if (close != std::string::npos && content.size() > close + 2 && content[close + 2] != 'Z') {
      return true;
    }
  }
  return false;
}

// Reads one process id per line. The file goes with the lab's folder, so it must be read while the
// lab is up. A missing file gives an empty list, which AnyAlive would report as nothing running;
// callers therefore check the size first.
std::vector<pid_t> LabPids(const std::string& dir) {
  std::vector<pid_t> pids;
  std::ifstream in(dir + "/pids");
  std::string line;
  while (std::getline(in, line)) pids.push_back(std::atoi(line.c_str()));
  return pids;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// steady clock keeps changes of the system time from stretching or cutting the wait.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(PrintLabCleanup, DestructorEndsEveryProcessAndRemovesTheFolder) {
  // Declared outside the block so that both outlive the lab and can be checked after its
  // destructor has run.
  std::vector<pid_t> pids;
  std::string dir;
  {
    PrintLab lab;
    lab.AddPrinter("Office");
    dir = lab.Dir();
    pids = LabPids(dir);
    ASSERT_GE(pids.size(), 3u);  // bus, scheduler, printer (and the watchdog)
    ASSERT_TRUE(AnyAlive(pids));
  }
  // Checked without waiting: the destructor must not return before the processes have ended.
  EXPECT_FALSE(AnyAlive(pids));
  EXPECT_NE(::access(dir.c_str(), F_OK), 0);
}

// An owner killed without cleaning up (a crashed test) still leaves nothing running.
TEST(PrintLabCleanup, WatchdogStopsTheLabWhenItsOwnerDies) {
  char pattern[] = "/tmp/pagerol-lab-owner.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  ::chmod(pattern, 0755);
  // The lab gets a subfolder that does not exist yet, so its removal can be observed while the
  // outer folder stays for the test to delete.
  std::string dir = std::string(pattern) + "/lab";
  std::string script = PrintLab::Script();
  std::vector<std::string> env = {"PATH=" + std::string(std::getenv("PATH"))};
  // Inside bash -c, $0 is the script, $1 the lab's folder and $$ the shell itself. The shell names
  // itself as the owner, prints the process ids while it still can, then kills itself with a
  // signal that allows no cleanup.
  lab::CommandResult owner = lab::RunCommand(
      {"bash", "-c",
       "PRINTLAB_OWNER=$$ \"$0\" start \"$1\" && \"$0\" add \"$1\" Office && cat \"$1/pids\" && "
       "kill -KILL $$",
       script, dir},
      env);
  // A command that could not be started also gives -1, so it is the list of ids below that proves
  // the lab was really up.
  EXPECT_EQ(owner.exitCode, -1) << owner.err;  // killed, as planned
  std::vector<pid_t> pids;
  std::istringstream listed(owner.out);
  std::string line;
  while (std::getline(listed, line)) pids.push_back(std::atoi(line.c_str()));
  // One more than in the destructor test, since the watchdog has to be among them here.
  ASSERT_GE(pids.size(), 4u) << owner.out;
  // The watchdog acts in its own time after the owner's death, so both the processes and the
  // folder are polled for rather than checked at once.
  EXPECT_TRUE(WaitUntil([&] { return !AnyAlive(pids); }, std::chrono::seconds(10)));
  EXPECT_TRUE(WaitUntil([&] { return ::access(dir.c_str(), F_OK) != 0; }, std::chrono::seconds(5)));
  ::rmdir(pattern);
}

}  // namespace
