#pragma once
// The screen as a print destination: a device whose pages are images at the screen's density,
// and the standard preview window that shows them with a button that prints the report.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "printing/Printer.h"

class QVBoxLayout;

namespace report {

class TCustomQuickRep;

// A printing::Canvas on a QImage; text is one Latin-1 character per byte.
class ImageCanvas : public printing::Canvas {
 public:
  explicit ImageCanvas(QImage* image) : image_(image) {}
  void SetFont(const printing::FontSpec& font) override;
  void FillRect(const printing::DotRect& rect, unsigned color) override;
  int TextHeight(const std::string& text) override;
  int TextWidth(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void SetImage(QImage* image) { image_ = image; }

 private:
  QImage* image_;
  printing::FontSpec font_;
};

// Pages drawn at the screen's pixels per inch on an A4 sheet with no unprintable border.
class PreviewDevice : public printing::PrintDevice {
 public:
  explicit PreviewDevice(int pixelsPerInch);
  printing::DeviceCaps InitialCaps() const override { return caps_; }
  void ApplySettings(const printing::JobSettings& settings) override { settings_ = settings; }
  printing::DeviceCaps Caps() const override { return caps_; }
  void BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override { ended_ = true; }
  printing::Canvas& PageCanvas() override;

  const std::vector<QImage>& Pages() const { return pages_; }
  const std::string& Title() const { return title_; }
  bool Ended() const { return ended_; }

 private:
  void AddPage();
  printing::DeviceCaps caps_;
  printing::JobSettings settings_;
  std::vector<QImage> pages_;
  ImageCanvas canvas_{nullptr};
  std::string title_;
  bool ended_ = false;
};

// The standard preview window: a top-level window captioned with the report's title, showing
// the pages one under the other, with a "Print" button that prints the report.
class TQRStandardPreview : public QWidget {
 public:
  TQRStandardPreview(TCustomQuickRep* report, const std::string& caption);
  void ShowPages(const std::vector<QImage>& pages);
  bool Closed() const { return closed_; }
  // The print button, for tests and keyboard users alike.
  void PrintClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TCustomQuickRep* report_;
  QVBoxLayout* pagesLayout_ = nullptr;
  bool closed_ = false;
};

}  // namespace report
