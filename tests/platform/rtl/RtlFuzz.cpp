// libFuzzer entry point: the loading loop over arbitrary bytes, checked against the line rules.
// Built only with clang (cmake -DCMAKE_CXX_COMPILER=clang++); run e.g. `rtl_fuzz
// -max_total_time=60`.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/Exception.h"
#include "rtl/TextFile.h"

namespace {

size_t ModelLineCount(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  size_t count = 0;
  bool justEnded = false;
  for (size_t i = 0; i < text.size(); ++i) {
    justEnded = text[i] == '\r';
    if (justEnded) {
      ++count;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return justEnded ? count : count + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("KVERT.TXT", MFD_CLOEXEC);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
  std::string bytes(reinterpret_cast<const char*>(data), size);

  rtl::TextFile f;
  rtl::AssignFile(f, "/proc/self/fd/" + std::to_string(fd));
  rtl::Reset(f);
  if (rtl::InOutRes() != 0) abort();
  std::string line;
  size_t linesRead = 0;
  bool atEnd;
  do {
    rtl::Readln(f, line);
    ++linesRead;
    if (line.find('\r') != std::string::npos || line.find('\x1a') != std::string::npos) abort();
    atEnd = rtl::Eof(f);
  } while (!atEnd);
  rtl::CloseFile(f);
  if (rtl::InOutRes() != 0 || linesRead != ModelLineCount(bytes)) abort();
  return 0;
}
