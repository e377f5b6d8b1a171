#pragma once
// The report pack: the report component with its print and preview operations, its bands, its
// labels, the print engine each request makes and the progress window that listens to it.
// Lengths are tenths of a millimetre (Units.h); the page arithmetic lives in Layout.h.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/Component.h"
#include "forms/Events.h"
#include "forms/Graphics.h"
#include "forms/MessageQueue.h"
#include "printing/Printer.h"
#include "report/Layout.h"
#include "report/Units.h"

class QWidget;

namespace report {

class TCustomQuickRep;
class TQRPrinter;
class TQRBand;

using TQRReportBeforePrintEvent = std::function<void(TCustomQuickRep* Sender, bool& PrintReport)>;
using TQROnNeedDataEvent = std::function<void(rtl::TObject* Sender, bool& MoreData)>;

enum class TQRUnit { MM, Inches, Pixels, Characters, Native };
enum class TQRBandType {
  rbTitle,
  rbPageHeader,
  rbDetail,
  rbPageFooter,
  rbSummary,
  rbGroupHeader,
  rbGroupFooter,
  rbSubDetail,
  rbColumnHeader,
  rbOverlay,
  rbChild
};
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TQRDestination { qrdPrinter, qrdScreen };

// The notice a print engine posts to its client window when its progress changes.
inline constexpr int CM_QRPROGRESSUPDATE = forms::WM_USER + 1;

inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

struct TQRFrame {
  forms::TColor Color = forms::clBlack;
  bool DrawTop = false, DrawBottom = false, DrawLeft = false, DrawRight = false;
};

// The page of a report; Page.Values are stored in this order of the page's properties.
struct TQRPage {
  int Columns = 1;
  printing::Orientation Orientation = printing::Orientation::Portrait;
  std::string PaperSize = "A4";
  Tenths BottomMargin{100}, Length{2970}, TopMargin{300}, Width{2100}, LeftMargin{250},
      RightMargin{5}, ColumnSpace{0};
};

struct TQRPrinterSettings {
  int Copies = 1;
  bool Duplex = false;
  int FirstPage = 0, LastPage = 0;
  std::string OutputBin = "Auto";
};

// Stored size of a band or label; left and top of a label are relative to its band.
struct TQRSize {
  Tenths Height, Left, Top, Width;
};

// The print engine of one print request or preview: its destination, the job title, the run's
// progress, the client window that gets its progress notices, and the device it prints on. It
// holds no layout state; the report's run does.
class TQRPrinter : public rtl::TObject {
 public:
  // An engine for the system's default printer: counts the installed printers and, when there is
  // one, opens the default (raising EPrinter when none is the default).
  TQRPrinter();
  // An engine on a given device (the preview's screen pages).
  TQRPrinter(std::unique_ptr<printing::PrintDevice> device, TQRDestination destination);
  ~TQRPrinter() override;
  const char* ClassName() const override { return "TQRPrinter"; }

  int Progress() const { return progress_; }
  // Keeps the value and posts a notice to the client window.
  void SetProgress(int value);

  // Selects the system's default printer again, with its current settings (raises as the
  // constructor does); the borders of InitialCaps are then that printer's.
  void SelectDefaultPrinter();

  bool PrinterInstalled() const { return device_ != nullptr; }
  printing::PrintDevice* Device() const { return device_.get(); }
  // The device's caps when it was selected, before any job settings.
  const printing::DeviceCaps& InitialCaps() const { return initialCaps_; }

  std::string Title;
  TQRDestination Destination = TQRDestination::qrdPrinter;
  forms::WindowHandle Client = 0;

 protected:
  int progress_ = 0;

 private:
  std::unique_ptr<printing::PrintDevice> device_;
  printing::DeviceCaps initialCaps_;
};

// The progress window of a print request: caption, gauge, one line of text and a Cancel button.
// It lives for one request, owned by the application object (when there is one), hidden unless
// the report's ShowProgress is on, and follows the
// engine's notices: on each one it reads the engine's current progress, and on a multiple of 5
// moves its gauge and lets waiting messages through.
class TQRProgressForm : public forms::TComponent, public forms::MessageTarget {
 public:
  explicit TQRProgressForm(TQRPrinter* engine);
  const char* ClassName() const override { return "TQRProgressForm"; }
  void HandleMessage(const forms::Message& message) override;
  void Show() { visible_ = true; }
  bool Visible() const { return visible_; }

  std::string Caption = "Printing progress";
  std::string CancelCaption = "Cancel";
  int GaugeMin = 0, GaugeMax = 100;
  int Gauge = 0;
  std::string Text;
  int NoticesTaken = 0;

 private:
  TQRPrinter* engine_;
  bool visible_ = false;
};

// Base of the report's printable parts: frame, colour and stored size.
class TQRControl : public forms::TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TQRControl"; }
  // The report this control stands on, or nullptr.
  TCustomQuickRep* Report() const;

