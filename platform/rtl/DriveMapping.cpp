#include "rtl/DriveMapping.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "rtl/Ascii.h"
#include "rtl/SysCalls.h"

namespace rtl {

namespace {

// The original's codes that POSIX failures become.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kNotReady = 21;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kNetworkError = 59;
constexpr int kInvalidParameter = 87;
constexpr int kDiskFull = 112;

struct ErrnoRow {
  int err;
  int folder;  // while walking the folders of the path
  int open;    // opening the file itself, or fstat on it
  int io;      // a fetch, or releasing the handle
};

// Every errno the reader can meet, by step. While walking folders every failure means the path
// does not lead to the file (3), except running out of descriptors or memory, and a folder the
// user may not search (5, as the original system gives for a folder the user may not enter).
// EAGAIN at the open is a lease held by another program (the file is in use); at a fetch it is a
// mandatory lock on the range. EINTR never gets here: it is retried. EPIPE at a fetch is the end of
// the file and gets here only from the close.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kPathNotFound, kFileNotFound, kGeneralFailure},
    {ENOTDIR, kPathNotFound, kPathNotFound, kGeneralFailure},
    {ENAMETOOLONG, kPathNotFound, kPathNotFound, kGeneralFailure},
    {ELOOP, kPathNotFound, kPathNotFound, kGeneralFailure},
    {EACCES, kAccessDenied, kAccessDenied, kAccessDenied},
    {EPERM, kAccessDenied, kAccessDenied, kAccessDenied},
    {EISDIR, kPathNotFound, kAccessDenied, kAccessDenied},
    {EMFILE, kTooManyOpenFiles, kTooManyOpenFiles, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles, kTooManyOpenFiles, kTooManyOpenFiles},
    {ENOMEM, kNotEnoughMemory, kNotEnoughMemory, kNotEnoughMemory},
    {EBUSY, kPathNotFound, kSharingViolation, kSharingViolation},
    {ETXTBSY, kPathNotFound, kSharingViolation, kSharingViolation},
    {EAGAIN, kPathNotFound, kSharingViolation, kLockViolation},
    {EIO, kPathNotFound, kReadFault, kReadFault},
    {ENXIO, kPathNotFound, kNotReady, kNotReady},
    {ENODEV, kPathNotFound, kNotReady, kNotReady},
    {ENOMEDIUM, kPathNotFound, kNotReady, kNotReady},
    {ESTALE, kPathNotFound, kNetworkError, kNetworkError},
    {ETIMEDOUT, kPathNotFound, kNetworkError, kNetworkError},
    {ECONNRESET, kPathNotFound, kNetworkError, kNetworkError},
    {ECONNABORTED, kPathNotFound, kNetworkError, kNetworkError},
    {ENOTCONN, kPathNotFound, kNetworkError, kNetworkError},
    {ENETDOWN, kPathNotFound, kNetworkError, kNetworkError},
    {ENETUNREACH, kPathNotFound, kNetworkError, kNetworkError},
    {EHOSTUNREACH, kPathNotFound, kNetworkError, kNetworkError},
    {ENOLINK, kPathNotFound, kNetworkError, kNetworkError},
    {EREMOTEIO, kPathNotFound, kNetworkError, kNetworkError},
    {EBADF, kPathNotFound, kInvalidHandle, kInvalidHandle},
    {EINVAL, kPathNotFound, kInvalidParameter, kInvalidParameter},
    {EFAULT, kPathNotFound, kInvalidParameter, kInvalidParameter},
    {ENOSPC, kPathNotFound, kDiskFull, kDiskFull},
    {EDQUOT, kPathNotFound, kDiskFull, kDiskFull},
};

// Anything not in the table.
constexpr ErrnoRow kOtherErrno = {0, kPathNotFound, kGeneralFailure, kGeneralFailure};

// Drive paths are split into the folder that the drive stands for and the components below it.
struct SplitPath {
  std::string root;
  std::vector<std::string> components;
};

std::optional<SplitPath> Split(const std::string& path) {
  SplitPath split;
  std::string rest = path;
  bool isDrivePath = rest.size() >= 2 && rest[1] == ':' &&
                     ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (isDrivePath) {
    if (rest[0] != 'C' && rest[0] != 'c') return std::nullopt;
    split.root = DriveRoot();
    rest.erase(0, 2);
  } else {
    split.root = !rest.empty() && (rest[0] == '/' || rest[0] == '\\') ? "/" : ".";
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") split.components.push_back(part);
    start = end + 1;
  }
  // A path that ends in a separator names no file.
  if (!rest.empty() && rest.back() == '/') split.components.push_back("");
  return split;
}

// The entry of folder dirFd whose name equals name regardless of case; nullopt when none does or
// the folder cannot be listed.
std::optional<std::string> FindIgnoringCase(int dirFd, const std::string& name) {
  int listFd = Sys().Openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    Sys().Close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (EqualsIgnoringAsciiCase(entry->d_name, name) && (!best || entry->d_name < *best))
      best = entry->d_name;
  }
  closedir(dir);
  return best;
}

