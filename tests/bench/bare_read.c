// The least a reader of 128-byte blocks can do: read(2) a file in calls of 128 bytes to its end,
// and nothing else. The loading benchmark's yardstick.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  char block[128];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) {
  }
  close(fd);
  return n < 0;
}
