// The text file's byte rules, steps and I/O check, on real files in a temporary folder, with the
// system-call table wrapped to count the reads and to inject failures.

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "TestSupport.h"
#include "rtl/DriveMapping.h"

namespace {

using rtltest::Load;
using rtltest::LoadResult;
using rtltest::Snapshot;
using rtltest::SysCallsGuard;
using rtltest::TempDir;
using rtltest::WriteBytes;

// Small files with line ends, 0x1A and block edges in chosen places are read, and the lines, the
// codes and often the read() calls are compared with expected ones. To count calls or make them
// fail, a test replaces an entry of the shared system-call table; a SysCallsGuard declared before
// that puts the table back at the end of the test. The pending I/O result also outlives a test, so
// tests that provoke a code through the single steps set it to zero again. The last tests cover
// drive paths, the string list and Copy.
const std::string CR = "\r";
const std::string LF = "\n";
const std::string CRLF = "\r\n";
const std::string EOT = "\x1a";
// Built by count, because a string made from the literal "\0" would stop at the NUL and be empty.
const std::string NUL(1, '\0');

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// The reads the reader makes: the size asked for and the size got, one entry per read() call.
struct ReadLog {
  std::vector<size_t> asked;
  std::vector<ssize_t> got;
};

void RecordReads(ReadLog& log) {
  // Taken from the real table and not from Sys(), so a second recording does not call through the
  // first one, whose log may be gone by then, as in FetchSizesAtBlockEdges.
  auto real = rtl::RealSysCalls().Read;
  rtl::Sys().Read = [&log, real](int fd, void* buffer, size_t count) {
    ssize_t n = real(fd, buffer, count);
    log.asked.push_back(count);
    log.got.push_back(n);
    return n;
  };
}

// Reads until the first 0x1A, or to the physical end plus the one read that finds it.
size_t ExpectedReads(const std::string& bytes) {
  size_t eot = bytes.find('\x1a');
  // A 0x1A at offset 128 is the first byte of the second block, so 128 / 128 + 1 = 2 reads reach
  // it.
  if (eot != std::string::npos) return eot / 128 + 1;
  // The division rounds up: 133 bytes need 2 blocks, and one more read returns 0, which makes 3.
  // An empty file takes just that one read.
  return (bytes.size() + 127) / 128 + 1;
}

struct LineCase {
  const char* name;
  std::string bytes;
  // At most 24 lines, since Load stores no more and the test compares this list with both the
  // stored lines and the count.
  std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << c.name;
}

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, LoopReadsTheseLines) {
  const LineCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "KVERT.TXT";
  WriteBytes(path, c.bytes);
  Snapshot before = Snapshot::Of(path);
  // Must come before RecordReads, so that it saves the table while Read is still the real call.
  SysCallsGuard guard;
  ReadLog log;
  RecordReads(log);

  LoadResult result = Load(path);

  EXPECT_EQ(result.errorCode, 0) << result.message;
  EXPECT_EQ(result.lines, c.lines);
  EXPECT_EQ(result.linesRead, static_cast<int>(c.lines.size()));
  // One read() per fetch, each for one whole block, and only as far as the end of the text.
  EXPECT_EQ(log.asked.size(), ExpectedReads(c.bytes));
  // The reader asks for a full block even when fewer bytes are left in the file.
  for (size_t asked : log.asked) EXPECT_EQ(asked, 128u);
  EXPECT_TRUE(Snapshot::Of(path) == before);
}

