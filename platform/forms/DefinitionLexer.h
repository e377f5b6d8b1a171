#pragma once
// Tokens of the text form-definition format. Strings come out whole: quoted runs with '' for a
// quote and #NN character codes written next to each other form one token; "+" between strings is
// left to the parser. A binary value {hex} is one token of its hex digits.

#include <string>
#include <string_view>

namespace forms {

struct DfmToken {
  enum class Kind { End, Identifier, Integer, Float, String, Binary, Symbol };
  Kind kind = Kind::End;
  std::string text;  // Identifier, String (bytes), Binary (hex digits), Symbol (one character)
  long long integer = 0;
  double number = 0;
  int line = 1;
  int column = 1;
};

class DefinitionLexer {
 public:
  explicit DefinitionLexer(std::string_view text) : text_(text) {}
  DfmToken Next();
  const DfmToken& Peek();

 private:
  DfmToken Scan();
  void SkipSpace();
  char At(std::size_t offset = 0) const {
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
  }
  void Advance();
  void ScanString(DfmToken& token);
  void ScanNumber(DfmToken& token);
  void ScanBinary(DfmToken& token);

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
  bool peeked_ = false;
  DfmToken peek_;
};

}  // namespace forms
