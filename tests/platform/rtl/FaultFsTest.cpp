// The text file on faultfs, a FUSE file system that fails a read at a chosen byte or fails the
// open: real device errors through the kernel, with direct I/O so each 128-byte fetch reaches the
// file system as it is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"

namespace {

using rtltest::Load;
using rtltest::LoadResult;
using rtltest::TempDir;
using rtltest::WriteBytes;

// Bytes per line of the served file, two of them for the line end; OffsetInLine multiplies by it
// to find where a line starts.
constexpr int kLineLength = 70;

// faultfs mounted at a folder "QEX" of a temporary drive C:, serving KVERT.TXT; unmounted and
// stopped when destroyed, also when the test failed.
class FaultFs {
 public:
  // Mounted() stays false when faultfs exits early or has not mounted after about five seconds
  // (500 polls, 10 ms apart).
  FaultFs(const std::string& content, const std::vector<std::string>& options) {
    mountDir_ = dir_ / "QEX";
    mkdir(mountDir_.c_str(), 0755);
    // The content lies beside the mount point, not in it, because a mount hides whatever its
    // folder held.
    WriteBytes(dir_ / "content", content);
#ifdef FAULTFS_PATH
    std::vector<std::string> args = {FAULTFS_PATH, mountDir_,   "--file",
                                     "KVERT.TXT",  "--content", dir_ / "content"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      int log = open((dir_ / "faultfs.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      // execv wants mutable pointers ending in a null. They point into args, so args must not
      // change from here on.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, which would otherwise run or be written twice.
      _exit(127);
    }
    struct stat parent {};
    stat(dir_.Path().c_str(), &parent);
    for (int i = 0; i < 500 && !mounted_; ++i) {
      struct stat st {};
      // A mounted file system has its own device number, so the folder stops matching its parent
      // once the mount is up. stat opens no file, so this works with --fail-open too.
      if (stat(mountDir_.c_str(), &st) == 0 && st.st_dev != parent.st_dev)
        mounted_ = true;
      else if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        // waitpid has reaped the child and its number may be reused; -1 keeps the destructor from
        // signalling it.
        pid_ = -1;
        break;
      } else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#else
    (void)options;
#endif
  }

  // This body runs before dir_ is destroyed, so the mount is taken down ahead of the temporary
  // folder.
  ~FaultFs() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);  // faultfs unmounts on the way out
      bool ended = false;
      for (int i = 0; i < 300 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) {
        // After SIGKILL faultfs can no longer unmount itself, so the mount is detached first;
        // MNT_DETACH works even while it is busy.
        umount2(mountDir_.c_str(), MNT_DETACH);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    umount2(mountDir_.c_str(), MNT_DETACH);  // harmless when already gone
  }
  // A copy would stop the same process and unmount the same folder a second time.
  FaultFs(const FaultFs&) = delete;
  FaultFs& operator=(const FaultFs&) = delete;

  bool Mounted() const {
    return mounted_;
  }
  std::string Log() const {
    return rtltest::ReadBytes(dir_ / "faultfs.log");
  }
  const std::string& DriveC() const {
    return dir_.Path();
  }
  std::string FilePath() const {
    return mountDir_ + "/KVERT.TXT";
  }

 private:
  TempDir dir_;
  std::string mountDir_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself.
#define SKIP_WITHOUT_FUSE()                                                    \
  do {                                                                         \
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse"; \
    if (geteuid() != 0) GTEST_SKIP() << "mounting faultfs needs root";         \
  } while (0)

#define MOUNT_OR_SKIP(fs)                                                         \
  do {                                                                            \
    if (!(fs).Mounted()) GTEST_SKIP() << "faultfs did not mount: " << (fs).Log(); \
  } while (0)

// A byte of the first block that starts inside the text of line k, so that the read step of
// line k is the step that fetches it.
long long OffsetInLine(int k) {
  long long start = static_cast<long long>(k - 1) * kLineLength;
  long long block = (start / 128 + 1) * 128;
  EXPECT_LT(block, start + kLineLength - 2) << "no block starts inside line " << k;
  return block + 5;
}

struct ReadFailureCase {
  int line;
  int expectedStored;
};

std::ostream& operator<<(std::ostream& out, const ReadFailureCase& c) {
  return out << "line " << c.line;
}

class FaultFsReads : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(FaultFsReads, DeviceErrorWhileReadingALine) {
#ifndef FAULTFS_PATH
  GTEST_SKIP() << "built without libfuse3";
#endif
  SKIP_WITHOUT_FUSE();
  const ReadFailureCase& c = GetParam();
  FaultFs fs(rtltest::NumberedLines(40, kLineLength),
             {"--fail-read-at", std::to_string(OffsetInLine(c.line)), "--errno", "EIO"});
  MOUNT_OR_SKIP(fs);
  // Points drive C: at the temporary folder, so the DOS path below reaches the mounted file. It is
  // unset straight after the load to keep it out of later tests.
  setenv("PAGEROL_DRIVE_C", fs.DriveC().c_str(), 1);
  LoadResult r = Load("C:\\QEX\\KVERT.TXT");
  unsetenv("PAGEROL_DRIVE_C");
  EXPECT_EQ(r.errorCode, 30) << r.message;
  EXPECT_EQ(r.message, "I/O error 30");
  EXPECT_EQ(r.linesRead, c.line - 1);
  ASSERT_EQ(r.lines.size(), static_cast<size_t>(c.expectedStored));
  for (int i = 0; i < c.expectedStored; ++i)
    EXPECT_EQ(r.lines[static_cast<size_t>(i)], rtltest::NumberedLine(i + 1, kLineLength));
  // A failed read leaves the file open, while a failed open, tested below, does not.
  EXPECT_TRUE(r.leftOpen);
}

INSTANTIATE_TEST_SUITE_P(TextFile, FaultFsReads,
                         ::testing::Values(ReadFailureCase{10, 9}, ReadFailureCase{30, 24}),
                         [](const ::testing::TestParamInfo<ReadFailureCase>& info) {
                           return "Line" + std::to_string(info.param.line);
                         });

TEST(FaultFs, ReadsTheWholeFileWhenNothingFails) {
#ifndef FAULTFS_PATH
  GTEST_SKIP() << "built without libfuse3";
#endif
  SKIP_WITHOUT_FUSE();
  FaultFs fs(rtltest::NumberedLines(40, kLineLength), {});
  MOUNT_OR_SKIP(fs);
  LoadResult r = Load(fs.FilePath());
  EXPECT_EQ(r.errorCode, 0) << r.message;
  EXPECT_EQ(r.linesRead, 40);
  EXPECT_EQ(r.lines.size(), 24u);
}

struct OpenFailureCase {
  const char* err;
  int expectedCode;
};

std::ostream& operator<<(std::ostream& out, const OpenFailureCase& c) {
  return out << c.err;
}

class FaultFsOpens : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(FaultFsOpens, FailedOpenGivesTheCode) {
#ifndef FAULTFS_PATH
  GTEST_SKIP() << "built without libfuse3";
#endif
  SKIP_WITHOUT_FUSE();
  FaultFs fs("abc\r\n", {"--fail-open", GetParam().err});
  MOUNT_OR_SKIP(fs);
  LoadResult r = Load(fs.FilePath());
  EXPECT_EQ(r.errorCode, GetParam().expectedCode) << r.message;
  // EIO gives 30 for an open as for a read; no lines read and no open file tell the two apart.
  EXPECT_EQ(r.linesRead, 0);
  EXPECT_FALSE(r.leftOpen);
}

INSTANTIATE_TEST_SUITE_P(TextFile, FaultFsOpens,
                         ::testing::Values(OpenFailureCase{"EMFILE", 4},
                                           OpenFailureCase{"EACCES", 5},
                                           OpenFailureCase{"EIO", 30}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
                           return std::string(info.param.err);
                         });

}  // namespace