// A CR ends a line and takes a directly following LF with it, an LF elsewhere is content, and 0x1A
// ends the text. So "a CR CR LF b" gives "a", an empty line and "b". The loop reads before it
// tests for the end, which is why an empty file yields one empty line.
INSTANTIATE_TEST_SUITE_P(
    TextFile, LineRules,
    ::testing::Values(
        LineCase{"EmptyFile", "", {""}}, LineCase{"NoLineEnd", "abc", {"abc"}},
        LineCase{"CrLfAtEndAddsNoLine", "abc" + CRLF, {"abc"}},
        LineCase{"LoneCrEndsALine", "abc" + CR, {"abc"}},
        LineCase{"LoneLfIsContent", "abc" + LF + "def" + CRLF, {"abc\ndef"}},
        LineCase{"CrThenCrLf", "a" + CR + CRLF + "b", {"a", "", "b"}},
        LineCase{"StartsWithEot", EOT + "abc" + CRLF + "def", {""}},
        LineCase{"EotInMidLine", "a" + EOT + "b" + CRLF + "c", {"a"}},
        LineCase{"SingleCrLf", CRLF, {""}},
        LineCase{"LongLineNoEnd", Repeat('q', 1000), {Repeat('q', 1000)}},
        LineCase{"LongLineWithEnd", Repeat('q', 1000) + CRLF, {Repeat('q', 1000)}},
        LineCase{"TwoCrLf", CRLF + CRLF, {"", ""}},
        LineCase{"LfOnlyLinesAreOne", "one" + LF + "two" + LF, {"one\ntwo\n"}},
        LineCase{"CrLfLf", "a" + CRLF + LF + "b", {"a", "\nb"}},
        LineCase{"LfCr", "a" + LF + CR + "b", {"a\n", "b"}},
        LineCase{"EotAfterLineEndAddsNoLine", "a" + CRLF + EOT + "b", {"a"}},
        LineCase{"BytesUnchanged", "a" + NUL + "b\xe9\xff" + CRLF, {"a" + NUL + "b\xe9\xff"}},
        LineCase{"CrLfAcrossBlocks", Repeat('x', 127) + CRLF + "next", {Repeat('x', 127), "next"}},
        LineCase{"ExactlyTwoBlocksEndingCrLf", Repeat('x', 254) + CRLF, {Repeat('x', 254)}},
        // More of our own: block edges, byte-order mark, odd line ends.
        LineCase{"CrEndsBlockNoLfAfter", Repeat('x', 127) + CR + "b", {Repeat('x', 127), "b"}},
        LineCase{"CrIsLastByteOfBlock", Repeat('x', 127) + CR, {Repeat('x', 127)}},
        LineCase{"EotFirstByteOfSecondBlock",
                 Repeat('x', 128) + EOT + Repeat('y', 300),
                 {Repeat('x', 128)}},
        LineCase{"LineOverThreeBlocks", Repeat('y', 300) + CRLF + "z", {Repeat('y', 300), "z"}},
        LineCase{"ByteOrderMarkIsContent",
                 "\xef\xbb\xbf"
                 "abc",
                 {"\xef\xbb\xbf"
                  "abc"}},
        LineCase{"LeadingLf", LF + "abc", {"\nabc"}}, LineCase{"LoneCrOnly", CR, {""}},
        LineCase{"TwoLoneCrs", CR + CR, {"", ""}},
        LineCase{"CrAfterCrLfAtEnd", "a" + CRLF + CR, {"a", ""}},
        LineCase{"EotBetweenCrAndLf", "a" + CR + EOT + LF + "b", {"a"}},
        LineCase{"EotRightAfterText", "a" + EOT, {"a"}}, LineCase{"CrLfThenEot", CRLF + EOT, {""}},
        LineCase{"ExactlyOneBlockNoEnd", Repeat('x', 128), {Repeat('x', 128)}},
        LineCase{"NulOnly", NUL, {NUL}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The two block-edge cases from the fetch side: which bytes each read returned.
TEST(TextFile, FetchSizesAtBlockEdges) {
  TempDir dir;
  SysCallsGuard guard;
  {
    ReadLog log;
    RecordReads(log);
    WriteBytes(dir / "a", Repeat('x', 127) + CRLF + "next");
    LoadResult r = Load(dir / "a");
    EXPECT_EQ(r.lines, (std::vector<std::string>{Repeat('x', 127), "next"}));
    // The CR is byte 128, the last of the first block. The second read brings the LF and "next", 5
    // bytes, so the skip step has to look across the edge to drop the LF.
    EXPECT_EQ(log.got, (std::vector<ssize_t>{128, 5, 0}));
  }
  {
    ReadLog log;
    RecordReads(log);
    WriteBytes(dir / "b", Repeat('x', 254) + CRLF);
    LoadResult r = Load(dir / "b");
    EXPECT_EQ(r.linesRead, 1);
    // The end-of-file test after the only line makes the read that finds the physical end.
    EXPECT_EQ(log.got, (std::vector<ssize_t>{128, 128, 0}));
  }
}

// The steps one by one: the end-of-file test looks without taking, the read step replaces its
// string, and at the end of the text nothing more is read.
TEST(TextFile, StepsLookAheadAndStayAtTheEnd) {
  TempDir dir;
  std::string path = dir / "f";
  WriteBytes(path, "abc" + CRLF + "def");
  SysCallsGuard guard;
  ReadLog log;
  RecordReads(log);

  rtl::TextFile f;
  rtl::AssignFile(f, path);
  rtl::Reset(f);
  ASSERT_EQ(rtl::InOutRes(), 0);
  EXPECT_TRUE(log.asked.empty()) << "opening fetches nothing";
  // Needs the first byte to decide, so it fetches the block but leaves the byte for the read step,
  // which still finds "abc" whole.
  EXPECT_FALSE(rtl::Eof(f));
  EXPECT_EQ(log.asked.size(), 1u);
  std::string line = "previous content";
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "abc");
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "") << "the read step stops at the CR and does not pass it";
  // Passes the CR LF that stopped the read step, so the next step starts at "def".
  rtl::SkipLine(f);
  rtl::SkipLine(f);  // passes over "def" up to the end of the text, not beyond
  EXPECT_TRUE(rtl::Eof(f));
  // Counted after the end has been found; the steps below must work from that knowledge without
  // another read().
  size_t readsAtEnd = log.asked.size();
  for (int i = 0; i < 3; ++i) {
    rtl::ReadLine(f, line);
    EXPECT_EQ(line, "");
    rtl::SkipLine(f);
    EXPECT_TRUE(rtl::Eof(f));
  }
  EXPECT_EQ(log.asked.size(), readsAtEnd);
  // Reading at the end of the text gives empty strings and is not an I/O error.
  EXPECT_EQ(rtl::InOutRes(), 0);
  rtl::CloseFile(f);
  EXPECT_EQ(rtl::InOutRes(), 0);
  EXPECT_FALSE(f.IsOpen());
}

TEST(TextFile, SkipStepWithoutReadStepPassesOneLine) {
  TempDir dir;
  WriteBytes(dir / "f", "abc" + LF + "x" + CRLF + "def" + CR + "ghi");
  rtl::TextFile f;
  rtl::AssignFile(f, dir / "f");
  rtl::Reset(f);
  std::string line;
  // Drops "abc LF x" together with its CR LF in one step, because the LF inside is content.
  rtl::SkipLine(f);
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "def");
  rtl::SkipLine(f);
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "ghi");
  rtl::CloseFile(f);
  EXPECT_EQ(rtl::InOutRes(), 0);
}

