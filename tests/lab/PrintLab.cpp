/*
 * Drives a private CUPS setup by running a shell script in child processes and parsing what it
 * prints. The constructor makes a folder and starts the lab in it; later calls hand that folder
 * back to the script with a subcommand, and the destructor stops the lab and restores the
 * variables ApplyEnvironment changed. The class starts its children through RunCommand with the
 * list from Environment(), which puts clientVariables_ in place of inherited settings, so dir_ and
 * clientVariables_ must be set before the first command.
 */
#include "PrintLab.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lab {

namespace {

// Either variable names a default printer to CUPS clients ahead of the server's own default, so
// they are removed rather than replaced.
constexpr const char* kUnsetVariables[] = {"LPDEST", "PRINTER"};

// An empty TMPDIR counts as unset. Another lab may have made the folder already, so EEXIST is no
// failure, and the chmod gives back any permission bits the umask took from mkdir.
std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  // Shared by every lab of every test run; filters running as lp must pass through it.
  root += "/pagerol-labs";
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("print lab: cannot make " + root + ": " + std::strerror(errno));
  }
  ::chmod(root.c_str(), 0755);
  return root;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// Throws only when a pipe cannot be made. A command that cannot be started returns normally, with
// exitCode still -1 and the reason in err. argv must hold at least the program name.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
  CommandResult result;
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the child; the copies that dup2 makes on 1
  // and 2 do not carry the flag and stay open there.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<char*> args;
  // posix_spawnp wants non-const pointers. They borrow the strings of argv and environment, which
  // outlive the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = argv[0] + ": " + std::strerror(spawned);
    return result;
  }

  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both pipes are drained together, since a child blocked on a full stderr pipe would never
  // finish its stdout. End of file comes only when every write end is closed: that is why the
  // parent closed its own above, and why a background process that kept one open would hold up the
  // return.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data must reach the read
      // that returns 0 and closes the pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string PrintLab::Script() {
  return PRINTLAB_SCRIPT;
}

PrintLab::PrintLab() {
  std::string pattern = TempRoot() + "/lab.XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("print lab: mkdtemp failed: " + std::string(std::strerror(errno)));
  }
  dir_ = pattern;
  clientVariables_ = {{"CUPS_SERVER", dir_ + "/cups.sock"},
                      {"HOME", dir_ + "/home"},
                      {"CUPS_SERVERROOT", dir_ + "/client"}};
  // The watchdog ends the lab with this process, should the destructor never run.
  std::vector<std::string> env = Environment();
  env.push_back("PRINTLAB_OWNER=" + std::to_string(::getpid()));
  CommandResult started = RunCommand({"bash", Script(), "start", dir_}, env);
  if (started.exitCode != 0) {
    // The destructor does not run when a constructor throws, so whatever a failed start left
    // running must be stopped here.
    Printlab({"stop", dir_});
    ::rmdir(dir_.c_str());  // left when the start failed before the lab took the folder
    throw std::runtime_error("print lab did not start: " + started.err);
  }
}

PrintLab::~PrintLab() {
  Printlab({"stop", dir_});
  // An empty optional marks a variable that was not set before, which is removed rather than set
  // to an empty string.
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  if (!savedEnvironment_.empty()) cupsSetServer(nullptr);
}

CommandResult PrintLab::Printlab(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"bash", Script()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, Environment());
}

void PrintLab::PrintlabOrThrow(const std::vector<std::string>& args) const {
  CommandResult result = Printlab(args);
  if (result.exitCode != 0) {
    std::string command;
    for (const auto& a : args) command += " " + a;
    throw std::runtime_error("printlab" + command + " failed: " + Trim(result.err));
  }
}

// The switches are passed only when chosen, while resolution and margins always are: default
// options give "--resolution 600 --margins-hmm 0".
void PrintLab::AddPrinter(const std::string& name, const PrinterOptions& options) {
  std::vector<std::string> args = {"add", dir_, name};
  if (options.isDefault) args.push_back("--default");
  if (options.noA4) args.push_back("--no-a4");
  if (options.duplexDefault) args.push_back("--duplex-default");
  args.insert(args.end(), {"--resolution", std::to_string(options.resolution)});
  args.insert(args.end(), {"--margins-hmm", std::to_string(options.marginsHmm)});
  PrintlabOrThrow(args);
}

