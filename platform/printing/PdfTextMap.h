#pragma once
// Which character each drawn glyph stands for, so that the PDF's text layer (copy, search,
// pdftotext) gives back the drawn text. Qt's PDF writer maps every glyph of a font subset to the
// lowest code point that the font maps to that glyph: in Liberation Mono TAB and space share a
// glyph, so every space would read back as U+0009. The canvas notes each glyph it draws with its
// character; Apply() then rewrites the entries of the ToUnicode CMaps that Qt got wrong, in place
// and at the same length, so the drawn page and the cross-reference offsets stay as they are.
//
// A glyph that several drawn characters share reads back as one of them: a printable character
// before a control character (a space before a TAB), else the one drawn first. The missing-glyph
// box (glyph 0) stays unmapped, as Qt leaves it.

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <map>
#include <string>
#include <utility>

namespace printing {

class PdfTextMap {
 public:
  // One glyph of font drawn for the character drawn.
  void Note(const QRawFont& font, quint32 glyph, char16_t drawn);
  // Rewrites the ToUnicode entries of pdf that give another character than the one drawn.
  void Apply(QByteArray& pdf) const;

 private:
  struct Entry {
    char16_t written = 0;  // what Qt's writer maps the glyph to
    char16_t drawn = 0;    // what it stands for on the page
  };
  std::map<std::pair<QString, quint32>, Entry> glyphs_;  // by font and glyph
};

}  // namespace printing