TEST(TextFile, BindCutsThePathAndClosesTheFile) {
  rtl::TextFile f;
  rtl::AssignFile(f, std::string(300, 'p'));
  // 300 characters are cut to the first 259 when the path is bound, before anything is opened.
  EXPECT_EQ(f.BoundPath(), std::string(259, 'p'));
  TempDir dir;
  WriteBytes(dir / "f", "x");
  rtl::AssignFile(f, dir / "f");
  rtl::Reset(f);
  ASSERT_TRUE(f.IsOpen());
  // Binding an open file to another path closes it first. The file "g" does not have to exist,
  // since binding opens nothing.
  rtl::AssignFile(f, dir / "g");
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(rtl::InOutRes(), 0);
}

TEST(TextFile, StepsOnAClosedFileFailWith103) {
  rtl::TextFile f;
  // The path was bound but not opened, so its absence plays no part: the steps report 103 and not
  // 2.
  rtl::AssignFile(f, "/nonexistent");
  std::string line;
  rtl::ReadLine(f, line);
  EXPECT_EQ(rtl::InOutRes(), 103);
  rtl::InOutRes() = 0;
  // The end-of-file test answers true on failure, so a loop waiting for the end stops even when
  // nobody checks the code.
  EXPECT_TRUE(rtl::Eof(f));
  EXPECT_EQ(rtl::InOutRes(), 103);
  rtl::InOutRes() = 0;
  rtl::CloseFile(f);
  EXPECT_EQ(rtl::InOutRes(), 103);
  rtl::InOutRes() = 0;
}

