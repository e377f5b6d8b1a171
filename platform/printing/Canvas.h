#pragma once
// A drawing surface in device dots: the printer page (PdfCanvas.h), the preview page, or a test's
// recording canvas. Text is a byte string drawn one character of the font per byte (Windows-1252),
// every byte at the font's fixed advance, control bytes included: nothing expanded, dropped,
// clipped or wrapped.

#include <string>

namespace printing {

struct DotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const DotRect&) const = default;
};

struct FontSpec {
  std::string name = "Courier New";
  bool bold = false;
  int weight = 400;      // 700 for bold
  int charset = 0;       // 0 ANSI_CHARSET
  int heightDots = -13;  // negative: character height without internal leading
  unsigned color = 0;    // 0x00BBGGRR; 0 is black (window text)
  bool operator==(const FontSpec&) const = default;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetFont(const FontSpec& font) = 0;
  virtual void FillRect(const DotRect& rect, unsigned color) = 0;  // solid brush, 0x00BBGGRR
  // Height in dots of the text in the current font.
  virtual int TextHeight(const std::string& text) = 0;
  // Width in dots of the text in the current font.
  virtual int TextWidth(const std::string& text) = 0;
  // Draws text with a transparent background; (x, y) is the first cell's top-left corner.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

}  // namespace printing
