#include "printing/PdfDocument.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <cstdio>

#include "printing/Printer.h"
#include "rtl/Exception.h"

namespace printing {

namespace {

// Rewrites every "/MediaBox [...]" in place to the exact size, padded with spaces to the same
// length so that the cross-reference offsets stay valid. The box keeps Qt's top edge (the drawing
// is placed from it) and grows or shrinks at the bottom.
void SetExactMediaBoxes(QByteArray& pdf, double widthPt, double heightPt) {
  static const QByteArray kKey = "/MediaBox [";
  qsizetype at = 0;
  while ((at = pdf.indexOf(kKey, at)) >= 0) {
    const qsizetype begin = at + kKey.size();
    const qsizetype end = pdf.indexOf(']', begin);
    if (end < 0) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const QByteArray old = pdf.mid(begin, end - begin);
    if (std::sscanf(old.constData(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4) {
      char box[96];
      for (int digits = 6; digits >= 2; --digits) {
        const int n = std::snprintf(box, sizeof box, "%.*f %.*f %.*f %.*f", digits, x0, digits,
                                    y1 - heightPt, digits, x0 + widthPt, digits, y1);
        if (n > 0 && n <= old.size()) {
          pdf.replace(begin, old.size(), QByteArray(box, n).leftJustified(old.size(), ' '));
          break;
        }
      }
    }
    at = end;
  }
}

}  // namespace

PdfDocument::PdfDocument(const PdfPage& page, const std::string& title) : page_(page) {
  buffer_ = std::make_unique<QBuffer>(&pdf_);
  buffer_->open(QIODevice::WriteOnly);
  writer_ = std::make_unique<QPdfWriter>(buffer_.get());
  writer_->setResolution(page.dpi);
  writer_->setTitle(QString::fromStdString(title));
  writer_->setCreator(QStringLiteral("pagerol"));
  writer_->setPageSize(QPageSize(QSizeF(page.widthHmm / 100.0, page.lengthHmm / 100.0),
                                 QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(writer_.get())) throw rtl::EPrinter(kPrinterNotValid);
  StartPage();
}

PdfDocument::~PdfDocument() {
  if (painter_ && painter_->isActive()) painter_->end();
}

void PdfDocument::StartPage() {
  painter_->resetTransform();
  painter_->translate(page_.originXDots, page_.originYDots);
}

void PdfDocument::NewPage() {
  writer_->newPage();
  StartPage();
}

QByteArray PdfDocument::Finish() {
  if (painter_->isActive()) painter_->end();
  buffer_->close();
  SetExactMediaBoxes(pdf_, page_.widthHmm * 72.0 / 2540.0, page_.lengthHmm * 72.0 / 2540.0);
  textMap_.Apply(pdf_);
  return pdf_;
}

}  // namespace printing
