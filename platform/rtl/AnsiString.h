#pragma once
// The run-time library's string: a byte string whose copies share one buffer until one of them is
// written, as the original system's strings do. A line added to a list and the variable it was
// read into hold its bytes once, however long the line. Reading goes through the std::string it
// converts to; the buffer is shared, so that reference lasts only while the string is unchanged.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace rtl {

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const std::string& s) : rep_(s.empty() ? nullptr : std::make_shared<std::string>(s)) {}
  AnsiString(const char* s) : AnsiString(std::string(s)) {}

  // Assigning a string its own bytes (a list entry it shares) is no change, and copies nothing.
  AnsiString& operator=(const std::string& s) {
    if (rep_.get() != &s) *this = AnsiString(s);
    return *this;
  }

  const std::string& Str() const { return rep_ ? *rep_ : Empty(); }
  operator const std::string&() const { return Str(); }
  size_t size() const { return Str().size(); }
  bool empty() const { return Str().empty(); }
  const char* data() const { return Str().data(); }
  void clear() { rep_.reset(); }

  // The buffer to replace the bytes in: the own one, or a new empty one when they are shared.
  std::string& Overwrite() {
    if (rep_ == nullptr || rep_.use_count() > 1) rep_ = std::make_shared<std::string>();
    return *rep_;
  }

  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.Str() == b.Str(); }
  friend bool operator==(const AnsiString& a, const std::string& b) { return a.Str() == b; }
  friend bool operator==(const AnsiString& a, const char* b) { return a.Str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const AnsiString& s) { return out << s.Str(); }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  std::shared_ptr<std::string> rep_;
};

}  // namespace rtl