  TQRFrame Frame;
  forms::TColor Color = forms::clWhite;
  TQRSize Size;
};

class TQRLabel : public TQRControl {
 public:
  using TQRControl::TQRControl;
  const char* ClassName() const override { return "TQRLabel"; }
  // Stores the text as the caption and as the text to print (without its LF bytes), cuts it into
  // lines at each CR, and lays the label out again.
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  // The lines the label prints next.
  const std::vector<std::string>& Lines() const { return lines_; }
  // FontSize applies here: the font becomes that size at the screen's resolution.
  void Loaded() override;

  TAlignment Alignment = TAlignment::taLeftJustify;
  bool AlignToBand = false;
  bool AutoSize = true;
  bool AutoStretch = false;
  forms::TFont Font;
  int FontSize = 0;  // 0: taken from Font.Height
  bool ParentFont = true;
  bool Transparent = false;
  bool WordWrap = true;

  LabelContent Content() const;

 private:
  void Relayout();
  std::string caption_ = "Nome";
  std::vector<std::string> lines_{"Nome"};
};

class TQRBand : public TQRControl {
 public:
  using TQRControl::TQRControl;
  const char* ClassName() const override { return "TQRBand"; }

  bool AlignToBottom = false;
  bool ForceNewColumn = false;
  bool ForceNewPage = false;
  TQRBandType BandType = TQRBandType::rbTitle;

  BandContent Content() const;
};

class TCustomQuickRep : public forms::TControl {
 public:
  // With an owner and at least one printer installed, makes and drops an engine for the default
  // printer (which fails without one) and switches the owner form's scaling off.
  explicit TCustomQuickRep(forms::TComponent* owner = nullptr);
  ~TCustomQuickRep() override;
  const char* ClassName() const override { return "TCustomQuickRep"; }

  // The print operation: runs the whole report to the default printer; raises on failure and
  // does nothing without a printer or while a run is under way.
  void Print();
  // The preview operation: a preview window with the same rows; returns when it is closed.
  void Preview();
  // The current print engine; nullptr outside a print request or a preview.
  TQRPrinter* QRPrinter() const { return qrPrinter_; }
  // The progress window of the print request under way; nullptr outside one.
  TQRProgressForm* ProgressWindow() const { return progressWindow_; }
  bool Busy() const { return busy_; }

  // Sets Width and Height from the page at the screen's resolution and Zoom.
  void UpdateScreenSize();
  void Loaded() override;
  QWidget* CreateWidget(QWidget* parent) override;
  // Asks the layout surface on screen, if any, to draw again.
  void InvalidateSurface();
  // The detail bands on this report, in order.
  std::vector<TQRBand*> Bands() const;

  TQRReportBeforePrintEvent BeforePrint;
  TQROnNeedDataEvent OnNeedData;
  std::string ReportTitle;
  TQRPage Page;
  TQRPrinterSettings PrinterSettings;
  TQRFrame Frame;
  forms::TFont Font;
  std::vector<std::pair<std::string, std::string>> Functions;  // name, value expression
  std::vector<std::string> Options;                            // FirstPageHeader, ...
  bool PrintIfEmpty = true;
  bool ShowProgress = true;
  bool SnapToGrid = true;
  TQRUnit Units = TQRUnit::MM;
  int Zoom = 100;

  // Of the last run: pages begun.
  int PageNumber() const { return pageNumber_; }

 private:
  // The report run on an engine that is ready to take the job settings.
  void RunReport(TQRPrinter& engine);
  void RunBands(Layout& layout);
  void SetFunction(const std::string& name, const std::string& value);

  TQRPrinter* qrPrinter_ = nullptr;
  TQRProgressForm* progressWindow_ = nullptr;
  bool busy_ = false;
  int pageNumber_ = 0;
  QWidget* surface_ = nullptr;  // owned by the form's window; cleared when it goes
  friend class ReportSurface;
};

class TQuickRep : public TCustomQuickRep {
 public:
  using TCustomQuickRep::TCustomQuickRep;
  const char* ClassName() const override { return "TQuickRep"; }
};

// Lets the application's waiting window messages through (the queue alone without one).
void ProcessPendingMessages();

// The screen's pixels per inch, as the label and the report's size use it.
int ScreenPixelsPerInch();

// A font as the canvases take it, its height in screen pixels.
printing::FontSpec ScreenFont(const forms::TFont& font);

// Measures a line of text in a font at the screen (pixels), and the font's line height.
int ScreenTextWidth(const forms::TFont& font, const std::string& text);
int ScreenLineHeight(const forms::TFont& font);

// Registers TQRControl, TQuickRep, TQRBand and TQRLabel with their properties (done once, from a
// static initialiser of the report pack; calling it again does nothing).
bool RegisterReportClasses();

}  // namespace report
