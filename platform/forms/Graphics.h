#pragma once
// Colours and fonts as form definitions give them.

#include <string>

namespace forms {

using TColor = int;  // 0x00BBGGRR, or a system colour (negative, as the original encodes them)
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<int>(0xFF00000F);
inline constexpr TColor clWindowText = static_cast<int>(0xFF000008);

// Resolves a colour identifier ("clWhite", "clBtnFace") or number; false when unknown.
bool ColorFromIdent(const std::string& ident, TColor& color);
// The RGB value (0x00BBGGRR) a colour has on this system.
unsigned ColorToRGB(TColor color);

// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c);

struct TFont {
  int Charset = 1;  // DEFAULT_CHARSET
  TColor Color = clWindowText;
  int Height = -11;
  std::string Name = "MS Sans Serif";
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int PixelsPerInch = 96;  // of the device the height is for
  // Size in points: -Height * 72 / PixelsPerInch, rounded.
  int Size() const;
  void SetSize(int points);  // Height = -(points * PixelsPerInch / 72), rounded
};

}  // namespace forms
