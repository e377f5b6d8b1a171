#include "rtl/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "rtl/DriveMapping.h"
#include "rtl/Exception.h"
#include "rtl/LineSpill.h"
#include "rtl/SysCalls.h"

namespace rtl {

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndOfText = TextFileReader::kEndOfText;

constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kFileNotOpen = 103;

void Fail(int code) {
  detail::pendingResult = code;
}

// A read-lock request for the bytes from start, len of them (0: to the end of the file).
struct flock ReadLockRange(off_t start, off_t len) {
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = len;
  return range;
}

// Where the bytes with a role are in a fetched block: a bit per CR, and a bit per 0x1A.
struct BlockBytes {
  uint64_t cr[2];
  uint64_t endOfText[2];
};

// Clears the bits from end on.
void KeepBitsBelow(uint64_t bits[2], size_t end) {
  for (size_t word = 0; word < 2; ++word) {
    const size_t first = word * 64;
    if (end <= first)
      bits[word] = 0;
    else if (end < first + 64)
      bits[word] &= (uint64_t{1} << (end - first)) - 1;
  }
}

#if defined(__SSE2__)
// Bit i is set when bytes[i] is the byte in needle, for 64 bytes.
inline uint64_t Match64(const unsigned char* bytes, __m128i needle) {
  uint64_t bits = 0;
#pragma GCC unroll 4
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)))}
            << (16 * part);
  }
  return bits;
}

// Whether any of the 128 bytes is the byte in needle.
inline bool Holds(const unsigned char* bytes, __m128i needle) {
  __m128i any = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int part = 0; part < 8; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    any = _mm_or_si128(any, _mm_cmpeq_epi8(chunk, needle));
  }
  return _mm_movemask_epi8(any) != 0;
}
#endif

// One pass over a full-size block buffer, of which the first count bytes were fetched. A block
// rarely holds a 0x1A, so only a block that may is looked at again for where.
BlockBytes Classify(const unsigned char (&block)[TextFile::kBlockSize], size_t count) {
  BlockBytes found{};
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i ends = _mm_set1_epi8(static_cast<char>(kEndOfText));
  found.cr[0] = Match64(block, crs);
  found.cr[1] = Match64(block + 64, crs);
  if (Holds(block, ends)) [[unlikely]] {
    found.endOfText[0] = Match64(block, ends);
    found.endOfText[1] = Match64(block + 64, ends);
  }
#else
  for (size_t i = 0; i < TextFile::kBlockSize; ++i) {
    found.cr[i / 64] |= uint64_t{block[i] == kCr} << (i % 64);
    found.endOfText[i / 64] |= uint64_t{block[i] == kEndOfText} << (i % 64);
  }
#endif
  if (count < TextFile::kBlockSize) {
    // The bytes past a short fetch are left from an earlier block.
    KeepBitsBelow(found.cr, count);
    KeepBitsBelow(found.endOfText, count);
  }
  return found;
}

// The index of the lowest bit set, or 128 when none is.
size_t LowestBit(const uint64_t bits[2]) {
  if (bits[0] != 0) return static_cast<size_t>(std::countr_zero(bits[0]));
  if (bits[1] != 0) return 64 + static_cast<size_t>(std::countr_zero(bits[1]));
  return TextFile::kBlockSize;
}

}  // namespace

namespace detail {

thread_local constinit int pendingResult = 0;

void RaiseInOutError() {
  int code = pendingResult;
  pendingResult = 0;
  throw EInOutError(code, InOutErrorMessage(code));
}

}  // namespace detail

bool TextFileReader::Fetch(TextFile& f) {
  f.bufPos_ = 0;
  f.bufEnd_ = 0;
  f.textEndsInBlock_ = false;
  if (f.fd_ < 0) {
    Fail(kFileNotOpen);
    return false;
  }
  // Another program's write lock on any byte of this block stands for a locked range. While our
  // own read lock covers the whole file no such lock can exist, and the check is skipped.
  struct flock probe = ReadLockRange(f.fileOffset_, static_cast<off_t>(TextFile::kBlockSize));
  if (f.rangeLocksPossible_ && Sys().Fcntl(f.fd_, F_OFD_GETLK, &probe) == 0 &&
      probe.l_type != F_UNLCK) {
    Fail(kLockViolation);
    return false;
  }
  ssize_t n;
  do n = Sys().Read(f.fd_, f.buffer_, TextFile::kBlockSize);
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno != EPIPE) {
    Fail(ErrorCodeFor(errno, IoStep::Read));
    return false;
  }
  if (n <= 0) {
    // The physical end: from now on it reads as a 0x1A that is never passed.
    f.buffer_[0] = kEndOfText;
    f.crBits_[0] = f.crBits_[1] = 0;
    f.bufEnd_ = 1;
    f.textEndsInBlock_ = true;
    f.atPhysicalEnd_ = true;
    return true;
  }
  f.fileOffset_ += n;
  f.bufEnd_ = static_cast<size_t>(n);
  BlockBytes found = Classify(f.buffer_, f.bufEnd_);
  f.textEndsInBlock_ = (found.endOfText[0] | found.endOfText[1]) != 0;
  if (f.textEndsInBlock_) [[unlikely]] {
    // The first 0x1A ends the text: the block ends with it, and no CR after it counts.
    const size_t endOfText = LowestBit(found.endOfText);
    f.bufEnd_ = endOfText + 1;
    KeepBitsBelow(found.cr, endOfText);
  }
  f.crBits_[0] = found.cr[0];
  f.crBits_[1] = found.cr[1];
  return true;
}

