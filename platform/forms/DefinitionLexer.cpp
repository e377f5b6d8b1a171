/*
 * Cuts the text of a form definition into tokens, one for each call of Next. Scan skips white
 * space, records where the token starts and picks a scanner by its first character; Peek keeps one
 * token in peek_ until Next hands it out. Each step forward goes through Advance, which keeps line
 * and column in step with the offset. Malformed strings, character codes, hex numbers and binary
 * values raise DefinitionError, while a character that starts no other token comes out as a Symbol
 * for the parser to judge.
 */
#include "forms/DefinitionLexer.h"

#include <charconv>
#include <cstdlib>

#include "forms/ClassRegistry.h"
#include "rtl/Ascii.h"

namespace forms {

namespace {

bool IsIdentStart(char c) {
  return rtl::IsAsciiLetter(c) || c == '_';
}
bool IsIdentChar(char c) {
  return rtl::IsAsciiLetter(c) || rtl::IsAsciiDigit(c) || c == '_';
}
bool IsDigit(char c) {
  return rtl::IsAsciiDigit(c);
}

// A character code as bytes: one byte up to 255, UTF-8 above.
void AppendCode(std::string& out, unsigned long code) {
  // #233 appends the single byte E9; #8364 (20AC hex) takes the last branch and appends E2 82 AC.
  if (code < 0x100) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// The reference is to peek_ itself: it stays readable after Next, and its content changes when a
// later Peek scans again.
const DfmToken& DefinitionLexer::Peek() {
  if (!peeked_) {
    peek_ = Scan();
    peeked_ = true;
  }
  return peek_;
}

DfmToken DefinitionLexer::Next() {
  if (peeked_) {
    peeked_ = false;
    return peek_;
  }
  return Scan();
}

void DefinitionLexer::Advance() {
  // At the end of the text the position stays put, so offset, line and column never run past it.
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  ++pos_;
}

void DefinitionLexer::SkipSpace() {
  while (pos_ < text_.size() && rtl::IsAsciiSpace(At())) Advance();
}

DfmToken DefinitionLexer::Scan() {
  SkipSpace();
  DfmToken token;
  token.line = line_;
  token.column = column_;
  // The default kind is End. Nothing advances here, so further calls give End again.
  if (pos_ >= text_.size()) return token;
  const char c = At();
  if (IsIdentStart(c)) {
    token.kind = DfmToken::Kind::Identifier;
    // At() gives '\0' past the end, which is no identifier character, so the loop needs no end
    // test of its own.
    while (IsIdentChar(At())) {
      token.text += At();
      Advance();
    }
  } else if (c == '\'' || c == '#') {
    ScanString(token);
  } else if (IsDigit(c) || c == '$') {
    ScanNumber(token);
  } else if (c == '{') {
    ScanBinary(token);
  } else {
    token.kind = DfmToken::Kind::Symbol;
    // Signs land here too: "-12" gives the Symbol "-" and then the Integer 12, which the parser
    // joins.
    token.text = std::string(1, c);
    Advance();
  }
  return token;
}

void DefinitionLexer::ScanString(DfmToken& token) {
  token.kind = DfmToken::Kind::String;
  // Each turn takes one quoted run or one character code, so 'ab'#13'c' gives the four bytes a, b,
  // CR, c. White space between pieces ends the token, as nothing skips it here.
  for (;;) {
    if (At() == '\'') {
      Advance();
      for (;;) {
        // A quoted run may not cross a line end. The error points at the start of the token, not
        // at the line end.
        if (pos_ >= text_.size() || At() == '\n' || At() == '\r')
          throw DefinitionError("Unterminated string", token.line, token.column);
        if (At() == '\'') {
          // Of two quotes in a row the first is skipped and the second appended below; a single
          // one ends the run.
          if (At(1) != '\'') break;
          Advance();
        }
        token.text += At();
        Advance();
      }
      Advance();  // closing quote
    } else if (At() == '#') {
      // Errors in a code point at its own #, which may be far into a long string.
      const int line = line_, column = column_;
      Advance();
      std::string digits;
      if (At() == '$') {
        digits += '$';
        Advance();
        while (rtl::IsAsciiHexDigit(At())) {
          digits += At();
          Advance();
        }
      } else {
        while (IsDigit(At())) {
          digits += At();
          Advance();
        }
      }
      if (digits.empty() || digits == "$")
        throw DefinitionError("Character code expected after #", line, column);
      // strtoul gives its largest value on overflow, so an overlong run of digits still fails the
      // range check.
      const unsigned long code = digits[0] == '$' ? std::strtoul(digits.c_str() + 1, nullptr, 16)
                                                  : std::strtoul(digits.c_str(), nullptr, 10);
      if (code > 0xFFFF) throw DefinitionError("Character code out of range", line, column);
      AppendCode(token.text, code);
    } else {
      return;
    }
  }
}

void DefinitionLexer::ScanNumber(DfmToken& token) {
  std::string digits;
  if (At() == '$') {
    Advance();
    while (rtl::IsAsciiHexDigit(At())) {
      digits += At();
      Advance();
    }
    if (digits.empty())
      throw DefinitionError("Hex digits expected after $", token.line, token.column);
    token.kind = DfmToken::Kind::Integer;
    // Read as unsigned so that all 64 bits can be given: sixteen F digits become -1.
    token.integer = static_cast<long long>(std::strtoull(digits.c_str(), nullptr, 16));
    token.number = static_cast<double>(token.integer);
    token.text = "$" + digits;
    return;
  }
  bool isFloat = false;
  while (IsDigit(At())) {
    digits += At();
    Advance();
  }
  // A point belongs to the number only with a digit after it: "12." gives the Integer 12 and the
  // Symbol ".".
  if (At() == '.' && IsDigit(At(1))) {
    isFloat = true;
    digits += At();
    Advance();
    while (IsDigit(At())) {
      digits += At();
      Advance();
    }
  }
  // Looks up to two characters ahead before taking the exponent, so "2e" stays the Integer 2
  // followed by the Identifier e.
  if ((At() == 'e' || At() == 'E') &&
      (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
    isFloat = true;
    digits += At();
    Advance();
    if (At() == '+' || At() == '-') {
      digits += At();
      Advance();
    }
    while (IsDigit(At())) {
      digits += At();
      Advance();
    }
  }
  token.text = digits;
  if (isFloat) {
    token.kind = DfmToken::Kind::Float;
    // The decimal point is always ".", whatever the locale's is.
    std::from_chars(digits.data(), digits.data() + digits.size(), token.number);
  } else {
    token.kind = DfmToken::Kind::Integer;
    // Digits beyond the range of long long give its largest value.
    token.integer = std::strtoll(digits.c_str(), nullptr, 10);
    token.number = static_cast<double>(token.integer);
  }
}

void DefinitionLexer::ScanBinary(DfmToken& token) {
  token.kind = DfmToken::Kind::Binary;
  Advance();  // {
  for (;;) {
    if (pos_ >= text_.size())
      throw DefinitionError("Unterminated binary value", token.line, token.column);
    const char c = At();
    if (c == '}') {
      Advance();
      break;
    }
    // White space is dropped, so the digits may run over many lines.
    if (rtl::IsAsciiHexDigit(c)) {
      token.text += c;
    } else if (!rtl::IsAsciiSpace(c)) {
      throw DefinitionError(std::string("Invalid character '") + c + "' in binary value", line_,
                            column_);
    }
    Advance();
  }
  // Two digits make a byte. An empty {} passes and gives an empty text.
  if (token.text.size() % 2 != 0)
    throw DefinitionError("Odd number of hex digits in binary value", token.line, token.column);
}

}  // namespace forms
