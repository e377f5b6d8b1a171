#pragma once
// One document of printer pages as PDF, drawn in memory at the printer's resolution: the logical
// unit is the printer's dot, counted from the printable area's corner (the page is shifted by the
// paper's unprintable left and top border), and each page is the paper's exact size.
//
// QPdfWriter writes page sizes in whole points (A4 as 595 x 842); Finish() puts the exact size
// back into each /MediaBox, keeping the top edge where the drawing expects it.

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <string>

#include "printing/PdfTextMap.h"

namespace printing {

struct PdfPage {
  int dpi = 600;
  int widthHmm = 21000, lengthHmm = 29700;  // hundredths of a millimetre
  int originXDots = 0, originYDots = 0;     // the printable area's corner on the sheet
};

class PdfDocument {
 public:
  // Begins the first page; raises EPrinter when Qt cannot open the PDF.
  PdfDocument(const PdfPage& page, const std::string& title);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  QPainter* Painter() { return painter_.get(); }
  // The characters of the glyphs drawn on it, for the text layer (PdfCanvas::SetTextMap).
  PdfTextMap& TextMap() { return textMap_; }
  void NewPage();
  // Ends the last page and returns the whole PDF.
  QByteArray Finish();

 private:
  void StartPage();
  // Ends the painter once; raises what ending raised, with the painter then given up.
  void EndPainter();

  PdfPage page_;
  PdfTextMap textMap_;
  QByteArray pdf_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
};

}  // namespace printing
