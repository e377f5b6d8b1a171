/*
 * Runs a report onto page images in memory and shows them in a window until it is closed. Preview
 * gives RunReport an engine on a PreviewDevice, so the layout code that prints also draws here:
 * each page begun adds a white image and points the canvas at it. After the run the images are
 * copied into the window's labels and an event loop keeps the application served. The Print button
 * calls the report's Print, which makes its own engine.
 */
#include "report/Preview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/Application.h"
#include "forms/Screen.h"
#include "report/QuickRep.h"

namespace report {

// A painter per call: the page images move when a page is added.
void ImageCanvas::FillRect(const printing::DotRect& rect, unsigned color) {
  QPainter painter(image_);
  // The painter lives only for this call, so the glyph code must let go of the pointer before it
  // is destroyed.
  glyphs_.SetPainter(&painter);
  glyphs_.FillRect(rect, color);
  glyphs_.SetPainter(nullptr);
}

void ImageCanvas::TextOut(int x, int y, const std::string& text) {
  QPainter painter(image_);
  glyphs_.SetPainter(&painter);
  glyphs_.TextOut(x, y, text);
  glyphs_.SetPainter(nullptr);
}

PreviewDevice::PreviewDevice(int pixelsPerInch) {
  caps_.dpiX = caps_.dpiY = pixelsPerInch;
  caps_.offsetXDots = caps_.offsetYDots = 0;
  caps_.paperWidthTenths = 2100;
  caps_.paperLengthTenths = 2970;
}

void PreviewDevice::AddPage() {
  const int width = ToScreenPixels(Tenths(caps_.paperWidthTenths), caps_.dpiX, 100);
  const int height = ToScreenPixels(Tenths(caps_.paperLengthTenths), caps_.dpiY, 100);
  QImage page(width, height, QImage::Format_RGB32);
  page.fill(Qt::white);
  // Dots per inch over 0.0254 m: 96 gives 3779.53, stored as 3780.
  const int dotsPerMetre = static_cast<int>(RoundHalfEven(caps_.dpiX / 0.0254));
  page.setDotsPerMeterX(dotsPerMetre);
  page.setDotsPerMeterY(dotsPerMetre);
  pages_.push_back(std::move(page));
  // push_back may move the earlier images, so the canvas is pointed at the new last page every
  // time.
  canvas_.SetImage(&pages_.back());
}

void PreviewDevice::BeginDoc(const std::string& title) {
  title_ = title;
  AddPage();
}

void PreviewDevice::NewPage() {
  AddPage();
}

printing::Canvas& PreviewDevice::PageCanvas() {
  if (pages_.empty()) AddPage();
  return canvas_;
}

TQRStandardPreview::TQRStandardPreview(TCustomQuickRep* report, const std::string& caption)
    : report_(report) {
  setWindowTitle(QString::fromLatin1(caption.c_str()));
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  auto* print = new QPushButton("Print", this);
  connect(print, &QPushButton::clicked, this, [this] { PrintClicked(); });
  tools->addWidget(print);
  tools->addStretch();
  layout->addLayout(tools);
  auto* scroll = new QScrollArea(this);
  auto* pages = new QWidget;
  pagesLayout_ = new QVBoxLayout(pages);
  scroll->setWidget(pages);
  scroll->setWidgetResizable(true);
  scroll->setBackgroundRole(QPalette::Dark);
  layout->addWidget(scroll);
}

void TQRStandardPreview::ShowPages(const std::vector<QImage>& pages) {
  for (const QImage& page : pages) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(page));
    pagesLayout_->addWidget(label, 0, Qt::AlignHCenter);
  }
  pagesLayout_->addStretch();
}

void TQRStandardPreview::PrintClicked() {
  // An error must not cross Qt's event delivery: the application shows it as any other.
  try {
    report_->Print();
  } catch (...) {
    if (forms::Application != nullptr) forms::Application->HandleException(nullptr);
  }
}

void TQRStandardPreview::closeEvent(QCloseEvent* event) {
  closed_ = true;
  QWidget::closeEvent(event);
}

// The preview operation.
void TCustomQuickRep::Preview() {
  // Waiting messages may themselves start a run, so they are let through before busy_ is checked.
  ProcessPendingMessages();
  if (busy_) return;
  auto device = std::make_unique<PreviewDevice>(ScreenPixelsPerInch());
  // Stays valid after the move below: the engine owns the device until Preview returns.
  PreviewDevice* screenPages = device.get();
  auto engine = std::make_unique<TQRPrinter>(std::move(device), TQRDestination::qrdScreen);
  engine->Title = ReportTitle;

  std::unique_ptr<TQRStandardPreview> window;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    window = std::make_unique<TQRStandardPreview>(this, ReportTitle);
    window->showMaximized();
  }
  TQRPrinter* previous = qrPrinter_;
  qrPrinter_ = engine.get();
  // Declared after the engine, so it is destroyed first: qrPrinter_ is restored, also on an
  // exception, before the engine it points to goes.
  struct Release {
    TCustomQuickRep* report;
    TQRPrinter* previous;
    ~Release() { report->qrPrinter_ = previous; }
  } release{this, previous};

  // busy_ is set during this run, so the window's Print button does nothing until it returns.
  RunReport(*engine);
  if (!window) return;  // no widgets to show the pages on
  window->ShowPages(screenPages->Pages());
  // Not modal: the program's other windows stay served while the preview is open.
  for (;;) {
    const bool terminating = forms::Application != nullptr && forms::Application->Terminated();
    if (window->Closed() || terminating) break;
    if (forms::Application != nullptr) {
      forms::Application->ProcessMessages();
      // Handling messages may have closed the window; waiting then could block with no further
      // event to come.
      if (window->Closed() || forms::Application->Terminated()) break;
      forms::CurrentScreen().WaitForEvents();
    } else {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
}

}  // namespace report
