#pragma once
// The lines of a text straight from the rules, with none of the reader's code: the first 0x1A
// ends the text, CR LF or a lone CR ends a line, a last line needs no line end, and a text ending
// at a line end adds none. Shared by the seeded random test and the fuzz entry.

#include <string>
#include <vector>

namespace rtltest {

inline std::vector<std::string> ModelLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string current;
  bool justEnded = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines.push_back(current);
      current.clear();
      justEnded = true;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
      justEnded = false;
    }
  }
  if (!justEnded) lines.push_back(current);
  return lines;
}

}  // namespace rtltest
