// The text file against real faults: missing files and folders, folders and devices at the
// path, refused permissions, locks held by another process, case-insensitive look-up under the
// drive root, too many open files and a line too long for memory. Every file read is left
// byte for byte and in its modification time unchanged.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TestSupport.h"

namespace {

using rtltest::Load;
using rtltest::LoadResult;
using rtltest::RunInChild;
using rtltest::Snapshot;
using rtltest::TempDir;
using rtltest::WriteBytes;

// Real faults are set up on files in a fresh folder, then the loading loop or its single steps run
// against them, and the I/O code, the lines kept and the open state are compared with what is
// expected. Locks come from LockHolder, whose forked child keeps one until the holder is
// destroyed. Changes of user and of process limits happen inside RunInChild, because they would
// spoil the test process; the child reports through its exit code, where numbers in the nineties
// mark a failed setup or a wrong outcome. Tests that compare snapshots take the first one after
// the file is written and before the read.
constexpr int kLineLength = 70;  // bytes per line with its CR LF

// The flock kinds cover the whole file, the others a byte range. A process's own fcntl locks do
// not conflict with each other, which is why the holder has to be another process.
enum class LockKind { FlockExclusive, FlockShared, PosixWrite, OfdWrite, PosixRead };

// Another process that holds a lock on a file until the holder is destroyed.
class LockHolder {
 public:
  // The child takes the lock and answers with one byte on the ready pipe, so Holding() is settled
  // when the constructor returns. A length of 0 reaches to the end of the file, however long it
  // grows.
  LockHolder(const std::string& path, LockKind kind, off_t start = 0, off_t length = 0) {
    int ready[2];
    int stop[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child must drop its copy of the stop pipe's write end, or its read below would not see
      // the end of the pipe when the parent closes its own.
      close(ready[0]);
      close(stop[1]);
      alarm(120);  // never outlive a broken test run
      bool writes = kind == LockKind::PosixWrite || kind == LockKind::OfdWrite;
      // An fcntl write lock needs a descriptor open for writing; flock takes either mode.
      int fd = open(path.c_str(), writes ? O_RDWR : O_RDONLY);
      int rc = -1;
      // Zeroed because F_OFD_SETLK requires l_pid to be 0.
      struct flock lock {};
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = length;
      switch (kind) {
        case LockKind::FlockExclusive:
          // LOCK_NB, like F_SETLK below, fails at once when the lock is taken, so the parent hears
          // '0' instead of waiting for its time limit.
          rc = flock(fd, LOCK_EX | LOCK_NB);
          break;
        case LockKind::FlockShared:
          rc = flock(fd, LOCK_SH | LOCK_NB);
          break;
        case LockKind::PosixWrite:
          lock.l_type = F_WRLCK;
          rc = fcntl(fd, F_SETLK, &lock);
          break;
        case LockKind::OfdWrite:
          lock.l_type = F_WRLCK;
          rc = fcntl(fd, F_OFD_SETLK, &lock);
          break;
        case LockKind::PosixRead:
          lock.l_type = F_RDLCK;
          rc = fcntl(fd, F_SETLK, &lock);
          break;
      }
      char answer = fd >= 0 && rc == 0 ? '1' : '0';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char byte;
      // No byte is sent on this pipe. The read blocks until the parent closes its end or dies,
      // returns 0 then, and is repeated only after a signal.
      while (read(stop[0], &byte, 1) < 0 && errno == EINTR) {
      }
      // Ending the process releases the lock. _exit leaves out the destructors and output buffers
      // copied from the test process, which would otherwise run or be written twice.
      _exit(0);
    }
    // With the parent's write end closed, a child that dies without an answer shows up as the end
    // of the pipe, not as a ten-second wait.
    close(ready[1]);
    close(stop[0]);
    stopFd_ = stop[1];
    pollfd p{ready[0], POLLIN, 0};
    char answer = '0';
    // A timeout, an empty read or the answer '0' leaves Holding() false.
    if (poll(&p, 1, 10000) == 1 && read(ready[0], &answer, 1) == 1) holding_ = answer == '1';
    close(ready[0]);
  }
  // Closing the stop pipe tells the child to exit. It gets 500 waits of 10 ms, about five seconds,
  // before it is killed. Reaping it here means the lock is gone when the destructor returns, so
  // the file can be examined straight afterwards.
  ~LockHolder() {
    if (stopFd_ >= 0) close(stopFd_);
    if (pid_ <= 0) return;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }

