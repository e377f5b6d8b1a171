#include "rtl/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "rtl/DriveMapping.h"
#include "rtl/Exception.h"
#include "rtl/SysCalls.h"

namespace rtl {

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndOfText = 0x1A;

constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kFileNotOpen = 103;

thread_local int pendingResult = 0;

void Fail(int code) {
  pendingResult = code;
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

// The byte rules, shared by the three reading steps.
struct TextFileReader {
  static void ClearBuffer(TextFile& f) {
    f.bufEnd_ = 0;
    f.bufPos_ = 0;
    f.atPhysicalEnd_ = false;
    f.fileOffset_ = 0;
  }

  // Makes sure a byte is at the reading position, fetching a block when none is left. False when
  // the fetch failed: the code is pending and the buffer is empty, so the next step fetches again.
  static bool Need(TextFile& f) {
    if (f.bufPos_ < f.bufEnd_) return true;
    f.bufPos_ = 0;
    f.bufEnd_ = 0;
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
      f.atPhysicalEnd_ = true;
      return true;
    }
    f.bufEnd_ = static_cast<size_t>(n);
    f.fileOffset_ += n;
    return true;
  }

  // Closes without touching the pending result.
  static void CloseQuietly(TextFile& f) {
    if (f.fd_ < 0) return;
    int fd = f.fd_;
    f.fd_ = -1;
    Sys().Close(fd);
  }
};

TextFile::~TextFile() {
  // Not through the call table: a unit variable outlives it at the end of the program.
  if (fd_ >= 0) ::close(fd_);
}

void AssignFile(TextFile& f, const std::string& path) {
  TextFileReader::CloseQuietly(f);
  TextFileReader::ClearBuffer(f);
  f.path_ = path.substr(0, TextFile::kMaxPath);
}

void Reset(TextFile& f) {
  TextFileReader::CloseQuietly(f);
  TextFileReader::ClearBuffer(f);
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
  line.clear();
  try {
    for (;;) {
      if (!TextFileReader::Need(f)) return;
      const unsigned char* begin = f.buffer_ + f.bufPos_;
      const unsigned char* end = f.buffer_ + f.bufEnd_;
      const unsigned char* stop =
          std::find_if(begin, end, [](unsigned char b) { return b == kCr || b == kEndOfText; });
      line.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
      f.bufPos_ += static_cast<size_t>(stop - begin);
      if (stop != end) return;
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const std::length_error&) {
    throw EOutOfMemory();
  }
}

void SkipLine(TextFile& f) {
  for (;;) {
    if (!TextFileReader::Need(f)) return;
    unsigned char b = f.buffer_[f.bufPos_];
    if (b == kEndOfText) return;
    ++f.bufPos_;
    if (b == kCr) {
      if (!TextFileReader::Need(f)) return;
      if (f.buffer_[f.bufPos_] == kLf) ++f.bufPos_;
      return;
    }
  }
}

void Readln(TextFile& f, std::string& line) {
  ReadLine(f, line);
  SkipLine(f);
}

bool Eof(TextFile& f) {
  if (!TextFileReader::Need(f)) return true;
  return f.buffer_[f.bufPos_] == kEndOfText;
}

void CloseFile(TextFile& f) {
  if (f.fd_ < 0) {
    Fail(kFileNotOpen);
    return;
  }
  int fd = f.fd_;
  f.fd_ = -1;
  TextFileReader::ClearBuffer(f);
  // Linux releases the descriptor even when close reports EINTR.
  if (Sys().Close(fd) != 0 && errno != EINTR) Fail(ErrorCodeFor(errno, IoStep::Close));
}

int& InOutRes() {
  return pendingResult;
}

void InOutCheck() {
  int code = pendingResult;
  if (code == 0) return;
  pendingResult = 0;
  throw EInOutError(code, InOutErrorMessage(code));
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
