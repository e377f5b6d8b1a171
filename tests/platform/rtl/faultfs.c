// faultfs: a FUSE file system that serves one read-only file and fails on demand, for tests of
// the text-file reader against real device errors.
//
//   faultfs MOUNTDIR --file NAME --content PATH [--fail-read-at OFFSET] [--errno ERR]
//           [--fail-open ERR] [-- FUSE-OPTIONS...]
//
// The file MOUNTDIR/NAME holds the bytes of PATH (read once at start). A read whose range
// includes byte OFFSET fails with ERR (default EIO); --fail-open makes every open fail with ERR.
// ERR is a name (EIO, EMFILE, EACCES, ...) or a number. Every open is direct I/O: without it the
// kernel's read-ahead and page cache would fetch the failing range early or hide it. Runs in the
// foreground, single-threaded, until SIGTERM/SIGINT or `fusermount3 -u MOUNTDIR`, and unmounts on
// the way out. Extra FUSE options follow "--" (e.g. "-o allow_other" to let other users in).

#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static struct {
  char* name;  // without the leading "/"
  char* content;
  size_t size;
  long long failReadAt;  // -1: reads never fail
  int readErrno;
  int openErrno;  // 0: opens succeed
} fs = {NULL, NULL, 0, -1, EIO, 0};

static int IsTheFile(const char* path) {
  return path[0] == '/' && strcmp(path + 1, fs.name) == 0;
}

static void* FsInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  (void)conn;
  cfg->direct_io = 1;
  cfg->kernel_cache = 0;
  return NULL;
}

static int FsGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (!IsTheFile(path)) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = (off_t)fs.size;
  return 0;
}

static int FsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                     struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  fill(buf, fs.name, NULL, 0, 0);
  return 0;
}

static int FsOpen(const char* path, struct fuse_file_info* fi) {
  if (!IsTheFile(path)) return -ENOENT;
  if (fs.openErrno != 0) return -fs.openErrno;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  fi->direct_io = 1;
  return 0;
}

static int FsRead(const char* path, char* buf, size_t size, off_t offset,
                  struct fuse_file_info* fi) {
  (void)fi;
  if (!IsTheFile(path)) return -ENOENT;
  if (fs.failReadAt >= 0 && offset <= fs.failReadAt && fs.failReadAt < offset + (off_t)size)
    return -fs.readErrno;
  if ((size_t)offset >= fs.size) return 0;
  if (size > fs.size - (size_t)offset) size = fs.size - (size_t)offset;
  memcpy(buf, fs.content + offset, size);
  return (int)size;
}

static const struct fuse_operations kOperations = {
    .getattr = FsGetattr,
    .open = FsOpen,
    .read = FsRead,
    .readdir = FsReaddir,
    .init = FsInit,
};

static int ParseErrno(const char* text) {
  static const struct {
    const char* name;
    int value;
  } kNames[] = {{"EIO", EIO},
                {"EMFILE", EMFILE},
                {"ENFILE", ENFILE},
                {"EACCES", EACCES},
                {"EPERM", EPERM},
                {"ENOENT", ENOENT},
                {"EAGAIN", EAGAIN},
                {"ENOMEM", ENOMEM},
                {"ESTALE", ESTALE},
                {"EPIPE", EPIPE},
                {"EBUSY", EBUSY},
                {"ENXIO", ENXIO},
                {"ETIMEDOUT", ETIMEDOUT}};
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    if (strcmp(text, kNames[i].name) == 0) return kNames[i].value;
  char* end;
  long value = strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value <= 0) {
    fprintf(stderr, "faultfs: unknown errno %s\n", text);
    exit(2);
  }
  return (int)value;
}

static char* ReadWholeFile(const char* path, size_t* size) {
  FILE* in = fopen(path, "rb");
  if (in == NULL) {
    perror(path);
    exit(2);
  }
  size_t capacity = 4096;
  char* data = malloc(capacity);
  *size = 0;
  size_t n;
  while (data != NULL && (n = fread(data + *size, 1, capacity - *size, in)) > 0) {
    *size += n;
    if (*size == capacity) data = realloc(data, capacity *= 2);
  }
  fclose(in);
  if (data == NULL) exit(2);
  return data;
}

static void Usage(void) {
  fprintf(stderr,
          "usage: faultfs MOUNTDIR --file NAME --content PATH [--fail-read-at OFFSET] "
          "[--errno ERR] [--fail-open ERR] [-- FUSE-OPTIONS...]\n");
  exit(2);
}

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') Usage();
  const char* mountDir = argv[1];
  const char* contentPath = NULL;
  int i = 2;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    if (strcmp(arg, "--file") == 0)
      fs.name = strdup(value);
    else if (strcmp(arg, "--content") == 0)
      contentPath = value;
    else if (strcmp(arg, "--fail-read-at") == 0)
      fs.failReadAt = atoll(value);
    else if (strcmp(arg, "--errno") == 0)
      fs.readErrno = ParseErrno(value);
    else if (strcmp(arg, "--fail-open") == 0)
      fs.openErrno = ParseErrno(value);
    else
      Usage();
  }
  if (fs.name == NULL || contentPath == NULL || strchr(fs.name, '/') != NULL) Usage();
  fs.content = ReadWholeFile(contentPath, &fs.size);

  // faultfs MOUNTDIR -f -s -o fsname=faultfs [extra options]
  char** fuseArgv = calloc((size_t)(argc - i) + 7, sizeof(char*));
  int fuseArgc = 0;
  fuseArgv[fuseArgc++] = argv[0];
  fuseArgv[fuseArgc++] = (char*)mountDir;
  fuseArgv[fuseArgc++] = "-f";
  fuseArgv[fuseArgc++] = "-s";
  fuseArgv[fuseArgc++] = "-o";
  fuseArgv[fuseArgc++] = "fsname=faultfs,subtype=faultfs";
  for (; i < argc; ++i) fuseArgv[fuseArgc++] = argv[i];
  int status = fuse_main(fuseArgc, fuseArgv, &kOperations, NULL);
  free(fuseArgv);
  free(fs.content);
  free(fs.name);
  return status;
}