 private:
  // Stays -1 when the pipes or the fork failed, and the destructor then has no child to wait for.
  pid_t pid_ = -1;
  int stopFd_ = -1;
  bool holding_ = false;
};

// --- Open failures from the file system itself ---

struct OpenCase {
  const char* name;
  // Called inside the test, because the temporary folder does not exist yet when the parameters
  // are built. It also creates whatever the case needs at the path.
  std::function<std::string(const TempDir&)> makePath;
  int expectedCode;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name and not
// raw bytes.
std::ostream& operator<<(std::ostream& out, const OpenCase& c) {
  return out << c.name;
}

class OpenErrors : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenErrors, GiveTheOriginalCode) {
  const OpenCase& c = GetParam();
  TempDir dir;
  std::string path = c.makePath(dir);
  LoadResult r = Load(path);
  EXPECT_EQ(r.errorCode, c.expectedCode) << r.message;
  EXPECT_EQ(r.message, rtl::InOutErrorMessage(c.expectedCode));
  EXPECT_EQ(r.linesRead, 0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_FALSE(r.leftOpen);
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, OpenErrors,
    ::testing::Values(
        OpenCase{"MissingFile", [](const TempDir& d) { return d / "KVERT.TXT"; }, 2},
        OpenCase{"MissingFolder", [](const TempDir& d) { return d / "QEX/KVERT.TXT"; }, 3},
        OpenCase{"FolderAtThePath",
                 [](const TempDir& d) {
                   mkdir((d / "KVERT.TXT").c_str(), 0755);
                   return d / "KVERT.TXT";
                 },
                 5},
        OpenCase{"FifoAtThePath",
                 [](const TempDir& d) {
                   // A plain blocking open for reading waits until a FIFO has a writer, so this
                   // case also shows that the open returns.
                   mkfifo((d / "KVERT.TXT").c_str(), 0644);
                   return d / "KVERT.TXT";
                 },
                 5},
        OpenCase{"DeviceAtThePath", [](const TempDir&) { return std::string("/dev/null"); }, 5},
        OpenCase{"FileWhereAFolderShouldBe",
                 [](const TempDir& d) {
                   WriteBytes(d / "QEX", "x");
                   return d / "QEX/KVERT.TXT";
                 },
                 3},
        OpenCase{"SymlinkLoop",
                 [](const TempDir& d) {
                   // Each link points at the other, so resolving either one ends in ELOOP. That
                   // counts as a bad path (3), not as a missing file (2).
                   symlink((d / "b").c_str(), (d / "a").c_str());
                   symlink((d / "a").c_str(), (d / "b").c_str());
                   return d / "a";
                 },
                 3},
        // Short enough to survive the cut to 259 characters, too long for one name.
        OpenCase{"NameTooLong", [](const TempDir&) { return "/" + std::string(256, 'n'); }, 3},
        OpenCase{"TrailingSeparator",
                 [](const TempDir& d) {
                   // The file itself exists; the separator after its name asks for a folder there,
                   // hence 3 and not 0.
                   WriteBytes(d / "KVERT.TXT", "x");
                   return d / "KVERT.TXT\\";
                 },
                 3},
        OpenCase{"UnmappedDrive", [](const TempDir&) { return std::string("D:\\QEX\\KVERT.TXT"); },
                 3}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// --- Permissions, as an unprivileged user ---

TEST(TextFile, RefusedPermissionsAsAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
  TempDir dir;
  // mkdtemp creates the folder with mode 0700, which would refuse the other user before the cases
  // below are reached.
  chmod(dir.Path().c_str(), 0755);
  WriteBytes(dir / "private.txt", "secret\r\n");
  chmod((dir / "private.txt").c_str(), 0600);
  mkdir((dir / "closed").c_str(), 0700);
  WriteBytes(dir / "closed/KVERT.TXT", "x");
  // This folder is open to everyone, so the refusal expected for the file in it comes from
  // "closed" above it.
  mkdir((dir / "closed/QEX").c_str(), 0755);
  WriteBytes(dir / "closed/QEX/KVERT.TXT", "x");
  WriteBytes(dir / "public.txt", "open\r\n");
  chmod((dir / "public.txt").c_str(), 0644);
  Snapshot before = Snapshot::Of(dir / "private.txt");

  auto asNobody = [&](const std::string& path) {
    return RunInChild([&] {
      // The groups go first and the user last, since a process that has given up user 0 may no
      // longer change its groups. Exit code 99 marks a failed switch.
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
          setresuid(65534, 65534, 65534) != 0)
        return 99;
      LoadResult r = Load(path);
      return r.errorCode;
    });
  };
  EXPECT_EQ(asNobody(dir / "private.txt"), 5) << "a file the user may not read";
  EXPECT_EQ(asNobody(dir / "closed/KVERT.TXT"), 5) << "a folder the user may not search";
  EXPECT_EQ(asNobody(dir / "closed/QEX/KVERT.TXT"), 5) << "such a folder further up the path";
  // The folder cannot be searched, so a look-up that ignores case cannot tell whether the name
  // exists; the answer must remain 5 and not turn into 2 or 3.
  EXPECT_EQ(asNobody(dir / "closed/qex/kvert.txt"), 5) << "the same, looked up regardless of case";
  EXPECT_EQ(asNobody(dir / "public.txt"), 0) << "the same user reads a readable file";
  EXPECT_TRUE(Snapshot::Of(dir / "private.txt") == before);
}

// --- Locks held by another process ---

struct LockCase {
  const char* name;
  LockKind kind;
  off_t start;
  // 0 locks up to the end of the file, and a negative value is replaced by the size of the test
  // file.
  off_t length;
  int expectedCode;
};

std::ostream& operator<<(std::ostream& out, const LockCase& c) {
  return out << c.name;
}

class Locks : public ::testing::TestWithParam<LockCase> {};

// The line whose read step first fetches the block holding byte offset.
int LineThatFetches(off_t offset) {
  off_t blockStart = offset / 128 * 128;
  off_t lineStart = blockStart / kLineLength * kLineLength;
  // The block must start inside the line's text, not at its first byte (the end-of-file test
  // before it would fetch) nor within its CR LF (the skip step would).
  EXPECT_GT(blockStart, lineStart);
  EXPECT_LT(blockStart, lineStart + kLineLength - 2);
  return static_cast<int>(blockStart / kLineLength) + 1;
}

TEST_P(Locks, AnotherProgramsLock) {
  const LockCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "KVERT.TXT";
  std::string text = rtltest::NumberedLines(40, kLineLength);
  WriteBytes(path, text);
  // For -1 this is 40 * 70 = 2800, a lock on exactly the bytes of the file. It must be refused at
  // the open like a lock to the end, not at the first read.
  off_t length = c.length < 0 ? static_cast<off_t>(text.size()) : c.length;
  Snapshot before = Snapshot::Of(path);
  LoadResult r;
  {
    LockHolder holder(path, c.kind, c.start, length);
    // Without this check a lock that was not taken would look like a reader that ignores locks.
    ASSERT_TRUE(holder.Holding());
    r = Load(path);
  }
  EXPECT_EQ(r.errorCode, c.expectedCode) << r.message;
  switch (c.expectedCode) {
    case 0:
      EXPECT_EQ(r.linesRead, 40);
      // Load counts all 40 lines but stores a line only while the count is below 25.
      EXPECT_EQ(r.lines.size(), 24u);
      break;
    case 32:
      EXPECT_EQ(r.message, "I/O error 32");
      EXPECT_EQ(r.linesRead, 0);
      EXPECT_FALSE(r.leftOpen) << "a refused open holds no handle";
      break;
    case 33: {
      EXPECT_EQ(r.message, "I/O error 33");
      int failing = LineThatFetches(c.start);
      EXPECT_EQ(r.linesRead, failing - 1);
      ASSERT_EQ(r.lines.size(), static_cast<size_t>(failing - 1));
      for (int i = 0; i < failing - 1; ++i)
        EXPECT_EQ(r.lines[static_cast<size_t>(i)], rtltest::NumberedLine(i + 1, kLineLength));
      EXPECT_TRUE(r.leftOpen);
      break;
    }
  }
  EXPECT_TRUE(Snapshot::Of(path) == before);
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, Locks,
    ::testing::Values(
        LockCase{"FlockExclusiveIsSharingViolation", LockKind::FlockExclusive, 0, 0, 32},
        LockCase{"PosixWriteLockToEndIsSharingViolation", LockKind::PosixWrite, 0, 0, 32},
        LockCase{"OfdWriteLockToEndIsSharingViolation", LockKind::OfdWrite, 0, 0, 32},
        LockCase{"WriteLockOverTheSizeIsSharingViolation", LockKind::PosixWrite, 0, -1, 32},
        // Bytes 1000..1100 lie in block 896..1023, first needed by line 13.
        LockCase{"PartialWriteLockIsLockViolation", LockKind::PosixWrite, 1000, 101, 33},
        LockCase{"PartialOfdWriteLockIsLockViolation", LockKind::OfdWrite, 1000, 101, 33},
        LockCase{"ReadersShareTheFlock", LockKind::FlockShared, 0, 0, 0},
        LockCase{"ReadersShareTheRange", LockKind::PosixRead, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST(TextFile, WriteLockOnTheStartFailsTheFirstFetchAfterAGoodOpen) {
  TempDir dir;
  std::string path = dir / "KVERT.TXT";
  WriteBytes(path, rtltest::NumberedLines(40, kLineLength));
  // Bytes 0..99 are only part of the file, so the open succeeds, and they lie in the first
  // 128-byte block, so the first fetch meets the lock.
  LockHolder holder(path, LockKind::PosixWrite, 0, 100);
  ASSERT_TRUE(holder.Holding());
  rtl::TextFile f;
  rtl::AssignFile(f, path);
  rtl::Reset(f);
  EXPECT_EQ(rtl::InOutRes(), 0);
  ASSERT_TRUE(f.IsOpen());
  std::string line = "x";
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(rtl::InOutRes(), 33);
  // Cleared by hand, so that the 33 seen after the end-of-file test must come from that test's own
  // fetch.
  rtl::InOutRes() = 0;
  EXPECT_TRUE(rtl::Eof(f)) << "the locked block is tried again, and fails again";
  EXPECT_EQ(rtl::InOutRes(), 33);
  rtl::InOutRes() = 0;
  rtl::CloseFile(f);
}

// Whether another process can take an exclusive flock and an fcntl write lock on the file now.
int ProbeWriters(const std::string& path) {
  // The result adds 1 for the flock and 2 for the fcntl lock on the whole file: 3 means both were
  // granted, 0 neither, 99 that the open failed. The child's exit releases whatever it got.
  return RunInChild([&] {
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return 99;
    int result = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) result |= 1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0) result |= 2;
    return result;
  });
}

TEST(TextFile, OpenFileKeepsCooperatingWritersOut) {
  TempDir dir;
  std::string path = dir / "KVERT.TXT";
  WriteBytes(path, "a\r\nb\r\n");
  // Shows that the probe gets both locks while nobody reads, so the 0 below is due to the open
  // file.
  ASSERT_EQ(ProbeWriters(path), 3);
  rtl::TextFile f;
  rtl::AssignFile(f, path);
  rtl::Reset(f);
  ASSERT_EQ(rtl::InOutRes(), 0);
  EXPECT_EQ(ProbeWriters(path), 0);
  // Another reader is still let in.
  LoadResult other = Load(path);
  EXPECT_EQ(other.errorCode, 0);
  EXPECT_EQ(other.linesRead, 2);
  rtl::CloseFile(f);
  EXPECT_EQ(ProbeWriters(path), 3);
}

// --- The drive root and case-insensitive names ---

class DriveC : public ::testing::Test {
 protected:
  // The variable belongs to the whole process, so TearDown removes it again for the tests that
  // expect it unset.
  void SetUp() override { setenv("PAGEROL_DRIVE_C", dir_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("PAGEROL_DRIVE_C"); }
  TempDir dir_;
};

TEST_F(DriveC, FindsTheFileRegardlessOfCase) {
  mkdir((dir_ / "qex").c_str(), 0755);
  WriteBytes(dir_ / "qex/kvert.txt", "lower\r\n");
  Snapshot before = Snapshot::Of(dir_ / "qex/kvert.txt");
  LoadResult r = Load("C:\\QEX\\KVERT.TXT");
  EXPECT_EQ(r.errorCode, 0) << r.message;
  EXPECT_EQ(r.lines, (std::vector<std::string>{"lower"}));
  EXPECT_TRUE(Snapshot::Of(dir_ / "qex/kvert.txt") == before);
}

TEST_F(DriveC, TheExactNameComesFirst) {
  mkdir((dir_ / "QEX").c_str(), 0755);
  mkdir((dir_ / "qex").c_str(), 0755);
  WriteBytes(dir_ / "QEX/KVERT.TXT", "exact\r\n");
  WriteBytes(dir_ / "QEX/kvert.txt", "file case\r\n");
  WriteBytes(dir_ / "qex/KVERT.TXT", "folder case\r\n");
  EXPECT_EQ(Load("C:\\QEX\\KVERT.TXT").lines, (std::vector<std::string>{"exact"}));
  // The exact folder "qex" wins over "QEX", although both hold a KVERT.TXT.
  EXPECT_EQ(Load("C:\\qex\\KVERT.TXT").lines, (std::vector<std::string>{"folder case"}));
  EXPECT_EQ(Load("C:\\QEX\\kvert.txt").lines, (std::vector<std::string>{"file case"}));
  // No exact match: the first bytewise of those that match regardless of case.
  EXPECT_EQ(Load("C:\\Qex\\Kvert.Txt").lines, (std::vector<std::string>{"exact"}));
}

TEST_F(DriveC, MissingUnderTheDriveRoot) {
  EXPECT_EQ(Load("C:\\QEX\\KVERT.TXT").errorCode, 3);
  mkdir((dir_ / "Qex").c_str(), 0755);
  // The folder is now found as "Qex", so only the file is missing and the code changes from 3 to
  // 2.
  EXPECT_EQ(Load("C:\\QEX\\KVERT.TXT").errorCode, 2);
  setenv("PAGEROL_DRIVE_C", (dir_ / "absent").c_str(), 1);
  EXPECT_EQ(Load("C:\\QEX\\KVERT.TXT").errorCode, 3);
}

TEST(TextFile, DriveCIsTheRootWhenUnset) {
  unsetenv("PAGEROL_DRIVE_C");
  TempDir dir;
  WriteBytes(dir / "KVERT.TXT", "from the root\r\n");
  // The folder's real path behind "C:", with backslashes, gives for example C:\tmp\name\KVERT.TXT,
  // which leads back to the file only if C: stands for "/".
  std::string windowsPath = "C:" + dir.Path() + "/KVERT.TXT";
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  LoadResult r = Load(windowsPath);
  EXPECT_EQ(r.errorCode, 0) << windowsPath;
  EXPECT_EQ(r.lines, (std::vector<std::string>{"from the root"}));
}

// --- Limits of the process ---

TEST(TextFile, TooManyOpenFiles) {
  TempDir dir;
  WriteBytes(dir / "KVERT.TXT", "x\r\n");
  int code = RunInChild([&] {
    // No descriptor left: the lowest free one is at the limit.
    int lowest = dup(0);
    if (lowest < 0) return 98;
    close(lowest);
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    const struct rlimit saved = limit;
    // Descriptors must be below the limit, and dup returned the lowest free one. If that was 5,
    // then 0 to 4 are taken and a limit of 5 leaves none. Only the soft limit drops, so it may be
    // raised again.
    limit.rlim_cur = static_cast<rlim_t>(lowest);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 99;
    rtl::TextFile f;
    rtl::AssignFile(f, dir / "KVERT.TXT");
    rtl::Reset(f);
    // The limit goes back before the check raises: UBSan's checks need a descriptor of their own.
    setrlimit(RLIMIT_NOFILE, &saved);
    try {
      rtl::InOutCheck();
    } catch (const rtl::EInOutError& e) {
      return f.IsOpen() || e.Message() != "Too many open files" ? 97 : e.ErrorCode;
    }
    return 0;
  });
  EXPECT_EQ(code, 4);
}

TEST(TextFile, OneHugeLineRunsOutOfMemory) {
#if defined(PAGEROL_SANITIZE_BUILD) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a lowered address-space limit";
#else
  TempDir dir;
  std::string path = dir / "KVERT.TXT";
  {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 8LL << 30), 0) << "8 GiB of zeros, no CR, stored sparse";
    close(fd);
  }
  // Snapshot leaves out the content of files of 64 MiB and more, so here it compares size and
  // modification time.
  Snapshot before = Snapshot::Of(path);
  int code = RunInChild(
      [&] {
        // Room for the program as it is, plus 256 MiB: far less than the line needs.
        long pages = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
          if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
          fclose(statm);
        }
        struct rlimit limit {};
        // The first field of statm is the program's total size in pages; times the page size it
        // gives the address space already in use.
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 99;
        rtl::TextFile f;
        rtl::AssignFile(f, path);
        rtl::Reset(f);
        if (rtl::InOutRes() != 0) return 98;
        std::string line;
        try {
          // Running out of memory leaves the step as an exception of its own, not as a pending I/O
          // result. Exit code 96 below means that the step returned normally.
          rtl::Readln(f, line);
        } catch (const rtl::EOutOfMemory& e) {
          return e.Message() == "Out of memory" ? 0 : 97;
        }
        return 96;
      },
      120);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Snapshot::Of(path) == before);
#endif
}

}  // namespace
