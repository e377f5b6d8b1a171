#include "rtl/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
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
    f.bufEnd_ = 1;
    f.textEndsInBlock_ = true;
    f.atPhysicalEnd_ = true;
    return true;
  }
  f.fileOffset_ += n;
  // The first 0x1A ends the text: the block ends with it, and the steps look for CR alone.
  const void* endOfText = memchr(f.buffer_, kEndOfText, static_cast<size_t>(n));
  f.textEndsInBlock_ = endOfText != nullptr;
  f.bufEnd_ = endOfText != nullptr
                  ? static_cast<size_t>(static_cast<const unsigned char*>(endOfText) - f.buffer_) + 1
                  : static_cast<size_t>(n);
  return true;
}

// The steps behind the exported ones, so that they call each other directly.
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

  // Appends to line, or to the spill once the line has outgrown its own room.
  static void Take(std::string& line, LineSpill& spill, const unsigned char* bytes, size_t count) {
    if (spill.Empty() && line.size() + count <= std::max(line.capacity(), LineSpill::kSpillFrom))
      line.append(reinterpret_cast<const char*>(bytes), count);
    else
      spill.Append(bytes, count);
  }

  static void Read(TextFile& f, std::string& line) {
    line.clear();
    LineSpill spill;
    for (;;) {
      if (!TextFileReader::Need(f)) break;
      const unsigned char* begin = f.buffer_ + f.bufPos_;
      const size_t available = Available(f);
      const void* cr = memchr(begin, kCr, available);
      const size_t count =
          cr != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(cr) - begin)
                        : available;
      Take(line, spill, begin, count);
      f.bufPos_ += count;
      if (cr != nullptr || f.textEndsInBlock_) break;
    }
    if (!spill.Empty()) spill.MoveTo(line);
  }

  static void Skip(TextFile& f) {
    for (;;) {
      if (!TextFileReader::Need(f)) return;
      const unsigned char* begin = f.buffer_ + f.bufPos_;
      const size_t available = Available(f);
      const void* cr = memchr(begin, kCr, available);
      if (cr == nullptr) {
        f.bufPos_ += available;
        if (f.textEndsInBlock_) return;
        continue;
      }
      f.bufPos_ = static_cast<size_t>(static_cast<const unsigned char*>(cr) - f.buffer_) + 1;
      if (!TextFileReader::Need(f)) return;
      if (f.buffer_[f.bufPos_] == kLf) ++f.bufPos_;
      return;
    }
  }

  static void ReadConverting(TextFile& f, std::string& line) {
    try {
      Read(f, line);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    } catch (const std::length_error&) {
      throw EOutOfMemory();
    }
  }
};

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
  TextFileSteps::ReadConverting(f, line);
}

void SkipLine(TextFile& f) {
  TextFileSteps::Skip(f);
}

void Readln(TextFile& f, std::string& line) {
  TextFileSteps::ReadConverting(f, line);
  TextFileSteps::Skip(f);
}

void Readln(TextFile& f, AnsiString& line) {
  std::string* bytes;
  try {
    bytes = &line.Overwrite();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  TextFileSteps::ReadConverting(f, *bytes);
  TextFileSteps::Skip(f);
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