void PrintLab::SetDefault(const std::string& name) {
  PrintlabOrThrow({"default", dir_, name});
}

void PrintLab::RemoveDefault() {
  PrintlabOrThrow({"nodefault", dir_});
}

void PrintLab::Reject(const std::string& name) {
  PrintlabOrThrow({"reject", dir_, name});
}

void PrintLab::StopScheduler() {
  PrintlabOrThrow({"stop-scheduler", dir_});
}

// The script prints KEY=value lines with a blank line between jobs. A record is opened by its
// first such line, so repeated blank lines add no empty jobs, and the finish after the loop keeps
// a last job that no blank line follows.
std::vector<ReceivedJob> PrintLab::Jobs(const std::string& name) const {
  CommandResult result = Printlab({"jobs", dir_, name});
  if (result.exitCode != 0) throw std::runtime_error("no printer " + name + " in the lab");
  std::vector<ReceivedJob> jobs;
  std::istringstream in(result.out);
  std::string line;
  std::optional<ReceivedJob> job;
  auto finish = [&] {
    if (job) jobs.push_back(std::move(*job));
    // A moved-from optional still counts as holding a value, so without the reset the next job
    // would be written into the old one.
    job.reset();
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      finish();
      continue;
    }
    // Splits at the first '=' only, because values may contain more of them, such as
    // x-dimension=21000 inside IPP_MEDIA_COL.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!job) job.emplace();
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "DOCUMENT") {
      job->documentPath = value;
    } else {
      if (key == "IPP_JOB_NAME") job->jobName = value;
      job->attributes[key] = value;
    }
  }
  finish();
  return jobs;
}

// False covers a timeout and any other failure of the script alike.
bool PrintLab::WaitForJobs(const std::string& name, int count, std::chrono::seconds timeout) const {
  return Printlab({"wait-jobs", dir_, name, std::to_string(count), std::to_string(timeout.count())})
             .exitCode == 0;
}

std::vector<SchedulerJob> PrintLab::SchedulerJobs() const {
  CommandResult result = Printlab({"scheduler-jobs", dir_});
  if (result.exitCode != 0) throw std::runtime_error("scheduler-jobs failed: " + result.err);
  // Lines of "job-id=N job-name=NAME job-state=STATE"; the name may hold spaces.
  std::vector<SchedulerJob> jobs;
  std::istringstream in(result.out);
  std::string line;
  while (std::getline(in, line)) {
    auto name = line.find(" job-name=");
    // Searched from the end so that a job name containing " job-state=" stays whole.
    auto state = line.rfind(" job-state=");
    if (line.rfind("job-id=", 0) != 0 || name == std::string::npos || state == std::string::npos ||
        state < name) {
      continue;
    }
    SchedulerJob job;
    job.id = std::atoi(line.c_str() + 7);
    // The 10 is the length of " job-name=". For "job-id=7 job-name=Price list
    // job-state=completed", name is 8 and state 28, so 10 characters are taken from position 18:
    // "Price list".
    job.name = line.substr(name + 10, state - name - 10);
    job.state = line.substr(state + 11);
    jobs.push_back(job);
  }
  return jobs;
}

void PrintLab::ApplyEnvironment() {
  auto save = [this](const std::string& name) {
    // Only the first value is kept; a second ApplyEnvironment would otherwise save the lab's own
    // settings as the ones to restore.
    if (savedEnvironment_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    savedEnvironment_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  };
  for (const auto& [name, value] : clientVariables_) {
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  for (const char* name : kUnsetVariables) {
    save(name);
    ::unsetenv(name);
  }
  cupsSetServer(nullptr);  // libcups caches the server it read from the environment
}

std::vector<std::string> PrintLab::Environment() const {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = clientVariables_.count(name) != 0;
    for (const char* unset : kUnsetVariables) replaced = replaced || name == unset;
    // Inherited entries are dropped rather than followed by a second one, since getenv in the
    // child would normally find the earlier entry first.
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : clientVariables_) env.push_back(name + "=" + value);
  return env;
}

CommandResult PrintLab::RunClient(const std::vector<std::string>& argv) const {
  return RunCommand(argv, Environment());
}

}  // namespace lab
