#pragma once
// An unsorted list of byte strings, as the program keeps its lines: Add appends, duplicates and
// empty strings included, sharing the bytes of the string it is given; Strings(i) gives the entry
// itself, so a string assigned from it shares those bytes too. Strings(i) outside the list raises
// EStringListError.

#include <string>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Exception.h"

namespace rtl {

class TStringList : public TObject {
 public:
  const char* ClassName() const override { return "TStringList"; }
  int Add(const AnsiString& s);
  int Count() const { return static_cast<int>(items_.size()); }
  const AnsiString& Strings(int index) const;

 private:
  std::vector<AnsiString> items_;
};

// Substring copy with 1-based start: at most count bytes from start, clamped to the string.
std::string Copy(const std::string& s, int start, int count);

}  // namespace rtl
