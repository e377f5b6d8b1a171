#pragma once
// The report pack: the report component with its print and preview operations, its detail band,
// its label, and the print engine each request makes. Lengths are in tenths of a millimetre
// (Units.h); the layout (Layout.h) places rows and turns positions into printer dots.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Component.h"
#include "forms/Events.h"
#include "forms/Graphics.h"
#include "printing/Printer.h"

namespace report {

class TCustomQuickRep;
class TQRPrinter;
class TQRBand;

using TQRReportBeforePrintEvent = std::function<void(TCustomQuickRep* Sender, bool& PrintReport)>;
using TQROnNeedDataEvent = std::function<void(rtl::TObject* Sender, bool& MoreData)>;

enum class TQRUnit { MM, Inches, Pixels, Characters, Native };
enum class TQRBandType { rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader,
                         rbGroupFooter, rbSubDetail, rbColumnHeader, rbOverlay, rbChild };

struct TQRFrame {
  forms::TColor Color = forms::clBlack;
  bool DrawTop = false, DrawBottom = false, DrawLeft = false, DrawRight = false;
};

// Page.Values, in tenths of a millimetre.
struct TQRPage {
  int Columns = 1;
  printing::Orientation Orientation = printing::Orientation::Portrait;
  std::string PaperSize = "A4";
  double BottomMargin = 100, Length = 2970, TopMargin = 300, Width = 2100, LeftMargin = 250,
         RightMargin = 5, ColumnSpace = 0;
};

struct TQRPrinterSettings {
  int Copies = 1;
  bool Duplex = false;
  int FirstPage = 0, LastPage = 0;
  std::string OutputBin = "Auto";
};

// The print engine of one print request or preview: destination, title, progress, the client
// window that receives its progress notices, and its printer device.
class TQRPrinter : public rtl::TObject {
 public:
  const char* ClassName() const override { return "TQRPrinter"; }
  int Progress() const { return progress_; }
  // Keeps the value and posts a notice to the client window.
  void SetProgress(int value);
  std::string Title;
  // ... the rest is the report pack's own (see QuickRep.cpp)
 protected:
  int progress_ = 0;
};

class TQRLabel : public forms::TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TQRLabel"; }
  // Caption: stores the text and lays the label out again (LF taken out of the printed text).
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  // ... settings of the definition (see QuickRep.cpp / Layout.h)
 private:
  std::string caption_ = "Nome";
};

class TQRBand : public forms::TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TQRBand"; }
};

class TCustomQuickRep : public forms::TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TCustomQuickRep"; }
  // The print operation: runs the whole report to the default printer; raises on failure.
  void Print();
  // The preview operation: a preview window with the same rows; returns when it is closed.
  void Preview();
  // The current print engine; nullptr outside a print request or a preview.
  TQRPrinter* QRPrinter() const;

  TQRReportBeforePrintEvent BeforePrint;
  TQROnNeedDataEvent OnNeedData;
  std::string ReportTitle;
  TQRPage Page;
  TQRPrinterSettings PrinterSettings;
};

class TQuickRep : public TCustomQuickRep {
 public:
  using TCustomQuickRep::TCustomQuickRep;
  const char* ClassName() const override { return "TQuickRep"; }
};

}  // namespace report
