#pragma once
// The printer page as a Canvas: draws with a QPainter on a QPdfWriter page whose logical unit is
// the printer's dot (or on any other painter in device pixels: the preview's page images, the
// report's surface on its form). Text goes out as QGlyphRuns of a QRawFont, one glyph per byte at
// explicit positions, so that every cell is exactly the font's advance wide (QPainter::drawText
// would expand TAB, drop CR/LF and round the font size). Needs a QGuiApplication for the font
// database.
//
// Without a painter (before the document begins) the font and the measures still work; drawing
// does nothing.

#include <QPainter>
#include <QRawFont>
#include <QVector>

#include "printing/Canvas.h"
#include "printing/PdfTextMap.h"

namespace printing {

class PdfCanvas : public Canvas {
 public:
  explicit PdfCanvas(QPainter* painter = nullptr) : painter_(painter) {}
  void SetPainter(QPainter* painter) { painter_ = painter; }
  // Where the characters of the drawn glyphs are noted (a PdfDocument's), or nullptr.
  void SetTextMap(PdfTextMap* map) { textMap_ = map; }

  void SetFont(const FontSpec& font) override;
  void FillRect(const DotRect& rect, unsigned color) override;
  int TextHeight(const std::string& text) override;
  int TextWidth(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;

  // The glyphs and their x offsets from the first cell's left edge, one of each per byte.
  struct Glyphs {
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    qreal width = 0;
  };
  Glyphs Layout(const std::string& text);
  const QRawFont& RawFont() const { return rawFont_; }

 private:
  QPainter* painter_;
  PdfTextMap* textMap_ = nullptr;
  FontSpec font_;
  QRawFont rawFont_;
};

// 0x00BBGGRR as a Qt colour.
QColor ColorFromRef(unsigned color);

}  // namespace printing
