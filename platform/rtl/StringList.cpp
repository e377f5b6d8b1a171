/*
 * Appends and reads list entries with a bounds check, and cuts 1-based substrings.
 */
#include "rtl/StringList.h"

namespace rtl {

int TStringList::Add(const AnsiString& s) {
  items_.push_back(s);
  return Count() - 1;
}

const AnsiString& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

std::string Copy(const std::string& s, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<size_t>(start) > s.size()) return {};
  // substr clamps count to the tail: Copy("ABCDE", 4, 10) starts at offset 3 and gives "DE".
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

}  // namespace rtl
