// Seeded random files of the bytes that matter (a, CR, LF, 0x1A, NUL, 0xFF), with lengths around
// the 128-byte block edges, read by the real reader and loop and compared with a small model of
// the line rules written from them directly. Half the runs also cut each read short at random
// and interrupt some, which moves the block edges anywhere.

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "LineModel.h"
#include "TestSupport.h"

namespace {

using rtltest::Load;
using rtltest::LoadResult;
using rtltest::ModelLines;
using rtltest::SysCallsGuard;
using rtltest::TempDir;
using rtltest::WriteBytes;

std::string RandomFile(std::mt19937& rng) {
  static const char kAlphabet[] = {'a', '\r', '\n', '\x1a', '\0', '\xff'};
  static const size_t kLengths[] = {0,   1,   2,   3,   126, 127, 128, 129, 130,
                                    254, 255, 256, 257, 258, 383, 384, 385, 640};
  size_t length;
  if (rng() % 4 == 0)
    length = rng() % 1500;
  else
    length = kLengths[rng() % (sizeof kLengths / sizeof kLengths[0])];
  // Per file weights, so some files are mostly text, some mostly line ends, few 0x1A or many.
  std::vector<unsigned> weights(6);
  for (unsigned& w : weights) w = rng() % 10;
  weights[0] += 5;
  if (rng() % 2 == 0) weights[3] = 0;
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string bytes(length, 'a');
  for (char& b : bytes) b = kAlphabet[pick(rng)];
  return bytes;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    switch (b) {
      case '\r':
        out += "CR ";
        break;
      case '\n':
        out += "LF ";
        break;
      case 0x1a:
        out += "EOT ";
        break;
      case 0:
        out += "NUL ";
        break;
      case 0xff:
        out += "FF ";
        break;
      default:
        out += static_cast<char>(b);
        out += ' ';
    }
  }
  return out;
}

TEST(TextFileFuzz, ReaderAgreesWithTheModel) {
  const unsigned kSeeds[] = {1, 2, 3, 42, 20240601};
  const int kFilesPerSeed = 800;
  TempDir dir;
  SysCallsGuard guard;
  auto real = rtl::RealSysCalls().Read;
  int failures = 0;
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    for (int i = 0; i < kFilesPerSeed && failures < 5; ++i) {
      std::string bytes = RandomFile(rng);
      bool choppy = rng() % 2 == 0;
      unsigned readSeed = static_cast<unsigned>(rng());
      std::mt19937 readRng(readSeed);
      size_t reads = 0;
      rtl::Sys().Read = [&](int fd, void* buffer, size_t count) -> ssize_t {
        ++reads;
        EXPECT_EQ(count, 128u);
        if (!choppy) return real(fd, buffer, count);
        if (readRng() % 5 == 0) {
          errno = EINTR;
          return -1;
        }
        return real(fd, buffer, 1 + readRng() % count);
      };
      // A new file each time: truncating one in place makes ext4 flush it on every close.
      std::string path = dir / ("KVERT" + std::to_string(seed) + "-" + std::to_string(i));
      WriteBytes(path, bytes);
      LoadResult r = Load(path);
      unlink(path.c_str());
      std::vector<std::string> expected = ModelLines(bytes);
      std::vector<std::string> expectedStored(
          expected.begin(),
          expected.begin() + static_cast<long>(std::min<size_t>(expected.size(), 24)));
      bool ok = r.errorCode == 0 && r.linesRead == static_cast<int>(expected.size()) &&
                r.lines == expectedStored;
      if (ok && !choppy) {
        // Every block up to the end of the text, and the empty read when the end is physical.
        size_t eot = bytes.find('\x1a');
        size_t expectedReads =
            eot != std::string::npos ? eot / 128 + 1 : (bytes.size() + 127) / 128 + 1;
        ok = reads == expectedReads;
      }
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "seed " << seed << " file " << i << (choppy ? " (short reads)" : "")
                      << ": " << Printable(bytes) << "\n  model lines " << expected.size()
                      << ", read " << r.linesRead << ", code " << r.errorCode << ", reads "
                      << reads;
      }
    }
  }
}

}  // namespace