TEST(TextFile, InOutCheckRaisesWithTheMessageOfTheCode) {
  struct Row {
    int code;
    const char* message;
  };
  // Codes without a text of their own, negative ones included, fall back to "I/O error" and the
  // number.
  const Row rows[] = {{2, "File not found"},
                      {3, "Invalid filename"},
                      {4, "Too many open files"},
                      {5, "File access denied"},
                      {100, "Read beyond end of file"},
                      {101, "Disk full"},
                      {106, "Invalid numeric input"},
                      {30, "I/O error 30"},
                      {32, "I/O error 32"},
                      {33, "I/O error 33"},
                      {-1, "I/O error -1"}};
  for (const Row& row : rows) {
    rtl::InOutRes() = row.code;
    try {
      rtl::InOutCheck();
      ADD_FAILURE() << "no exception for " << row.code;
    } catch (const rtl::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, row.code);
      EXPECT_EQ(e.Message(), row.message);
      EXPECT_STREQ(e.ClassName(), "EInOutError");
    }
    EXPECT_EQ(rtl::InOutRes(), 0) << "the check resets the pending result";
    EXPECT_EQ(rtl::InOutErrorMessage(row.code), row.message);
  }
  // The last check left the result at 0, and with 0 pending nothing is raised.
  EXPECT_NO_THROW(rtl::InOutCheck());
}

TEST(TextFile, PendingResultBelongsToTheThread) {
  rtl::InOutRes() = 5;
  int seen = -1;
  std::thread other([&seen] {
    // A new thread starts with 0 whatever the main thread has pending, and the 2 it sets must not
    // replace the 5 there.
    seen = rtl::InOutRes();
    rtl::InOutRes() = 2;
  });
  // The join puts the write to seen before the read below, so a plain int is enough.
  other.join();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(rtl::InOutRes(), 5);
  rtl::InOutRes() = 0;
}

// Reads that fail on demand: the failing fetch sets the code and ends the step, the next step
// fetches again, and the loop keeps the lines read before.
struct ReadFault {
  const char* name;
  int failAtRead;  // 1-based read() call that fails
  int err;
  bool once;  // only that call fails; later ones succeed
  int expectedCode;
  // Lines completed before the failing one, which is not counted itself.
  int expectedLinesRead;
};

std::ostream& operator<<(std::ostream& out, const ReadFault& c) {
  return out << c.name;
}

class ReadFaults : public ::testing::TestWithParam<ReadFault> {};

