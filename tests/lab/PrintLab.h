#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// The output of a command run to its end.
struct CommandResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with the given environment ("KEY=VALUE" entries), stdin from
// /dev/null, and collects what it writes.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment);

// What a printer option of AddPrinter changes from the default virtual printer: A4 and Letter,
// A4 by default, one-sided by default, 600 dpi, no margins.
struct PrinterOptions {
  bool isDefault = false;      // becomes the system default
  bool noA4 = false;           // Letter and Legal only, Letter by default
  bool duplexDefault = false;  // the queue defaults to two-sided-long-edge
  int resolution = 600;        // dpi
  int marginsHmm = 0;          // every edge, in hundredths of a millimetre
};

// One document a virtual printer received, with the job attributes it came with.
struct ReceivedJob {
  std::map<std::string, std::string> attributes;  // IPP_JOB_NAME, IPP_SIDES, IPP_MEDIA_COL, ...
  std::string jobName;
  std::string documentPath;  // the PDF as received
};

// One job as the scheduler lists it, whatever became of it.
struct SchedulerJob {
  int id = 0;
  std::string name;
  std::string state;  // pending, processing, completed, canceled, aborted, ...
};

// A private CUPS scheduler with virtual IPP Everywhere printers, started in a fresh temporary
// folder on construction and stopped, every process by its id, on destruction. Each lab is
// independent of any other running at the same time. If this process dies before the destructor
// runs, the lab's watchdog stops it. Failures to set the lab up throw std::runtime_error.
class PrintLab {
 public:
  PrintLab();
  ~PrintLab();
  PrintLab(const PrintLab&) = delete;
  PrintLab& operator=(const PrintLab&) = delete;

  void AddPrinter(const std::string& name, const PrinterOptions& options = {});
  void SetDefault(const std::string& name);
  void RemoveDefault();
  void Reject(const std::string& name);
  // The scheduler stops (its socket goes); the printers and the lab's folder stay.
  void StopScheduler();

  std::vector<ReceivedJob> Jobs(const std::string& name) const;
  // True once `count` complete documents have arrived at the printer.
  bool WaitForJobs(const std::string& name, int count,
                   std::chrono::seconds timeout = std::chrono::seconds(20)) const;
  std::vector<SchedulerJob> SchedulerJobs() const;

  const std::string& Dir() const { return dir_; }

  // Points libcups in this process at the lab (CUPS_SERVER, HOME, CUPS_SERVERROOT; no LPDEST or
  // PRINTER). The previous values come back when the lab is destroyed.
  void ApplyEnvironment();
  // This process's environment as the lab's clients see it, for child processes.
  std::vector<std::string> Environment() const;
  // Runs a CUPS client (lpstat, lp, ipptool, ...) against the lab.
  CommandResult RunClient(const std::vector<std::string>& argv) const;

  // The printlab script behind this class.
  static std::string Script();

 private:
  CommandResult Printlab(const std::vector<std::string>& args) const;
  void PrintlabOrThrow(const std::vector<std::string>& args) const;

  std::string dir_;
  std::map<std::string, std::string> clientVariables_;
  std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace lab
