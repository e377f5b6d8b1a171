#include "report/Layout.h"

#include <utility>

namespace report {

Layout::Layout(const PageGeometry& page, printing::PrintDevice& device, std::string title,
               const printing::DeviceCaps& initialCaps, const printing::DeviceCaps& caps,
               int screenPixelsPerInch, printing::AbortCheck abortCheck)
    : page_(page),
      device_(device),
      title_(std::move(title)),
      caps_(caps),
      borderLeft_(BorderFromDots(initialCaps.offsetXDots, initialCaps.dpiX)),
      borderTop_(BorderFromDots(initialCaps.offsetYDots, initialCaps.dpiY)),
      screenPixelsPerInch_(screenPixelsPerInch),
      abortCheck_(std::move(abortCheck)),
      currentX_(WholeTenths(page.leftMargin)) {}

bool Layout::NeedsNewPage(Tenths bandHeight) const {
  if (pageCount_ == 0) return true;
  const Tenths height = WholeTenths(bandHeight);
  const Tenths footers{0};  // the report has no page footer band
  const Tenths spaceLeft =
      WholeTenths(Tenths(caps_.paperLengthTenths) - page_.bottomMargin - footers - currentY_);
  // A band that could never fit an empty page does not break the page.
  const Tenths usable = page_.length - page_.topMargin - page_.bottomMargin;
  return height > spaceLeft && height <= usable;
}

void Layout::NewPage() {
  // The page under way gets nothing more: there is no page footer and no frame.
  if (!jobOpen_) {
    device_.SetAbortCheck(abortCheck_);
    device_.BeginDoc(title_);
    jobOpen_ = true;
  } else {
    device_.NewPage();
  }
  ++pageCount_;
  currentX_ = WholeTenths(page_.leftMargin);
  currentY_ = WholeTenths(page_.topMargin);
}

void Layout::PrintBand(const BandContent& band) {
  if (NeedsNewPage(band.height)) NewPage();
  printing::Canvas& canvas = device_.PageCanvas();
  const printing::DotRect area{DeviceX(currentX_), DeviceY(currentY_),
                               DeviceX(currentX_ + band.width), DeviceY(currentY_ + band.height)};
  canvas.FillRect(area, band.color);
  for (const LabelContent& label : band.labels) PrintLabel(label, currentX_, currentY_);
  const Tenths expansion{0};  // labels never stretch the band
  currentY_ += WholeTenths(band.height + expansion);
}

printing::FontSpec Layout::DeviceFont(const LabelContent& label) const {
  printing::FontSpec font = label.font;
  // At another resolution than the screen's the size in points is kept, not the pixel height.
  if (caps_.dpiY != screenPixelsPerInch_)
    font.heightDots = FontHeightForPoints(label.fontPoints, caps_.dpiY);
  return font;
}

void Layout::PrintLabel(const LabelContent& label, Tenths bandX, Tenths bandY) {
  printing::Canvas& canvas = device_.PageCanvas();
  canvas.SetFont(DeviceFont(label));
  const Tenths left = bandX + label.left;
  const Tenths top = bandY + label.top;
  const Tenths lineHeight(canvas.TextHeight("W") / (caps_.dpiY / 254.0));
  if (!label.transparent) {
    canvas.FillRect(
        {DeviceX(left), DeviceY(top), DeviceX(left + label.width), DeviceY(top + label.height)},
        label.color);
  }
  const Tenths lastBottom = top + label.height + Tenths(1);
  Tenths lineTop = top;
  for (const std::string& line : label.lines) {
    if (lineTop + lineHeight > lastBottom) break;  // does not fit: dropped without a word
    if (!line.empty()) canvas.TextOut(DeviceX(left), DeviceY(lineTop), line);
    lineTop += lineHeight;
  }
}

void Layout::Finish() {
  if (!jobOpen_) return;
  jobOpen_ = false;
  device_.EndDoc();
}

void Layout::Abandon() noexcept {
  if (!jobOpen_) return;
  jobOpen_ = false;
  try {
    device_.EndDoc();
  } catch (...) {
    // The first error is the one the caller sees.
  }
}

}  // namespace report