TEST_P(ReadFaults, LoopStopsWithTheCodeAndKeepsEarlierLines) {
  const ReadFault& c = GetParam();
  TempDir dir;
  // 40-byte lines: block k (1-based) holds bytes up to 128k; line n ends at 40n.
  std::string text = rtltest::NumberedLines(40, 40);
  WriteBytes(dir / "f", text);
  SysCallsGuard guard;
  int calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    ++calls;
    // Without once, the failure lasts from that call on; with it, the next fetch of the same block
    // succeeds.
    if (calls == c.failAtRead || (!c.once && calls > c.failAtRead)) {
      errno = c.err;
      return -1;
    }
    return real(fd, buffer, count);
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, c.expectedCode);
  EXPECT_EQ(r.linesRead, c.expectedLinesRead);
  // The count may go beyond 24, but Load stores no line after the 24th.
  ASSERT_EQ(r.lines.size(), static_cast<size_t>(std::min(c.expectedLinesRead, 24)));
  for (size_t i = 0; i < r.lines.size(); ++i)
    EXPECT_EQ(r.lines[i], rtltest::NumberedLine(static_cast<int>(i) + 1, 40));
  if (c.expectedCode != 0) {
    // An exception from the check skips the loop's own close. Load notes the open state first and
    // closes the file afterwards.
    EXPECT_TRUE(r.leftOpen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, ReadFaults,
    ::testing::Values(
        // The first read fails: nothing is stored.
        ReadFault{"FirstReadEio", 1, EIO, false, 30, 0},
        // Read 4 fetches bytes 384..511; line 10 (360..399) needs it.
        ReadFault{"EioInLineTen", 4, EIO, false, 30, 9},
        // Read 8 (896..1023) is first needed by line 23 (880..919).
        ReadFault{"EioInLineTwentyThree", 8, EIO, false, 30, 22},
        // A transient failure: the skip step fetches the same block again and passes the rest.
        ReadFault{"TransientFailureStillRaises", 4, ENOMEM, true, 8, 9},
        ReadFault{"AgainIsALockedRange", 2, EAGAIN, false, 33, 3},
        ReadFault{"NetworkFailure", 2, ESTALE, false, 59, 3},
        ReadFault{"UnlistedErrno", 2, EOVERFLOW, false, 31, 3}),
    [](const ::testing::TestParamInfo<ReadFault>& info) { return std::string(info.param.name); });

TEST(TextFile, FailedFetchEndsTheStepAndTheNextStepFetchesAgain) {
  TempDir dir;
  WriteBytes(dir / "f", "abc" + CRLF + "def");
  SysCallsGuard guard;
  int calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    if (++calls == 1) {
      errno = EIO;
      return -1;
    }
    return real(fd, buffer, count);
  };
  rtl::TextFile f;
  rtl::AssignFile(f, dir / "f");
  rtl::Reset(f);
  // Filled beforehand to show that a failed read step empties the string and does not leave the
  // old text in it.
  std::string line = "stale";
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(rtl::InOutRes(), 30);
  rtl::ReadLine(f, line);
  EXPECT_EQ(line, "abc") << "the failed read did not move through the file";
  EXPECT_EQ(rtl::InOutRes(), 30) << "a later good fetch does not clear the result";
  rtl::InOutRes() = 0;
  rtl::CloseFile(f);
}

TEST(TextFile, FailureAtTheEndOfFileTestKeepsTheLine) {
  TempDir dir;
  WriteBytes(dir / "f", Repeat('x', 126) + CRLF + "second");  // line 1 fills block 1 exactly
  SysCallsGuard guard;
  int calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    if (++calls == 2) {
      errno = EIO;
      return -1;
    }
    return real(fd, buffer, count);
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, 30);
  EXPECT_EQ(r.linesRead, 1);
  EXPECT_EQ(r.lines, (std::vector<std::string>{Repeat('x', 126)}));
}

