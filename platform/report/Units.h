#pragma once
// Lengths of the report pack. Every length of a report definition and every position of a run is
// a Tenths value (tenths of a millimetre, measured from the sheet's top and left edges); printer
// and screen positions are plain ints in dots or pixels. Tenths become dots only through ToDots,
// and every rounding here takes the nearest whole number, halves to the even neighbour.

#include <cmath>

namespace report {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline long long RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double diff = value - lower;
  long long whole = static_cast<long long>(lower);
  if (diff > 0.5 || (diff == 0.5 && (whole % 2 != 0))) ++whole;
  return whole;
}

struct Tenths {
  double value = 0;

  constexpr Tenths() = default;
  constexpr explicit Tenths(double v) : value(v) {}
  friend constexpr Tenths operator+(Tenths a, Tenths b) { return Tenths(a.value + b.value); }
  friend constexpr Tenths operator-(Tenths a, Tenths b) { return Tenths(a.value - b.value); }
  friend constexpr bool operator==(Tenths a, Tenths b) { return a.value == b.value; }
  friend constexpr auto operator<=>(Tenths a, Tenths b) { return a.value <=> b.value; }
  Tenths& operator+=(Tenths other) {
    value += other.value;
    return *this;
  }
};

// The same length made whole, as whole tenths.
inline Tenths WholeTenths(Tenths t) {
  return Tenths(static_cast<double>(RoundHalfEven(t.value)));
}

// The one conversion to device dots: a position in tenths from the sheet's edge becomes a dot
// counted from the device's first printable dot, the unprintable border taken off.
inline int ToDots(Tenths position, Tenths border, int dotsPerInch) {
  return static_cast<int>(RoundHalfEven((position.value - border.value) * dotsPerInch / 254.0));
}

// A device's printing offset in dots as whole tenths (0 when the device reports none).
inline Tenths BorderFromDots(int offsetDots, int dotsPerInch) {
  if (dotsPerInch <= 0) return Tenths(0);
  return Tenths(static_cast<double>(RoundHalfEven(offsetDots * 254.0 / dotsPerInch)));
}

// A length in tenths as screen pixels at a zoom in percent (the report's size on its form).
inline int ToScreenPixels(Tenths length, int pixelsPerInch, int zoom) {
  return static_cast<int>(RoundHalfEven(length.value / 254.0 * pixelsPerInch * zoom / 100.0));
}

// Screen pixels back to tenths (96 px -> 254 tenths at 96 pixels per inch).
inline Tenths FromScreenPixels(int pixels, int pixelsPerInch) {
  return Tenths(pixels * 254.0 / pixelsPerInch);
}

// A font's character height for a size in points at a resolution: -(points x dpi / 72).
inline int FontHeightForPoints(int points, int dotsPerInch) {
  return -static_cast<int>(RoundHalfEven(points * dotsPerInch / 72.0));
}

// A character height back to whole points.
inline int PointsForFontHeight(int height, int dotsPerInch) {
  return static_cast<int>(RoundHalfEven(-height * 72.0 / dotsPerInch));
}

}  // namespace report
