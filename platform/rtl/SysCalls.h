#pragma once
// The system calls under the text-file reader, as one replaceable table. The reader calls only
// these, so a unit test can swap an entry to inject a fault (a read that fails at its k-th call,
// an open that runs out of descriptors) and put the table back afterwards. Not thread-safe to
// swap while another thread reads a file.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace rtl {

struct SysCalls {
  std::function<int(int dirFd, const char* path, int flags)> Openat;
  std::function<ssize_t(int fd, void* buffer, size_t count)> Read;
  std::function<int(int fd)> Close;
  std::function<int(int fd, struct stat* st)> Fstat;
  std::function<int(int fd, int command, struct flock* lock)> Fcntl;
  std::function<int(int fd, int operation)> Flock;
};

// The calls of the operating system itself.
SysCalls RealSysCalls();

// The table in use; starts as RealSysCalls().
SysCalls& Sys();

}  // namespace rtl
