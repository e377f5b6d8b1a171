#include "report/QuickRep.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/Screen.h"
#include "printing/PdfCanvas.h"
#include "report/Surface.h"

namespace report {

namespace {

// Registration runs with the report pack's first object file the program links.
const bool classesRegistered = RegisterReportClasses();

// Runs a cleanup at the end of a scope, also when an exception passes.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

// Courier New's advance per em, for measuring without a GUI (no fonts to ask).
constexpr double kFixedAdvancePerEm = 1229.0 / 2048.0;
constexpr double kLineHeightPerEm = 2320.0 / 2048.0;

// The printer's glyph code at screen pixels, kept for the font last asked for: a label is
// measured on every caption.
printing::PdfCanvas& ScreenGlyphs(const forms::TFont& font) {
  static auto& canvas = *new printing::PdfCanvas;  // kept past the application's fonts
  static printing::FontSpec current;
  static bool set = false;
  const printing::FontSpec wanted = ScreenFont(font);
  if (!set || !(wanted == current)) {
    canvas.SetFont(wanted);
    current = wanted;
    set = true;
  }
  return canvas;
}

}  // namespace

// Without an application object (a test driving the pack alone) the queue is pumped directly.
void ProcessPendingMessages() {
  if (forms::Application != nullptr) {
    forms::Application->ProcessMessages();
    return;
  }
  forms::Message message;
  while (forms::MessageQueue::Instance().Take(message)) forms::MessageQueue::Dispatch(message);
}

int ScreenPixelsPerInch() {
  return forms::CurrentScreen().PixelsPerInch();
}

printing::FontSpec ScreenFont(const forms::TFont& font) {
  printing::FontSpec spec;
  spec.name = font.Name;
  spec.bold = font.Bold;
  spec.weight = font.Bold ? 700 : 400;
  spec.charset = font.Charset;
  spec.heightDots = font.Height;
  spec.color = forms::ColorToRGB(font.Color);
  return spec;
}

// Measured as the label's text prints: one cell per byte in the ANSI code page, each cell a whole
// number of pixels wide.
int ScreenTextWidth(const forms::TFont& font, const std::string& text) {
  if (text.empty()) return 0;
  if (QGuiApplication::instance() == nullptr) {
    const long long cell = RoundHalfEven(kFixedAdvancePerEm * std::abs(font.Height));
    return static_cast<int>(static_cast<long long>(text.size()) * cell);
  }
  return ScreenGlyphs(font).TextWidth(text);
}

int ScreenLineHeight(const forms::TFont& font) {
  if (QGuiApplication::instance() == nullptr)
    return static_cast<int>(RoundHalfEven(kLineHeightPerEm * std::abs(font.Height)));
  return ScreenGlyphs(font).TextHeight("W");
}

// ---- print engine ----

TQRPrinter::TQRPrinter() : device_(printing::Printers().OpenDefaultIfInstalled()) {
  if (device_) initialCaps_ = device_->InitialCaps();
}

void TQRPrinter::SelectDefaultPrinter() {
  device_ = printing::Printers().OpenDefault();
  initialCaps_ = device_->InitialCaps();
}

TQRPrinter::TQRPrinter(std::unique_ptr<printing::PrintDevice> device, TQRDestination destination)
    : Destination(destination), device_(std::move(device)) {
  if (device_) initialCaps_ = device_->InitialCaps();
}

TQRPrinter::~TQRPrinter() = default;

void TQRPrinter::SetProgress(int value) {
  progress_ = value;
  // Posted, not sent: the client reads the value when the run next lets messages through.
  if (Client != 0) forms::MessageQueue::Instance().Post(Client, CM_QRPROGRESSUPDATE, value);
}

// ---- progress window ----

TQRProgressForm::TQRProgressForm(TQRPrinter* engine)
    : TComponent(forms::Application), engine_(engine) {}

void TQRProgressForm::HandleMessage(const forms::Message& message) {
  if (message.id != CM_QRPROGRESSUPDATE || engine_ == nullptr) return;
  ++NoticesTaken;
  const int progress = engine_->Progress();  // the current value, not the notice's
  if (progress % 5 != 0) return;
  Gauge = progress;
  Text = std::to_string(progress) + "%";
  ProcessPendingMessages();
}

// ---- printable controls ----

TCustomQuickRep* TQRControl::Report() const {
  for (forms::TControl* c = Parent(); c != nullptr; c = c->Parent()) {
    if (auto* report = dynamic_cast<TCustomQuickRep*>(c)) return report;
  }
  return nullptr;
}

void TQRLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  Relayout();
}

