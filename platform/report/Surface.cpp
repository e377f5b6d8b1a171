/*
 * Paints a report's layout on its form, stacking the bands from the top margin down with their
 * labels inside. CreateWidget makes the surface and InvalidateSurface asks it to repaint;
 * paintEvent reads the report afresh each time, so changes need no copying. Surface and report
 * point at each other, so whichever goes first must clear the other's pointer: the destructor does
 * it on this side, Detach on the other.
 */
#include "report/Surface.h"

#include <QPainter>
#include <cstdlib>

#include "printing/PdfCanvas.h"
#include "report/QuickRep.h"

namespace report {

namespace {

// Red is in the low byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the low 24 are
// ignored.
QColor FromBgr(unsigned color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

const char* BandKindName(int bandType) {
  static const char* const names[] = {
      "Title",        "Page Header", "Detail",        "Page Footer", "Summary", "Group Header",
      "Group Footer", "Sub Detail",  "Column Header", "Overlay",     "Child"};
  // The array is indexed by the band type's number, so its order must follow the enum. Numbers
  // outside 0 to 10 give "Band".
  if (bandType < 0 || bandType >= static_cast<int>(std::size(names))) return "Band";
  return names[bandType];
}

ReportSurface::ReportSurface(TCustomQuickRep* report, QWidget* parent)
    : QWidget(parent), report_(report) {
  setGeometry(report->Left, report->Top, report->Width, report->Height);
  // Qt no longer clears the background, so paintEvent must fill the whole widget, even after
  // Detach.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ReportSurface::~ReportSurface() {
  if (report_ != nullptr) report_->surface_ = nullptr;
}

void ReportSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (report_ == nullptr) return;
  const int ppi = ScreenPixelsPerInch();
  const int zoom = report_->Zoom;
  auto px = [&](Tenths t) { return ToScreenPixels(t, ppi, zoom); };
  const TQRPage& page = report_->Page;

  const int left = px(page.LeftMargin), top = px(page.TopMargin);
  const int right = px(page.Width - page.RightMargin), bottom = px(page.Length - page.BottomMargin);
  painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  painter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));

  QFont kindFont("Arial");
  // Left out of the zoom, so the kind stays readable: 9 pixels at 96 per inch, never under 8.
  kindFont.setPixelSize(std::max(8, ppi / 10));
  int bandTop = top;
  for (TQRBand* band : report_->Bands()) {
    const QRect area(left, bandTop, px(band->Size.Width), px(band->Size.Height));
    painter.fillRect(area, FromBgr(forms::ColorToRGB(band->Color)));
    for (forms::TControl* c : band->Controls()) {
      auto* label = dynamic_cast<TQRLabel*>(c);
      if (label == nullptr) continue;
      const QPoint at(area.left() + px(label->Size.Left), area.top() + px(label->Size.Top));
      if (!label->Transparent)
        painter.fillRect(QRect(at, QSize(label->Width, label->Height)),
                         FromBgr(forms::ColorToRGB(label->Color)));
      // The caption's bytes as the printer draws them: one ANSI character per byte.
      printing::PdfCanvas text(&painter);
      text.SetFont(ScreenFont(label->Font));
      const int lineHeight = text.TextHeight("W");
      int lineTop = at.y();
      for (const std::string& line : label->Lines()) {
        text.TextOut(at.x(), lineTop, line);
        lineTop += lineHeight;
      }
    }
    painter.setPen(QPen(QColor(64, 64, 64), 1, Qt::SolidLine));
    // Qt draws a rectangle's outline one pixel past its width and height, so shrinking it keeps
    // the line inside the band.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    // The band's kind stands just below its lower edge, at the left, where the window shows it.
    painter.setFont(kindFont);
    painter.drawText(QRect(area.left() + 2, area.bottom() + 2, area.width() - 4,
                           kindFont.pixelSize() + 4),
                     Qt::AlignLeft | Qt::AlignTop, BandKindName(static_cast<int>(band->BandType)));
    // QRect's bottom is its last row, so the next band starts directly below without a gap.
    bandTop = area.bottom() + 1;
  }
}

QWidget* TCustomQuickRep::CreateWidget(QWidget* parent) {
  auto* surface = new ReportSurface(this, parent);
  // The parent widget, when given, owns the surface; surface_ only refers to it.
  surface_ = surface;
  return surface;
}

void TCustomQuickRep::InvalidateSurface() {
  if (surface_ != nullptr) surface_->update();
}

}  // namespace report
