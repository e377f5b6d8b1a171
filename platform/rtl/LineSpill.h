#pragma once
// Where a long line grows past its first MiB. A string that grows by copying holds its old and
// new buffers at once, about twice the line; here the bytes go to an anonymous mapping that
// grows in place or moves its pages (mremap), never its bytes. At the end of the line they are
// appended once to the line's string, reserved at its full size, and each part is unmapped as
// soon as it is copied, so a line of N bytes needs about N bytes and a few MiB more.

#include <cstddef>
#include <string>

namespace rtl {

class LineSpill {
 public:
  // A line stays in its string up to this size; beyond it, its bytes spill here.
  static constexpr size_t kSpillFrom = size_t{1} << 20;

  LineSpill() = default;
  LineSpill(const LineSpill&) = delete;
  LineSpill& operator=(const LineSpill&) = delete;
  ~LineSpill() {
    if (base_ != nullptr) Release();
  }

  bool Empty() const { return size_ == 0; }
  // Raises EOutOfMemory when the mapping cannot grow.
  void Append(const void* bytes, size_t count);
  // Appends every byte held to line and releases them; raises EOutOfMemory when line cannot hold
  // them, keeping them for the destructor.
  void MoveTo(std::string& line);

 private:
  void Release();

  char* base_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace rtl
