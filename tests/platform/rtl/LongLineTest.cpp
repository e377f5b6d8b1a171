// Lines longer than a string grows by itself: their bytes past the first MiB are kept aside and
// appended once at the line's end. The lines must come out whole and in order, also when a fetch
// fails inside one; and a long line added to the list is held once, not twice.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "TestSupport.h"

namespace {

using rtltest::Load;
using rtltest::LoadResult;
using rtltest::RunInChild;
using rtltest::SysCallsGuard;
using rtltest::TempDir;
using rtltest::WriteBytes;

constexpr size_t kMiB = size_t{1} << 20;

// n bytes of line content that differ by position, down to the page, so that a part copied to the
// wrong place or twice shows.
std::string Content(size_t n, size_t seed = 0) {
  std::string bytes(n, ' ');
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>('a' + (i * 7 + (i >> 12) + seed) % 26);
  return bytes;
}

// Compares without printing megabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; they first differ at byte " << at;
}

// A line of the file: its content (length bytes of Content, or the literal text) and its end.
struct FileLine {
  size_t length;
  const char* literal;
  const char* end;

  std::string Text(size_t seed) const {
    return literal != nullptr ? literal : Content(length, seed);
  }
};

struct LongLineCase {
  const char* name;
  std::vector<FileLine> lines;  // the bytes are made when the case runs, not when it is listed
};

std::ostream& operator<<(std::ostream& out, const LongLineCase& c) {
  return out << c.name;
}

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, ComeOutWholeAndInOrder) {
  const LongLineCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> expected;
  std::string file;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    expected.push_back(c.lines[i].Text(i));
    file += expected.back() + c.lines[i].end;
  }
  WriteBytes(dir / "f", file);
  LoadResult r = Load(dir / "f");
  EXPECT_EQ(r.errorCode, 0) << r.message;
  EXPECT_EQ(r.linesRead, static_cast<int>(expected.size()));
  ASSERT_EQ(r.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(SameBytes(r.lines[i], expected[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, LongLines,
    ::testing::Values(
        // Around the size up to which a line stays in its own string.
        LongLineCase{"JustUnderAMiB", {{kMiB - 1, nullptr, "\r\n"}, {0, "next", ""}}},
        LongLineCase{"ExactlyAMiB", {{kMiB, nullptr, "\r\n"}, {0, "next", ""}}},
        LongLineCase{"OneBytePastAMiB", {{kMiB + 1, nullptr, "\r"}, {0, "next", ""}}},
        // Appended in several parts, the last one short.
        LongLineCase{"SeveralParts", {{9 * kMiB + 77, nullptr, "\r\n"}, {0, "next", "\r\n"}}},
        // A 0x1A past the first MiB ends the text there.
        LongLineCase{"EndedByCtrlZ",
                     {{3 * kMiB + 5, nullptr,
                       "\x1a"
                       "never read\r\n"}}},
        LongLineCase{"EndedByThePhysicalEnd", {{2 * kMiB + 3, nullptr, ""}}},
        // A later line reuses the room the long one left, and then grows past it.
        LongLineCase{"LongShortLonger",
                     {{3 * kMiB, nullptr, "\r\n"},
                      {0, "s", "\r\n"},
                      {2 * kMiB, nullptr, "\r"},
                      {7 * kMiB + 1, nullptr, ""}}}),
    [](const ::testing::TestParamInfo<LongLineCase>& info) {
      return std::string(info.param.name);
    });

TEST(TextFile, FailedFetchInsideALongLineKeepsWhatWasRead) {
  TempDir dir;
  const std::string line = Content(3 * kMiB);
  WriteBytes(dir / "f", line + "\r\nnext\r\n");
  SysCallsGuard guard;
  // Fetch k brings bytes up to 128k: the one after 2 MiB fails, once.
  const long failing = static_cast<long>(2 * kMiB / 128) + 1;
  long calls = 0;
  auto real = rtl::Sys().Read;
  rtl::Sys().Read = [&, real](int fd, void* buffer, size_t count) -> ssize_t {
    if (++calls == failing) {
      errno = EIO;
      return -1;
    }
    return real(fd, buffer, count);
  };
  rtl::TextFile f;
  rtl::AssignFile(f, dir / "f");
  rtl::Reset(f);
  rtl::InOutCheck();
  rtl::AnsiString current;
  // The read step stops with the bytes before the failed fetch; the skip step fetches again and
  // passes the rest of the line.
  rtl::Readln(f, current);
  EXPECT_EQ(rtl::InOutRes(), 30);
  EXPECT_TRUE(SameBytes(current, line.substr(0, 2 * kMiB)));
  rtl::InOutRes() = 0;
  rtl::Readln(f, current);
  EXPECT_EQ(current, "next");
  EXPECT_EQ(rtl::InOutRes(), 0);
  rtl::CloseFile(f);
}

// Resident memory in KiB from /proc/self/status: "VmRSS" now, "VmHWM" its peak.
[[maybe_unused]] long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long value = -1;
  while (status >> name) {
    if (name == std::string(field) + ":") {
      status >> value;
      return value;
    }
  }
  return -1;
}

TEST(TextFile, OneLongLineIsHeldOnceInTheLineAndTheList) {
#if defined(PAGEROL_SANITIZE_BUILD) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow and quarantine change what is resident";
#else
  // Just past a power of two, where growth by doubling copies the most.
  constexpr size_t kLine = 65 * kMiB;
  TempDir dir;
  {
    // Written a MiB at a time: memory freed here would be resident in the child, and the line's
    // growth could reuse it unseen.
    std::ofstream out(dir / "f", std::ios::binary);
    const std::string part = Content(kMiB);
    for (size_t written = 0; written < kLine; written += kMiB) out << part;
    out << "\r\n";
    ASSERT_TRUE(out.good());
  }
  // In a child, whose peak starts from where the reset below puts it.
  int grewMiB = RunInChild([&] {
    malloc_trim(0);
    FILE* clear = fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr || fputs("5", clear) < 0 || fclose(clear) != 0) return 255;
    const long before = StatusKiB("VmRSS");
    rtl::TextFile f;
    rtl::AssignFile(f, dir / "f");
    rtl::Reset(f);
    rtl::TStringList lineList;
    rtl::AnsiString currentLine;
    rtl::Readln(f, currentLine);
    lineList.Add(currentLine);
    if (rtl::InOutRes() != 0 || currentLine.size() != kLine || lineList.Strings(0) != currentLine)
      return 254;
    // The exit code carries the growth in MiB.
    return static_cast<int>((StatusKiB("VmHWM") - before) / 1024);
  });
  ASSERT_LT(grewMiB, 250) << "the child failed before it measured";
  // Once is the line and some MiB; growth by copying, or a copy in the list, is twice the line.
  EXPECT_LE(static_cast<size_t>(grewMiB), kLine * 5 / 4 / kMiB);
#endif
}

}  // namespace