// openat, retried on EINTR, and on ENOENT once more with the name found regardless of case.
int OpenComponent(int dirFd, const std::string& name, int flags, int& err) {
  int fd;
  do fd = Sys().Openat(dirFd, name.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  err = errno;
  if (err != ENOENT) return -1;
  std::optional<std::string> other = FindIgnoringCase(dirFd, name);
  if (!other) return -1;
  do fd = Sys().Openat(dirFd, other->c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) err = errno;
  return fd;
}

}  // namespace

std::string DriveRoot() {
  const char* root = std::getenv("PAGEROL_DRIVE_C");
  return root != nullptr && root[0] != '\0' ? root : "/";
}

std::string MapDrivePath(const std::string& path) {
  std::optional<SplitPath> split = Split(path);
  if (!split) return {};
  std::string mapped = split->root;
  for (const std::string& part : split->components) {
    if (mapped.empty() || mapped.back() != '/') mapped += '/';
    mapped += part;
  }
  return mapped;
}

int ErrorCodeFor(int err, IoStep step) {
  const ErrnoRow* row = &kOtherErrno;
  for (const ErrnoRow& candidate : kErrnoTable) {
    if (candidate.err == err) {
      row = &candidate;
      break;
    }
  }
  switch (step) {
    case IoStep::Folder:
      return row->folder;
    case IoStep::Open:
      return row->open;
    case IoStep::Read:
    case IoStep::Close:
      return row->io;
  }
  return kGeneralFailure;
}

OpenResult OpenForReading(const std::string& path) {
  OpenResult result;
  std::optional<SplitPath> split = Split(path);
  if (!split || split->components.empty() || split->components.back().empty()) {
    result.error = kPathNotFound;
    return result;
  }

  constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int err = 0;
  int dirFd;
  do dirFd = Sys().Openat(AT_FDCWD, split->root.c_str(), kFolderFlags);
  while (dirFd < 0 && errno == EINTR);
  if (dirFd < 0) {
    result.error = ErrorCodeFor(errno, IoStep::Folder);
    return result;
  }
  for (size_t i = 0; i + 1 < split->components.size(); ++i) {
    int next = OpenComponent(dirFd, split->components[i], kFolderFlags, err);
    Sys().Close(dirFd);
    if (next < 0) {
      result.error = ErrorCodeFor(err, IoStep::Folder);
      return result;
    }
    dirFd = next;
  }

  // O_NONBLOCK keeps a FIFO or a device at the path from blocking the open; such a file is then
  // refused below like a folder.
  int fd = OpenComponent(dirFd, split->components.back(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, err);
  Sys().Close(dirFd);
  if (fd < 0) {
    result.error = ErrorCodeFor(err, IoStep::Open);
    return result;
  }
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0) {
    result.error = ErrorCodeFor(errno, IoStep::Open);
    Sys().Close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = kAccessDenied;
    Sys().Close(fd);
    return result;
  }
  result.fd = fd;
  result.size = st.st_size;
  return result;
}

}  // namespace rtl