TEST(TextFile, InterruptedReadsAreRetriedAndShortReadsChangeNothing) {
  TempDir dir;
  std::string text = rtltest::NumberedLines(30, 37);
  WriteBytes(dir / "f", text);
  SysCallsGuard guard;
  int calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    ++calls;
    // Every third call is interrupted, and the others return between 1 and 7 bytes. A reader that
    // took a short read for the end, or EINTR for an error, would miss some of the 30 lines.
    if (calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return real(fd, buffer, std::min<size_t>(count, static_cast<size_t>(calls % 7 + 1)));
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_EQ(r.linesRead, 30);
  // The last line stored is number 24, although 30 were read.
  EXPECT_EQ(r.lines.back(), rtltest::NumberedLine(24, 37));
}

TEST(TextFile, BrokenPipeIsThePhysicalEnd) {
  TempDir dir;
  WriteBytes(dir / "f", rtltest::NumberedLines(10, 40));
  SysCallsGuard guard;
  int calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    // EPIPE counts as the end of the file and not as an error, so the loop finishes with code 0.
    if (++calls == 3) {
      errno = EPIPE;
      return -1;
    }
    return real(fd, buffer, count);
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, 0);
  // Two blocks (256 bytes) were read: six whole lines and 16 bytes of the seventh.
  ASSERT_EQ(r.linesRead, 7);
  // 256 bytes hold 6 * 40 = 240 bytes of whole lines, and the 16 left over become a last line
  // without a line end.
  EXPECT_EQ(r.lines[6], rtltest::NumberedLine(7, 40).substr(0, 16));
  // The end found by the third call is remembered; the end-of-file test after the seventh line
  // does not read again.
  EXPECT_EQ(calls, 3);
}

struct OpenFault {
  const char* name;
  int err;
  int expectedCode;
};

std::ostream& operator<<(std::ostream& out, const OpenFault& c) {
  return out << c.name;
}

class OpenFaults : public ::testing::TestWithParam<OpenFault> {};

// Open failures that a real file system gives only rarely; the common ones are made for real in
// TextFileFaultTest.cpp.
TEST_P(OpenFaults, FileOpenFailureBecomesTheCode) {
  const OpenFault& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "f", "x");
  SysCallsGuard guard;
  auto real = rtl::Sys().Openat;
  rtl::Sys().Openat = [&, real](int dirFd, const char* path, int flags) {
    // Aims the fault at the open of the file itself. Calls with O_PATH or for other names go
    // through, so the look-up of the path succeeds before the failure.
    if ((flags & O_PATH) == 0 && std::string(path) == "f") {
      errno = c.err;
      return -1;
    }
    return real(dirFd, path, flags);
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, c.expectedCode);
  EXPECT_EQ(r.linesRead, 0);
  EXPECT_FALSE(r.leftOpen);
}

// EWOULDBLOCK at the open means a sharing conflict (32), while the same error number from a read
// means a locked range (33); the code depends on the call that failed.
INSTANTIATE_TEST_SUITE_P(
    TextFile, OpenFaults,
    ::testing::Values(OpenFault{"Enfile", ENFILE, 4}, OpenFault{"Enomem", ENOMEM, 8},
                      OpenFault{"Etxtbsy", ETXTBSY, 32}, OpenFault{"LeaseHeld", EWOULDBLOCK, 32},
                      OpenFault{"Eio", EIO, 30}, OpenFault{"Enxio", ENXIO, 21},
                      OpenFault{"Other", EOVERFLOW, 31}),
    [](const ::testing::TestParamInfo<OpenFault>& info) { return std::string(info.param.name); });

TEST(TextFile, InterruptedOpenIsRetried) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  SysCallsGuard guard;
  int interrupted = 0;
  auto real = rtl::Sys().Openat;
  rtl::Sys().Openat = [&, real](int dirFd, const char* path, int flags) {
    // The first three calls are interrupted whatever name they ask for, so steps of the path
    // look-up must be repeated just like the open of the file.
    if (interrupted < 3) {
      ++interrupted;
      errno = EINTR;
      return -1;
    }
    return real(dirFd, path, flags);
  };
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"x"}));
}

TEST(TextFile, FailedCloseReportsTheCodeAndTheFileCountsAsClosed) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  SysCallsGuard guard;
  auto real = rtl::Sys().Close;
  int fileFd = -1;
  rtl::TextFile f;
  rtl::AssignFile(f, dir / "f");
  rtl::Reset(f);
  ASSERT_TRUE(f.IsOpen());
  // Replaced after the open, so closes made while opening are not affected.
  rtl::Sys().Close = [&, real](int fd) {
    fileFd = fd;
    // The descriptor is really closed and only the answer is faked, so the test leaks nothing.
    real(fd);
    errno = EIO;
    return -1;
  };
  rtl::CloseFile(f);
  // The file counts as closed despite the error. Closing again could hit a descriptor number that
  // has been reused since.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(rtl::InOutRes(), 30);
  rtl::InOutRes() = 0;
  // Moves off -1 only if the close went through the table.
  EXPECT_GE(fileFd, 0);
}

