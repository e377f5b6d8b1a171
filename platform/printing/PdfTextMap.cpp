#include "printing/PdfTextMap.h"

#include <QList>
#include <cstdio>

namespace printing {

namespace {

bool IsPrintable(char16_t c) {
  return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

// The lowest code point that font maps to glyph, looked for below drawn (which maps to it).
char16_t LowestCodePoint(const QRawFont& font, quint32 glyph, char16_t drawn) {
  if (drawn == 0) return drawn;
  QString below(drawn, Qt::Uninitialized);
  for (char16_t c = 0; c < drawn; ++c) below[c] = QChar(c >= 0xD800 && c < 0xE000 ? 0 : c);
  const QList<quint32> indexes = font.glyphIndexesForString(below);
  if (indexes.size() != below.size()) return drawn;  // no one-to-one answer: trust Qt's own
  for (char16_t c = 0; c < drawn; ++c)
    if (indexes[c] == glyph && !(c >= 0xD800 && c < 0xE000)) return c;
  return drawn;
}

// A "<XXXX>" token at pdf[at]: its value, or -1.
int HexToken(const QByteArray& pdf, qsizetype at, qsizetype end) {
  if (at + 6 > end || pdf[at] != '<' || pdf[at + 5] != '>') return -1;
  bool ok = false;
  const int value = pdf.mid(at + 1, 4).toInt(&ok, 16);
  return ok ? value : -1;
}

}  // namespace

void PdfTextMap::Note(const QRawFont& font, quint32 glyph, char16_t drawn) {
  if (glyph == 0) return;
  const auto key = std::make_pair(font.familyName() + u'/' + font.styleName(), glyph);
  auto found = glyphs_.find(key);
  if (found == glyphs_.end()) {
    glyphs_.emplace(key, Entry{LowestCodePoint(font, glyph, drawn), drawn});
  } else if (!IsPrintable(found->second.drawn) && IsPrintable(drawn)) {
    found->second.drawn = drawn;
  }
}

void PdfTextMap::Apply(QByteArray& pdf) const {
  std::map<char16_t, char16_t> fixes;  // Qt's character -> the drawn one
  for (const auto& [key, entry] : glyphs_)
    if (entry.written != entry.drawn) fixes.emplace(entry.written, entry.drawn);
  if (fixes.empty()) return;

  auto fix = [&](qsizetype at, qsizetype end) {
    const int value = HexToken(pdf, at, end);
    if (value < 0) return;
    const auto found = fixes.find(char16_t(value));
    if (found == fixes.end()) return;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unsigned(found->second));
    pdf.replace(at + 1, 4, QByteArray(hex, 4));
  };
  // In each bfrange: "<lo> <hi> <first>" (mended only when lo == hi: a longer run counts on) or
  // "<lo> <hi> [<u> <u> ...]"; in each bfchar: "<code> <u>".
  for (const bool range : {true, false}) {
    const QByteArray begin = range ? "beginbfrange" : "beginbfchar";
    const QByteArray finish = range ? "endbfrange" : "endbfchar";
    qsizetype at = 0;
    while ((at = pdf.indexOf(begin, at)) >= 0) {
      const qsizetype end = pdf.indexOf(finish, at);
      if (end < 0) return;
      qsizetype p = at + begin.size();
      auto skipSpace = [&] {
        while (p < end && (pdf[p] == ' ' || pdf[p] == '\n' || pdf[p] == '\r')) ++p;
      };
      for (;;) {
        skipSpace();
        const int lo = HexToken(pdf, p, end);
        if (lo < 0) break;
        p += 6;
        int hi = lo;
        if (range) {
          skipSpace();
          hi = HexToken(pdf, p, end);
          if (hi < 0) break;
          p += 6;
        }
        skipSpace();
        if (p < end && pdf[p] == '[') {
          ++p;
          for (skipSpace(); p < end && pdf[p] == '<'; skipSpace()) {
            fix(p, end);
            p += 6;
          }
          if (p >= end || pdf[p] != ']') break;
          ++p;
        } else {
          if (HexToken(pdf, p, end) < 0) break;
          if (lo == hi) fix(p, end);
          p += 6;
        }
      }
      at = end;
    }
  }
}

}  // namespace printing
