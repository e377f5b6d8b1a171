#include "rtl/LineSpill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "rtl/Exception.h"

namespace rtl {

namespace {

// Copied out and unmapped in parts of this size, so no more than one part is held twice.
constexpr size_t kMovePart = size_t{4} << 20;

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

size_t RoundUpToPage(size_t n) {
  return (n + PageSize() - 1) & ~(PageSize() - 1);
}

}  // namespace

void LineSpill::Release() {
  if (base_ != nullptr) munmap(base_, capacity_);
  base_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void LineSpill::Append(const void* bytes, size_t count) {
  if (count > capacity_ - size_) {
    // Grows by half: the pages move, not the bytes, so the factor costs only address space.
    const size_t limit = PTRDIFF_MAX / 2;
    if (count > limit || size_ > limit - count) throw EOutOfMemory();
    size_t wanted = std::max({size_ + count, capacity_ + capacity_ / 2, kSpillFrom});
    wanted = RoundUpToPage(std::min(wanted, limit));
    void* grown = base_ == nullptr ? mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : mremap(base_, capacity_, wanted, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) throw EOutOfMemory();
    base_ = static_cast<char*>(grown);
    capacity_ = wanted;
  }
  memcpy(base_ + size_, bytes, count);
  size_ += count;
}

void LineSpill::MoveTo(std::string& line) {
  if (base_ == nullptr) return;
  try {
    if (size_ > line.max_size() - line.size()) throw EOutOfMemory();
    line.reserve(line.size() + size_);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const std::length_error&) {
    throw EOutOfMemory();
  }
  // The reserve above makes every append fit: none of them allocates. The parts are page
  // multiples, so each one copied leaves a page-aligned head to unmap.
  for (;;) {
    const size_t part = std::min(kMovePart, size_);
    line.append(base_, part);
    if (part == size_) break;
    munmap(base_, part);
    base_ += part;
    capacity_ -= part;
    size_ -= part;
  }
  Release();
}

}  // namespace rtl
