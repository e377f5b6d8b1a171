/*
 * Resolves colour identifiers, turns colours into RGB values and converts font heights to points
 * and back. A system colour has FF in its top byte and an index in its lowest, and ColorToRGB uses
 * that index in kSystemRGB, so the order of that table must match the System numbers in kColors.
 */
#include "forms/Graphics.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "rtl/Ascii.h"

namespace forms {

namespace {

struct NamedColor {
  const char* name;
  TColor color;
};

// System(15) gives 0xFF00000F, the value of clBtnFace, which is negative as an int.
constexpr TColor System(int index) {
  return static_cast<int>(0xFF000000u | unsigned(index));
}

// Blue is in the high byte and red in the low one, so clRed is 0x0000FF.
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", System(0)},
    {"clBackground", System(1)},
    {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)},
    {"clMenu", System(4)},
    {"clWindow", System(5)},
    {"clWindowFrame", System(6)},
    {"clMenuText", System(7)},
    {"clWindowText", System(8)},
    {"clCaptionText", System(9)},
    {"clActiveBorder", System(10)},
    {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)},
    {"clHighlight", System(13)},
    {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},
    {"clBtnShadow", System(16)},
    {"clGrayText", System(17)},
    {"clBtnText", System(18)},
    {"clInactiveCaptionText", System(19)},
    {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)},
    {"cl3DLight", System(22)},
    {"clInfoText", System(23)},
    {"clInfoBk", System(24)},
};

// The classic Windows defaults of the system colours (0x00BBGGRR), for screens without a palette.
constexpr unsigned kSystemRGB[] = {
    0xC8C8C8, 0x000000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xE1FFFF,
};

// Rounds a*b/c to the nearest, halves away from zero.
}  // namespace

// The product is formed as a double, so it cannot overflow int. MulDiv(-11, 120, 96) is -13.75 and
// gives -14. c must not be zero.
int MulDiv(int a, int b, int c) {
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Matches the names in kColors in either case; when it returns false, color is left untouched.
bool ColorFromIdent(const std::string& ident, TColor& color) {
  for (const NamedColor& c : kColors) {
    if (rtl::EqualsIgnoringAsciiCase(c.name, ident)) {
      color = c.color;
      return true;
    }
  }
  return false;
}

unsigned ColorToRGB(TColor color) {
  const unsigned value = static_cast<unsigned>(color);
  if ((value & 0xFF000000u) == 0xFF000000u) {
    const unsigned index = value & 0xFF;
    // clBtnFace has index 15 and gives 0xC0C0C0; an index past the table gives black.
    return index < std::size(kSystemRGB) ? kSystemRGB[index] : 0;
  }
  // Drops the top byte, so clDefault gives 0 and clNone 0xFFFFFF.
  return value & 0x00FFFFFF;
}

// Height -11 at 96 per inch is 8.25 points and gives 8.
int TFont::Size() const {
  return -MulDiv(Height, 72, PixelsPerInch);
}

// 8 points at 96 per inch are 10.67, stored as -11. Set PixelsPerInch first, as a later change
// does not adjust Height.
void TFont::SetSize(int points) {
  Height = -MulDiv(points, PixelsPerInch, 72);
}

}  // namespace forms