// The steps behind the exported ones. They are inlined into them: each call between a system call
// and the loading loop costs a mispredicted return after the system call, as the kernel leaves
// the return predictor empty.
struct TextFileSteps {
  static void ClearBuffer(TextFile& f) {
    f.bufEnd_ = 0;
    f.bufPos_ = 0;
    f.textEndsInBlock_ = false;
    f.atPhysicalEnd_ = false;
    f.fileOffset_ = 0;
  }

  // Closes without touching the pending result.
  static void CloseQuietly(TextFile& f) {
    if (f.fd_ < 0) return;
    int fd = f.fd_;
    f.fd_ = -1;
    Sys().Close(fd);
  }

  // The fetched bytes at the reading position that are line content or CR: all of them, but for
  // the 0x1A that ends the text.
  static size_t Available(const TextFile& f) {
    return f.bufEnd_ - f.bufPos_ - (f.textEndsInBlock_ ? 1 : 0);
  }

  // The index of the first CR at or after the reading position, or kBlockSize when the fetched
  // bytes hold none.
  static size_t NextCr(const TextFile& f) {
    const size_t pos = f.bufPos_;
    if (pos < 64) {
      const uint64_t bits = f.crBits_[0] & (~uint64_t{0} << pos);
      if (bits != 0) return static_cast<size_t>(std::countr_zero(bits));
      if (f.crBits_[1] != 0) return 64 + static_cast<size_t>(std::countr_zero(f.crBits_[1]));
      return TextFile::kBlockSize;
    }
    const uint64_t bits = f.crBits_[1] & (~uint64_t{0} << (pos - 64));
    return bits != 0 ? 64 + static_cast<size_t>(std::countr_zero(bits)) : TextFile::kBlockSize;
  }

  // The read step. True when it stopped at a CR, which is then the byte at the reading position.
  [[gnu::always_inline]] static bool Read(TextFile& f, std::string& line) {
    if (!TextFileReader::Need(f)) {
      line.clear();
      return false;
    }
    // Most lines end in the block they start in: one copy, no spill.
    const size_t cr = NextCr(f);
    if (cr == TextFile::kBlockSize) return ReadAcrossBlocks(f, line);
    line.assign(reinterpret_cast<const char*>(f.buffer_ + f.bufPos_), cr - f.bufPos_);
    f.bufPos_ = cr;
    return true;
  }

  // The read step for a line that goes on past the fetched bytes; a byte is at the position.
  [[gnu::always_inline]] static bool ReadAcrossBlocks(TextFile& f, std::string& line) {
    line.clear();
    for (;;) {
      const size_t cr = NextCr(f);
      const bool atCr = cr != TextFile::kBlockSize;
      const size_t count = atCr ? cr - f.bufPos_ : Available(f);
      if (line.size() + count > std::max(line.capacity(), LineSpill::kSpillFrom))
        return ReadLongLine(f, line);
      line.append(reinterpret_cast<const char*>(f.buffer_ + f.bufPos_), count);
      f.bufPos_ += count;
      if (atCr) return true;
      if (f.textEndsInBlock_ || !TextFileReader::Need(f)) return false;
    }
  }

  // The rest of a line that has outgrown its string's room, through a spill; a byte is at the
  // position.
  [[gnu::noinline]] static bool ReadLongLine(TextFile& f, std::string& line) {
    LineSpill spill;
    bool atCr = false;
    for (;;) {
      const size_t cr = NextCr(f);
      atCr = cr != TextFile::kBlockSize;
      const size_t count = atCr ? cr - f.bufPos_ : Available(f);
      spill.Append(f.buffer_ + f.bufPos_, count);
      f.bufPos_ += count;
      if (atCr || f.textEndsInBlock_ || !TextFileReader::Need(f)) break;
    }
    spill.MoveTo(line);
    return atCr;
  }

