// libFuzzer entry point: the loading loop over arbitrary bytes, each line compared with the model
// of the line rules that the seeded random test uses. Built with clang when it is there; the
// suite runs it for a bounded number of inputs (rtl.fuzz), or run it by hand, e.g.
// `rtl_fuzz -max_total_time=60`.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LineModel.h"
#include "rtl/Exception.h"
#include "rtl/TextFile.h"

namespace {

[[noreturn]] void Disagree(const char* what, size_t line) {
  fprintf(stderr, "rtl_fuzz: %s at line %zu\n", what, line + 1);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("KVERT.TXT", MFD_CLOEXEC);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
  const std::vector<std::string> expected =
      rtltest::ModelLines(std::string(reinterpret_cast<const char*>(data), size));

  rtl::TextFile f;
  rtl::AssignFile(f, "/proc/self/fd/" + std::to_string(fd));
  rtl::Reset(f);
  if (rtl::InOutRes() != 0) Disagree("open failed", 0);
  std::string line;
  size_t linesRead = 0;
  bool atEnd;
  do {
    rtl::Readln(f, line);
    if (rtl::InOutRes() != 0) Disagree("read failed", linesRead);
    if (linesRead >= expected.size()) Disagree("a line too many", linesRead);
    if (line != expected[linesRead]) Disagree("line differs", linesRead);
    ++linesRead;
    atEnd = rtl::Eof(f);
  } while (!atEnd);
  if (linesRead != expected.size()) Disagree("lines missing", linesRead);
  rtl::CloseFile(f);
  if (rtl::InOutRes() != 0) Disagree("close failed", linesRead);
  return 0;
}
