#include "printing/PdfDocument.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <charconv>

#include "printing/Printer.h"
#include "rtl/Exception.h"

namespace printing {

namespace {

// PDF numbers have "." as their point whatever the locale's is: read and written without it.
bool ReadNumbers(const char* at, const char* end, double (&numbers)[4]) {
  for (double& number : numbers) {
    while (at < end && *at == ' ') ++at;
    const auto [next, error] = std::from_chars(at, end, number);
    if (error != std::errc()) return false;
    at = next;
  }
  return true;
}

QByteArray WriteNumbers(const double (&numbers)[4], int digits) {
  QByteArray text;
  for (double number : numbers) {
    char buffer[48];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, digits);
    if (error != std::errc()) return {};
    if (!text.isEmpty()) text += ' ';
    text.append(buffer, end - buffer);
  }
  return text;
}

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
    double box[4] = {};
    if (ReadNumbers(pdf.constData() + begin, pdf.constData() + end, box)) {
      const double x0 = box[0], y1 = box[3];
      const double exact[4] = {x0, y1 - heightPt, x0 + widthPt, y1};
      for (int digits = 6; digits >= 2; --digits) {
        const QByteArray text = WriteNumbers(exact, digits);
        if (!text.isEmpty() && text.size() <= end - begin) {
          pdf.replace(begin, end - begin, text.leftJustified(end - begin, ' '));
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
  try {
    EndPainter();
  } catch (...) {
    // A document dropped while an exception passes (out of memory) ends without one of its own.
  }
}

void PdfDocument::EndPainter() {
  if (!painter_ || !painter_->isActive()) return;
  try {
    painter_->end();
  } catch (...) {
    // Ending writes the rest of the PDF and can run out of memory half-way. Qt's destructors
    // would end that engine again, from a state it does not expect: the painter and its writer
    // are let go unended instead, and the document is lost.
    static_cast<void>(painter_.release());
    static_cast<void>(writer_.release());
    throw;
  }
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
  EndPainter();
  buffer_->close();
  SetExactMediaBoxes(pdf_, page_.widthHmm * 72.0 / 2540.0, page_.lengthHmm * 72.0 / 2540.0);
  textMap_.Apply(pdf_);
  return pdf_;
}

}  // namespace printing
