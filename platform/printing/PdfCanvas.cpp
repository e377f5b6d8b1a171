#include "printing/PdfCanvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QStringDecoder>
#include <cmath>
#include <cstdlib>

namespace printing {

namespace {

// One character per byte in the ANSI code page. Bytes that Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) come out as their C1 code points, as the system's table gives them.
QString AnsiToString(const std::string& bytes) {
  QStringDecoder decoder("windows-1252");
  if (decoder.isValid()) {
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (text.size() == qsizetype(bytes.size())) return text;
  }
  // Without the code page (a Qt built without ICU) Latin-1 keeps one character per byte.
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

QColor ColorFromRef(unsigned color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void PdfCanvas::SetFont(const FontSpec& font) {
  font_ = font;
  QFont qfont(QString::fromStdString(font.name));
  qfont.setWeight(QFont::Weight(font.bold ? 700 : font.weight));
  qfont.setStyleHint(QFont::TypeWriter);
  rawFont_ = QRawFont::fromFont(qfont, QFontDatabase::Latin);
  // A negative height is the em height (character height without internal leading), a positive
  // one the cell height (ascent + descent), as the system's font request reads them.
  qreal emDots = std::abs(font.heightDots);
  if (font.heightDots > 0) {
    rawFont_.setPixelSize(emDots);
    const qreal cell = rawFont_.ascent() + rawFont_.descent();
    if (cell > 0) emDots = emDots * emDots / cell;
  }
  if (emDots <= 0) emDots = 1;
  rawFont_.setPixelSize(emDots);
}

PdfCanvas::Glyphs PdfCanvas::Layout(const std::string& text) {
  Glyphs glyphs;
  const QString chars = AnsiToString(text);
  // Map character by character: the font gives exactly one glyph per character (TAB its space
  // glyph, other control characters glyph 0, the missing-glyph box).
  glyphs.indexes.reserve(chars.size());
  for (QChar c : chars) {
    QList<quint32> one = rawFont_.glyphIndexesForString(QString(c));
    glyphs.indexes.append(one.size() == 1 ? one[0] : 0);
  }
  // As on the system's device context, a character cell is a whole number of dots wide: the
  // glyph's advance at this size, rounded (10-point Courier New at 600 dpi: 49.8 -> 50 dots, so
  // 80 characters are exactly 480 points at 300, 600 and 1200 dpi).
  const QList<QPointF> advances =
      rawFont_.advancesForGlyphIndexes(glyphs.indexes, QRawFont::UseDesignMetrics);
  glyphs.positions.reserve(glyphs.indexes.size());
  qreal x = 0;
  for (const QPointF& advance : advances) {
    glyphs.positions.append(QPointF(x, 0));
    x += std::nearbyint(advance.x());
  }
  glyphs.width = x;
  return glyphs;
}

void PdfCanvas::FillRect(const DotRect& rect, unsigned color) {
  if (!painter_ || rect.right <= rect.left || rect.bottom <= rect.top) return;
  painter_->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                     ColorFromRef(color));
}

int PdfCanvas::TextHeight(const std::string&) {
  return int(std::nearbyint(rawFont_.ascent() + rawFont_.descent()));
}

int PdfCanvas::TextWidth(const std::string& text) {
  return int(std::nearbyint(Layout(text).width));
}

void PdfCanvas::TextOut(int x, int y, const std::string& text) {
  if (!painter_ || text.empty() || !rawFont_.isValid()) return;
  Glyphs glyphs = Layout(text);
  if (textMap_) {
    const QString chars = AnsiToString(text);
    for (qsizetype i = 0; i < glyphs.indexes.size() && i < chars.size(); ++i)
      textMap_->Note(rawFont_, glyphs.indexes[i], chars[i].unicode());
  }
  QGlyphRun run;
  run.setRawFont(rawFont_);
  run.setGlyphIndexes(glyphs.indexes);
  run.setPositions(glyphs.positions);
  painter_->save();
  painter_->setPen(ColorFromRef(font_.color));
  painter_->setBackgroundMode(Qt::TransparentMode);
  painter_->drawGlyphRun(QPointF(x, y + rawFont_.ascent()), run);
  painter_->restore();
}

}  // namespace printing
