#pragma once
// The page arithmetic of one report run: where the next row goes, when a page is full, how a
// band and its labels are drawn on the device's canvas, and how positions become device dots.
// It knows nothing of components or widgets: the report hands it plain descriptions of the page,
// the band and the labels, and it talks only to a printing::PrintDevice.

#include <string>
#include <vector>

#include "printing/Printer.h"
#include "report/Units.h"

namespace report {

// The page of the definition; margins from the sheet's edges.
struct PageGeometry {
  Tenths bottomMargin{100}, length{2970}, topMargin{300}, width{2100}, leftMargin{250},
      rightMargin{5}, columnSpace{0};
};

// One label as it prints: place relative to its band, its area, its font and its lines.
struct LabelContent {
  Tenths left, top, width, height;
  unsigned color = 0xFFFFFF;  // 0x00BBGGRR
  bool transparent = false;
  printing::FontSpec font;  // height in screen pixels (at screenPixelsPerInch)
  int fontPoints = 10;      // size in points, for a device of another resolution
  std::vector<std::string> lines;
};

// One band as it prints.
struct BandContent {
  Tenths height, width;
  unsigned color = 0xFFFFFF;
  std::vector<LabelContent> labels;
};

class Layout {
 public:
  // initialCaps: the device before the job's settings (its printing offset gives the borders);
  // caps: the device after them (resolution, paper length). Nothing is sent until the first band.
  // abortCheck is registered with the job when it opens.
  Layout(const PageGeometry& page, printing::PrintDevice& device, std::string title,
         const printing::DeviceCaps& initialCaps, const printing::DeviceCaps& caps,
         int screenPixelsPerInch, printing::AbortCheck abortCheck = {});

  // Band print: space check (and new page), row area, labels, advance.
  void PrintBand(const BandContent& band);
  // Whether a band of this height needs a new page before it.
  bool NeedsNewPage(Tenths bandHeight) const;
  void NewPage();
  // Ends the job when a page was begun; otherwise nothing reaches the device.
  void Finish();
  // After a failure: ends an open job, ignoring a second error.
  void Abandon() noexcept;

  int DeviceX(Tenths x) const { return ToDots(x, borderLeft_, caps_.dpiX); }
  int DeviceY(Tenths y) const { return ToDots(y, borderTop_, caps_.dpiY); }
  // The font the device's canvas takes for a label.
  printing::FontSpec DeviceFont(const LabelContent& label) const;

  Tenths CurrentX() const { return currentX_; }
  Tenths CurrentY() const { return currentY_; }
  int PageCount() const { return pageCount_; }
  bool PageBegun() const { return pageCount_ > 0; }
  bool JobOpen() const { return jobOpen_; }
  Tenths BorderLeft() const { return borderLeft_; }
  Tenths BorderTop() const { return borderTop_; }

 private:
  void PrintLabel(const LabelContent& label, Tenths bandX, Tenths bandY);

  PageGeometry page_;
  printing::PrintDevice& device_;
  std::string title_;
  printing::DeviceCaps caps_;
  Tenths borderLeft_, borderTop_;
  int screenPixelsPerInch_;
  printing::AbortCheck abortCheck_;
  Tenths currentX_, currentY_{-1};
  int pageCount_ = 0;
  bool jobOpen_ = false;
};

}  // namespace report