TEST(DriveMapping, DrivePathsMapUnderTheDriveRoot) {
  unsetenv("PAGEROL_DRIVE_C");
  EXPECT_EQ(rtl::DriveRoot(), "/");
  EXPECT_EQ(rtl::MapDrivePath("C:\\QEX\\KVERT.TXT"), "/QEX/KVERT.TXT");
  setenv("PAGEROL_DRIVE_C", "", 1);
  EXPECT_EQ(rtl::MapDrivePath("C:\\QEX\\KVERT.TXT"), "/QEX/KVERT.TXT");
  setenv("PAGEROL_DRIVE_C", "/srv/drive-c/", 1);
  // The slash at the end of the root is not doubled when the path is joined to it.
  EXPECT_EQ(rtl::MapDrivePath("C:\\QEX\\KVERT.TXT"), "/srv/drive-c/QEX/KVERT.TXT");
  // A small drive letter works too, doubled separators become one, and the case of the names is
  // left for the look-up to settle.
  EXPECT_EQ(rtl::MapDrivePath("c:\\qex\\\\kvert.txt"), "/srv/drive-c/qex/kvert.txt");
  // A path without a separator after the drive also starts at the drive root, since there is no
  // current folder per drive, and a "." part is dropped.
  EXPECT_EQ(rtl::MapDrivePath("C:QEX\\.\\KVERT.TXT"), "/srv/drive-c/QEX/KVERT.TXT");
  EXPECT_EQ(rtl::MapDrivePath("D:\\QEX\\KVERT.TXT"), "");
  // Without a drive letter the root is not put in front; only the backslashes change.
  EXPECT_EQ(rtl::MapDrivePath("/tmp/x\\y"), "/tmp/x/y");
  unsetenv("PAGEROL_DRIVE_C");
}

TEST(StringList, AddKeepsOrderDuplicatesAndEmptyStrings) {
  rtl::TStringList list;
  // Add returns the index of the new string, counted from 0.
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add(""), 1);
  EXPECT_EQ(list.Add("b"), 2);
  EXPECT_EQ(list.Add("a"), 3);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(0), "b");
  EXPECT_EQ(list.Strings(1), "");
  EXPECT_EQ(list.Strings(2), "b");
  EXPECT_EQ(list.Strings(3), "a");
  // With four strings the last index is 3, so 4 is the first one refused.
  EXPECT_THROW(list.Strings(4), rtl::EStringListError);
  EXPECT_THROW(list.Strings(-1), rtl::EStringListError);
}

TEST(StringList, CopyClampsToTheString) {
  std::string s = "abcdef";
  EXPECT_EQ(rtl::Copy(s, 1, 80), "abcdef");
  // Positions count from 1, so position 2 is "b" and three characters give "bcd".
  EXPECT_EQ(rtl::Copy(s, 2, 3), "bcd");
  // A start below 1 is moved to 1 without shortening the count, so two characters still come back.
  EXPECT_EQ(rtl::Copy(s, 0, 2), "ab");
  // Position 7 is just past the six characters; the result is empty and nothing is thrown.
  EXPECT_EQ(rtl::Copy(s, 7, 1), "");
  EXPECT_EQ(rtl::Copy(s, 1, 0), "");
  // The string has 102 bytes, with a NUL and an LF after the 100 letters; the cut at 80 falls
  // before both.
  EXPECT_EQ(rtl::Copy(std::string(100, 'z') + std::string("\0\n", 2), 1, 80), std::string(80, 'z'));
}

}  // namespace
