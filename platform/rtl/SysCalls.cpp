/*
 * Wraps the system calls in a replaceable table, leaving errno to the caller.
 */
#include "rtl/SysCalls.h"

#include <sys/file.h>
#include <unistd.h>

namespace rtl {

SysCalls RealSysCalls() {
  SysCalls calls;
  // No mode is passed on, so flags must not include O_CREAT.
  calls.Openat = [](int dirFd, const char* path, int flags) {
    return ::openat(dirFd, path, flags);
  };
  calls.Read = [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); };
  calls.Close = [](int fd) { return ::close(fd); };
  calls.Fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
  calls.Fcntl = [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); };
  calls.Flock = [](int fd, int operation) { return ::flock(fd, operation); };
  return calls;
}

SysCalls& Sys() {
  // Built at the first call and returned by reference, so a swapped entry stays swapped.
  static SysCalls calls = RealSysCalls();
  return calls;
}

}  // namespace rtl