void TQRLabel::Relayout() {
  std::string printed;
  printed.reserve(caption_.size());
  for (char c : caption_)
    if (c != '\n') printed += c;
  lines_.clear();
  std::string::size_type start = 0;
  for (;;) {
    const auto cr = printed.find('\r', start);
    lines_.push_back(printed.substr(start, cr == std::string::npos ? cr : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  // With AutoSize every line stays whole: the label takes the width of the widest one.
  const int ppi = ScreenPixelsPerInch();
  if (AutoSize) {
    int widest = 0;
    for (const std::string& line : lines_) widest = std::max(widest, ScreenTextWidth(Font, line));
    Width = widest + 1;
    Size.Width = FromScreenPixels(Width, ppi);
    const int lineHeight = ScreenLineHeight(Font) + 1;
    if (Height < lineHeight) {
      Height = lineHeight;
      Size.Height = FromScreenPixels(Height, ppi);
    }
  }
  if (TCustomQuickRep* report = Report()) report->InvalidateSurface();
}

void TQRLabel::Loaded() {
  const int ppi = ScreenPixelsPerInch();
  Font.PixelsPerInch = ppi;
  if (FontSize > 0) Font.Height = FontHeightForPoints(FontSize, ppi);
  Relayout();
}

LabelContent TQRLabel::Content() const {
  LabelContent content;
  content.left = Size.Left;
  content.top = Size.Top;
  content.width = Size.Width;
  content.height = Size.Height;
  content.color = forms::ColorToRGB(Color);
  content.transparent = Transparent;
  content.font = ScreenFont(Font);
  content.fontPoints =
      FontSize > 0 ? FontSize : PointsForFontHeight(Font.Height, Font.PixelsPerInch);
  content.lines = lines_;
  return content;
}

BandContent TQRBand::Content() const {
  BandContent content;
  content.height = Size.Height;
  content.width = Size.Width;
  content.color = forms::ColorToRGB(Color);
  for (forms::TControl* c : Controls()) {
    if (auto* label = dynamic_cast<TQRLabel*>(c)) content.labels.push_back(label->Content());
  }
  return content;
}

// ---- report ----

namespace {

// Makes and drops an engine for the default printer, so that a setup with printers but no
// default fails the report's creation. Runs before the report joins its owner.
forms::TComponent* ProbeDefaultPrinter(forms::TComponent* owner) {
  if (owner != nullptr) TQRPrinter probe;  // selects nothing when no printer is installed
  return owner;
}

}  // namespace

TCustomQuickRep::TCustomQuickRep(forms::TComponent* owner) : TControl(ProbeDefaultPrinter(owner)) {
  (void)classesRegistered;
  if (auto* form = dynamic_cast<forms::TForm*>(owner)) form->Scaled = false;
  UpdateScreenSize();
}

TCustomQuickRep::~TCustomQuickRep() {
  if (surface_ != nullptr) static_cast<ReportSurface*>(surface_)->Detach();
}

void TCustomQuickRep::UpdateScreenSize() {
  const int ppi = ScreenPixelsPerInch();
  Width = ToScreenPixels(Page.Width, ppi, Zoom);
  Height = ToScreenPixels(Page.Length, ppi, Zoom);
}

void TCustomQuickRep::Loaded() {
  UpdateScreenSize();
}

std::vector<TQRBand*> TCustomQuickRep::Bands() const {
  std::vector<TQRBand*> bands;
  for (forms::TControl* c : Controls()) {
    if (auto* band = dynamic_cast<TQRBand*>(c)) bands.push_back(band);
  }
  return bands;
}

void TCustomQuickRep::SetFunction(const std::string& name, const std::string& value) {
  for (auto& [key, expression] : Functions) {
    if (key == name) {
      expression = value;
      return;
    }
  }
}

void TCustomQuickRep::Print() {
  if (busy_) return;
  auto engine = std::make_unique<TQRPrinter>();
  if (!engine->PrinterInstalled()) return;
  engine->Destination = TQRDestination::qrdPrinter;
  auto progress = std::make_unique<TQRProgressForm>(engine.get());
  if (ShowProgress) progress->Show();
  engine->Client = progress->Handle();

  TQRPrinter* previous = qrPrinter_;  // a preview's engine, when printed from its window
  qrPrinter_ = engine.get();
  progressWindow_ = progress.get();
  ScopeExit release([&] {
    qrPrinter_ = previous;
    progressWindow_ = nullptr;
    engine.reset();
    progress.reset();
  });
  RunReport(*qrPrinter_);
}

void TCustomQuickRep::RunReport(TQRPrinter& engine) {
  busy_ = true;
  ScopeExit idle([this] { busy_ = false; });

  bool printReport = true;
  if (BeforePrint) BeforePrint(this, printReport);
  if (!printReport) return;

  const TQRUnit savedUnits = Units;
  Units = TQRUnit::Native;
  ScopeExit restoreUnits([this, savedUnits] { Units = savedUnits; });

  printing::JobSettings settings;
  settings.wantA4 = Page.PaperSize == "A4";
  settings.orientation = Page.Orientation;
  settings.copies = PrinterSettings.Copies;
  settings.automaticBin = PrinterSettings.OutputBin == "Auto";
  settings.duplex = PrinterSettings.Duplex;
  settings.firstPage = PrinterSettings.FirstPage;
  settings.lastPage = PrinterSettings.LastPage;
  engine.Title = ReportTitle;
  SetFunction("REPORTTITLE", "'" + ReportTitle + "'");

  // A printer run takes the default printer as it is now, with its current defaults; the borders
  // are measured on it before the report's paper and orientation are applied.
  if (engine.Destination == TQRDestination::qrdPrinter) engine.SelectDefaultPrinter();
  printing::PrintDevice& device = *engine.Device();
  device.ApplySettings(settings);
  const PageGeometry geometry{Page.BottomMargin, Page.Length,      Page.TopMargin,  Page.Width,
                              Page.LeftMargin,   Page.RightMargin, Page.ColumnSpace};
  // While the system spools the job, the application's windows stay served; the job goes on.
  auto abortCheck = [] {
    ProcessPendingMessages();
    return true;
  };
  Layout layout(geometry, device, engine.Title, engine.InitialCaps(), device.Caps(),
                ScreenPixelsPerInch(), abortCheck);
  pageNumber_ = 0;
  SetFunction("COLUMNNUMBER", "1");
  try {
    RunBands(layout);
  } catch (...) {
    layout.Abandon();
    throw;
  }
  // The page is complete (no footer, no frame to add): the units go back before the job ends.
  Units = savedUnits;
  layout.Finish();
}

void TCustomQuickRep::RunBands(Layout& layout) {
  TQRBand* detail = nullptr;
  for (TQRBand* band : Bands()) {
    if (band->BandType == TQRBandType::rbDetail) {
      detail = band;
      break;
    }
  }
  bool moreData = true;
  if (OnNeedData) OnNeedData(this, moreData);
  // Without a data set an empty report prints nothing, PrintIfEmpty or not.
  if (!moreData) return;
  ProcessPendingMessages();
  while (moreData) {
    ProcessPendingMessages();
    if (detail != nullptr) {
      layout.PrintBand(detail->Content());
      if (layout.PageCount() != pageNumber_) {
        pageNumber_ = layout.PageCount();
        SetFunction("PAGENUMBER", std::to_string(pageNumber_));
      }
    }
    moreData = false;
    if (OnNeedData)
      OnNeedData(this, moreData);
    else
      break;
  }
}

}  // namespace report
