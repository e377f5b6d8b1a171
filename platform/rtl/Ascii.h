#pragma once
// Character classes and case by fixed ASCII rules. Names of the program's own world (definition
// names, drive paths, the title) are compared and folded with these, never with <cctype>,
// strcasecmp or Qt's locale calls, whose answers change with the user's locale (a Turkish one
// upper-cases 'i' to no ASCII letter at all).

#include <string>
#include <string_view>

namespace rtl {

constexpr bool IsAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiLower(char c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiLetter(char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr char AsciiUpper(char c) {
  return IsAsciiLower(c) ? char(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return IsAsciiUpper(c) ? char(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace rtl