  // The skip step right after a read step that stopped at a CR: passes it and one LF after it.
  [[gnu::always_inline]] static void SkipLineEnd(TextFile& f) {
    ++f.bufPos_;
    if (TextFileReader::Need(f) && f.buffer_[f.bufPos_] == kLf) ++f.bufPos_;
  }

  // The read step and the skip step. Most lines end, CR LF included, in the block they start in:
  // one bit scan and one copy.
  [[gnu::always_inline]] static void Readln(TextFile& f, std::string& line) {
    if (f.bufPos_ < f.bufEnd_) {
      const size_t cr = NextCr(f);
      if (cr + 1 < f.bufEnd_) {
        line.clear();
        line.append(reinterpret_cast<const char*>(f.buffer_ + f.bufPos_), cr - f.bufPos_);
        f.bufPos_ = cr + 1;
        if (f.buffer_[f.bufPos_] == kLf) ++f.bufPos_;
        return;
      }
    }
    if (Read(f, line))
      SkipLineEnd(f);
    else
      Skip(f);  // at the end of the text, or after a failed fetch: the skip step fetches again
  }

  [[gnu::always_inline]] static void Skip(TextFile& f) {
    for (;;) {
      if (!TextFileReader::Need(f)) return;
      const size_t cr = NextCr(f);
      if (cr == TextFile::kBlockSize) {
        f.bufPos_ += Available(f);
        if (f.textEndsInBlock_) return;
        continue;
      }
      f.bufPos_ = cr + 1;
      if (!TextFileReader::Need(f)) return;
      if (f.buffer_[f.bufPos_] == kLf) ++f.bufPos_;
      return;
    }
  }
};

// Out of memory while a line grows is the run-time library's own error.
template <typename Step>
auto OutOfMemoryAsEOutOfMemory(Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const std::length_error&) {
    throw EOutOfMemory();
  }
}

TextFile::~TextFile() {
  // Not through the call table: a unit variable outlives it at the end of the program.
  if (fd_ >= 0) ::close(fd_);
}

void AssignFile(TextFile& f, const std::string& path) {
  TextFileSteps::CloseQuietly(f);
  TextFileSteps::ClearBuffer(f);
  f.path_ = path.substr(0, TextFile::kMaxPath);
}

void Reset(TextFile& f) {
  TextFileSteps::CloseQuietly(f);
  TextFileSteps::ClearBuffer(f);
  OpenResult opened = OpenForReading(f.path_);
  if (opened.fd < 0) {
    Fail(opened.error);
    return;
  }
  int fd = opened.fd;

  // A whole-file lock of another program stands for "open for writing without read sharing".
  // The shared flock taken here is also the one held while the file is open. Where the file
  // system has no locks (ENOLCK, EOPNOTSUPP, ...) the file is read without them.
  if (Sys().Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    Sys().Close(fd);
    Fail(kSharingViolation);
    return;
  }
  // Write locks of different owners never overlap, so the one lock that covers byte 0 tells
  // whether the whole file is locked.
  struct flock probe = ReadLockRange(0, 1);
  if (Sys().Fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK && probe.l_start == 0 &&
      (probe.l_len == 0 || probe.l_len >= opened.size)) {
    Sys().Close(fd);
    Fail(kSharingViolation);
    return;
  }
  // Keeps cooperating writers that use fcntl locks out; fails (and is not needed for reading)
  // when another program already holds a write lock on part of the file.
  struct flock shared = ReadLockRange(0, 0);
  f.rangeLocksPossible_ = Sys().Fcntl(fd, F_OFD_SETLK, &shared) != 0;

  f.fd_ = fd;
}

void ReadLine(TextFile& f, std::string& line) {
  OutOfMemoryAsEOutOfMemory([&] { TextFileSteps::Read(f, line); });
}

void SkipLine(TextFile& f) {
  TextFileSteps::Skip(f);
}

void Readln(TextFile& f, std::string& line) {
  OutOfMemoryAsEOutOfMemory([&] { TextFileSteps::Readln(f, line); });
}

void Readln(TextFile& f, AnsiString& line) {
  OutOfMemoryAsEOutOfMemory([&] { TextFileSteps::Readln(f, line.Overwrite()); });
}

void CloseFile(TextFile& f) {
  if (f.fd_ < 0) {
    Fail(kFileNotOpen);
    return;
  }
  int fd = f.fd_;
  f.fd_ = -1;
  TextFileSteps::ClearBuffer(f);
  // Linux releases the descriptor even when close reports EINTR.
  if (Sys().Close(fd) != 0 && errno != EINTR) Fail(ErrorCodeFor(errno, IoStep::Close));
}

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

}  // namespace rtl
