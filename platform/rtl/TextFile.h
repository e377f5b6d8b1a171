#pragma once
// Text files of the run-time library, read-only: bind, open for reading, the read step, the skip
// step, the end-of-file test, close, and the I/O check that turns a failed step into EInOutError.
//
// A failed step does not raise: it leaves its system error code in the calling thread's pending
// I/O result, and the I/O check after it raises. Error codes are those of the original system
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied, 32 sharing
// violation, 33 lock violation, ...); DriveMapping.h says how POSIX errors become them.
//
// Bytes become lines by these rules: CR or CR LF ends a line, a lone LF is content, the first 0x1A
// or the physical end of the file ends the text. Each fetch is one system read of at most 128
// bytes, made only when a step needs a byte.
//
// The loading loop runs these steps once or twice per line, so the end-of-file test and the I/O
// check are inline here: a look at the buffer, a load of the pending result. Only a fetch, a
// failure or a line read leaves the caller.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/AnsiString.h"

namespace rtl {

class TextFile {
 public:
  static constexpr size_t kBlockSize = 128;
  static constexpr size_t kMaxPath = 259;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Releases a handle still held, quietly. The program's file is a unit variable, so a file left
  // open after a failed step stays open (and locked) until the program ends.
  ~TextFile();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& BoundPath() const { return path_; }

 private:
  friend void AssignFile(TextFile&, const std::string&);
  friend void Reset(TextFile&);
  friend bool Eof(TextFile&);
  friend void CloseFile(TextFile&);
  friend struct TextFileReader;
  friend struct TextFileSteps;

  std::string path_;
  int fd_ = -1;
  unsigned char buffer_[kBlockSize] = {};
  // The bytes of the last fetch that count: up to its first 0x1A, which ends the text, and that
  // 0x1A itself. Past it no step moves, so nothing after it is looked at or fetched.
  size_t bufEnd_ = 0;
  size_t bufPos_ = 0;             // next byte to take
  bool textEndsInBlock_ = false;  // buffer_[bufEnd_ - 1] is the 0x1A that ends the text
  // Bit i (of 128) is set when buffer_[i] is a CR before bufEnd_: found for the whole block in
  // one pass when it is fetched, so each step finds its CR with one bit scan.
  uint64_t crBits_[2] = {};
  bool atPhysicalEnd_ = false;      // that 0x1A stands for the physical end; no more reads
  long long fileOffset_ = 0;        // where the next fetch continues
  bool rangeLocksPossible_ = true;  // false while our read lock covers the whole file
};

// The byte rules shared by the reading steps.
struct TextFileReader {
  static constexpr unsigned char kEndOfText = 0x1A;

  // Fetches the next block into an emptied buffer. False when the fetch failed: its code is
  // pending and the buffer stays empty, so the next step that needs a byte fetches again.
  static bool Fetch(TextFile& f);
  // Makes sure a byte is at the reading position, fetching a block when none is left.
  static bool Need(TextFile& f) { return f.bufPos_ < f.bufEnd_ || Fetch(f); }
};

namespace detail {
// The calling thread's pending I/O result. Initial-exec: this library is loaded with the program,
// never opened later, so the loop reaches its thread's copy at a fixed offset instead of asking
// the dynamic linker on every check.
[[gnu::tls_model("initial-exec")]] extern thread_local constinit int pendingResult;
// Takes the pending result, resets it and raises EInOutError.
[[noreturn]] void RaiseInOutError();
}  // namespace detail

// Bind: the file becomes closed with an empty buffer; the path is cut to 259 characters.
void AssignFile(TextFile& f, const std::string& path);
// Open for reading (read access, read sharing, must exist). Sets the pending result on failure:
// 32 when another program holds a lock on the whole file. While open the file holds a shared lock
// (flock, and an OFD read lock where no write lock is in the way) so cooperating writers wait.
void Reset(TextFile& f);
// Read step: replaces line with the bytes up to the next CR or the end of the text. A fetch whose
// 128 bytes overlap another program's write lock fails with 33. Raises EOutOfMemory when the line
// cannot grow.
void ReadLine(TextFile& f, std::string& line);
// Skip step: passes over everything up to and including the next CR, and one LF right after it.
void SkipLine(TextFile& f);
// The read step and then the skip step, as one line read.
void Readln(TextFile& f, std::string& line);
void Readln(TextFile& f, AnsiString& line);
// End-of-file test: true at the end of the text; fetches the next block when none is left.
inline bool Eof(TextFile& f) {
  if (!TextFileReader::Need(f)) return true;
  return f.buffer_[f.bufPos_] == TextFileReader::kEndOfText;
}
// Close: marks the file closed, then releases the handle.
void CloseFile(TextFile& f);

// The calling thread's pending I/O result: 0 while no step has failed.
inline int& InOutRes() {
  return detail::pendingResult;
}
// The I/O check: raises EInOutError when the pending result is not 0, resetting it.
inline void InOutCheck() {
  if (detail::pendingResult != 0) [[unlikely]]
    detail::RaiseInOutError();
}
// The message for an I/O error code ("File not found", ..., "I/O error %d").
std::string InOutErrorMessage(int code);

}  // namespace rtl
