#pragma once
// The screen as a print destination: a device whose pages are images at the screen's density,
// and the standard preview window that shows them with a button that prints the report.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "printing/PdfCanvas.h"
#include "printing/Printer.h"

class QVBoxLayout;

namespace report {

class TCustomQuickRep;

// A printing::Canvas on a QImage, drawn by the printer's own canvas code: text is one glyph of
// the font's ANSI (Windows-1252) character per byte, at the font's whole-pixel advance.
class ImageCanvas : public printing::Canvas {
 public:
  explicit ImageCanvas(QImage* image) : image_(image) {}
  void SetFont(const printing::FontSpec& font) override { glyphs_.SetFont(font); }
  void FillRect(const printing::DotRect& rect, unsigned color) override;
  int TextHeight(const std::string& text) override { return glyphs_.TextHeight(text); }
  int TextWidth(const std::string& text) override { return glyphs_.TextWidth(text); }
  void TextOut(int x, int y, const std::string& text) override;
  void SetImage(QImage* image) { image_ = image; }

 private:
  QImage* image_;
  printing::PdfCanvas glyphs_;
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
