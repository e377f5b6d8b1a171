#pragma once
// Helpers for the text-file tests: a temporary folder, files written byte for byte, a snapshot
// that proves a file was left unchanged, the loading loop exactly as the report form runs it, and
// a guard that puts the system-call table back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/StringList.h"
#include "rtl/SysCalls.h"
#include "rtl/TextFile.h"

namespace rtltest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rtl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Content and modification time of a file, to show that reading changed nothing.
struct Snapshot {
  std::string content;
  struct timespec mtime {};
  long long size = 0;

  static Snapshot Of(const std::string& path) {
    Snapshot s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    s.mtime = st.st_mtim;
    s.size = st.st_size;
    if (st.st_size < (1 << 26)) s.content = ReadBytes(path);
    return s;
  }
  bool operator==(const Snapshot& o) const {
    return content == o.content && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// What the loading loop left behind.
struct LoadResult {
  std::vector<std::string> lines;  // LineList
  int linesRead = 0;               // LinesRead
  int errorCode = 0;               // the EInOutError raised, 0 when none
  std::string message;
  bool leftOpen = false;  // the file was still open when the exception left the loop
};

// The report form's loading: bind, open, then read-and-skip, count, keep below 25, end-of-file
// test, each with its I/O check, and close. The file left open by a failure is closed afterwards
// so tests do not leak descriptors.
inline LoadResult Load(const std::string& path) {
  LoadResult result;
  rtl::TStringList lineList;
  rtl::TextFile inputFile;
  std::string currentLine;
  rtl::AssignFile(inputFile, path);
  try {
    rtl::Reset(inputFile);
    rtl::InOutCheck();
    bool atEnd;
    do {
      rtl::Readln(inputFile, currentLine);
      rtl::InOutCheck();
      ++result.linesRead;
      if (result.linesRead < 25) lineList.Add(currentLine);
      atEnd = rtl::Eof(inputFile);
      rtl::InOutCheck();
    } while (!atEnd);
    rtl::CloseFile(inputFile);
    rtl::InOutCheck();
  } catch (const rtl::EInOutError& e) {
    result.errorCode = e.ErrorCode;
    result.message = e.Message();
  }
  result.leftOpen = inputFile.IsOpen();
  if (inputFile.IsOpen()) rtl::CloseFile(inputFile);
  rtl::InOutRes() = 0;
  for (int i = 0; i < lineList.Count(); ++i) result.lines.push_back(lineList.Strings(i));
  return result;
}

// Puts the system-call table back as it was, also when a test fails.
class SysCallsGuard {
 public:
  SysCallsGuard() : saved_(rtl::Sys()) {}
  ~SysCallsGuard() { rtl::Sys() = saved_; }

 private:
  rtl::SysCalls saved_;
};

// Runs body in a forked child and returns its exit status (or 128 + signal). The child must
// report through its exit code; body runs before any other thread could hold a lock it needs,
// since the tests are single-threaded.
template <typename Body>
int RunInChild(Body body, int timeoutSeconds = 60) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(static_cast<unsigned>(timeoutSeconds));
    int code = 100;
    try {
      code = body();
    } catch (...) {
      code = 101;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// n lines "Line 0001 xxxx..." each of exactly lineLength bytes including the CR LF.
inline std::string NumberedLines(int n, int lineLength) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    char head[32];
    snprintf(head, sizeof head, "Line %04d ", i);
    std::string line = head;
    line.resize(static_cast<size_t>(lineLength - 2), 'x');
    text += line + "\r\n";
  }
  return text;
}

inline std::string NumberedLine(int i, int lineLength) {
  std::string all = NumberedLines(i, lineLength);
  return all.substr(static_cast<size_t>((i - 1) * lineLength), static_cast<size_t>(lineLength - 2));
}

}  // namespace rtltest
