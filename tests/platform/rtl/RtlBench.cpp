// rtl_bench: how long the program's loading loop takes over large files, beside a bare loop of
// 128-byte reads and `wc -l`, and the peak resident memory; then over many small files, the shape
// of the seeded random test, beside the bare loop. Not a test; run it by hand:
//   build/tests/platform/rtl/rtl_bench [SIZE_MB...]   (default: 10 100)

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/StringList.h"
#include "rtl/TextFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// ru_maxrss is in KiB on Linux and is a high-water mark that never falls, so a later row also
// carries the peak of earlier ones. RUSAGE_SELF leaves out the wc child.
long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes whole lines until at least the asked bytes are reached, so the file may run over by part
// of a line: 64 asked gives two lines of 50 bytes, 100 in all.
void WriteFile(const std::string& path, long long bytes) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) {
    perror(path.c_str());
    exit(1);
  }
  std::string line;
  for (long long written = 0, n = 1; written < bytes; ++n) {
    line = "line " + std::to_string(n) + " of the benchmark, some text to fill a row";
    line += "\r\n";
    fwrite(line.data(), 1, line.size(), out);
    written += static_cast<long long>(line.size());
  }
  fclose(out);
}

// The report form's loading loop.
int LoadLoop(const std::string& path, rtl::TStringList& lineList) {
  rtl::TextFile inputFile;
  std::string currentLine;
  int linesRead = 0;
  rtl::AssignFile(inputFile, path);
  rtl::Reset(inputFile);
  rtl::InOutCheck();
  bool atEnd;
  // The test comes last, so even an empty file counts as one line read.
  do {
    rtl::Readln(inputFile, currentLine);
    rtl::InOutCheck();
    ++linesRead;
    if (linesRead < 25) lineList.Add(currentLine);
    // Eof may itself have to read, so its result is held until the check after it has run.
    atEnd = rtl::Eof(inputFile);
    rtl::InOutCheck();
  } while (!atEnd);
  rtl::CloseFile(inputFile);
  rtl::InOutCheck();
  return linesRead;
}

// The floor for the comparison: the same 128-byte reads with no line splitting or copying.
long long BareReads(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[128];
  long long total = 0;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) total += n;
  close(fd);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long long> sizesMb;
  for (int i = 1; i < argc; ++i) sizesMb.push_back(atoll(argv[i]));
  if (sizesMb.empty()) sizesMb = {10, 100};

  std::string pattern = (std::filesystem::temp_directory_path() / "rtl-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;

  printf("%8s %10s %12s %12s %10s %14s\n", "size", "lines", "load loop s", "bare read s", "wc -l s",
         "peak RSS KiB");
  // A failed step sets this to 1 and the run goes on; a load that raised shows 0 lines in its row.
  int status = 0;
  for (long long mb : sizesMb) {
    std::string path = dir + "/KVERT" + std::to_string(mb) + ".TXT";
    WriteFile(path, mb << 20);

    auto started = Clock::now();
    rtl::TStringList lineList;
    int linesRead = 0;
    try {
      linesRead = LoadLoop(path, lineList);
    } catch (const rtl::Exception& e) {
      fprintf(stderr, "rtl_bench: %s\n", e.Message().c_str());
      status = 1;
    }
    double loadSeconds = Seconds(started);

    started = Clock::now();
    BareReads(path);
    double bareSeconds = Seconds(started);

    started = Clock::now();
    // The time includes starting a shell and wc, which weighs more on small sizes. The count is
    // discarded to keep it out of the table.
    std::string command = "wc -l < '" + path + "' > /dev/null";
    if (system(command.c_str()) != 0) status = 1;
    double wcSeconds = Seconds(started);

    printf("%6lldMB %10d %12.3f %12.3f %10.3f %14ld\n", mb, linesRead, loadSeconds, bareSeconds,
           wcSeconds, PeakRssKiB());
    // Removed before the next size is written, so only one large file takes up disk space at a
    // time.
    std::filesystem::remove(path);
  }

  // Small files: each one opened, read to its end and closed.
  constexpr int kSmallFiles = 4000;
  std::vector<std::string> paths;
  for (int i = 0; i < kSmallFiles; ++i) {
    paths.push_back(dir + "/SMALL" + std::to_string(i) + ".TXT");
    // Asks for 64 to 1563 bytes, each rounded up to a whole line. All files are written before the
    // clock starts.
    WriteFile(paths.back(), 64 + i % 1500);
  }
  auto started = Clock::now();
  for (const std::string& path : paths) {
    rtl::TStringList lineList;
    try {
      LoadLoop(path, lineList);
    } catch (const rtl::Exception& e) {
      fprintf(stderr, "rtl_bench: %s\n", e.Message().c_str());
      status = 1;
    }
  }
  double loadSeconds = Seconds(started);
  started = Clock::now();
  for (const std::string& path : paths) BareReads(path);
  double bareSeconds = Seconds(started);
  printf("%d small files: load loop %.3f s, bare read %.3f s\n", kSmallFiles, loadSeconds,
         bareSeconds);

  std::filesystem::remove_all(dir);
  return status;
}
