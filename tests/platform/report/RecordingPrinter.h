#pragma once
// A recording printer system for the report pack's unit tests: a configurable set of installed
// printers whose default device records every call, and a canvas that records what is drawn
// with fixed metrics (Courier New's advance and line height), so expected dots can be computed.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printing/Printer.h"
#include "rtl/Exception.h"

namespace report_test {

struct DrawOp {
  enum Kind { Font, Fill, Text } kind;
  int page = 0;  // 1-based page of the job
  printing::FontSpec font;
  printing::DotRect rect;
  unsigned color = 0;
  int x = 0, y = 0;
  std::string text;
};

// Everything the devices of one test saw.
struct DeviceLog {
  std::vector<std::string> calls;  // "ApplySettings", "BeginDoc", "NewPage", "EndDoc"
  printing::JobSettings settings;
  int applyCount = 0;
  std::string title;
  std::vector<DrawOp> ops;
  int opened = 0, freed = 0;
  int page = 0;

  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }
  std::vector<DrawOp> Texts() const {
    std::vector<DrawOp> texts;
    for (const auto& op : ops)
      if (op.kind == DrawOp::Text) texts.push_back(op);
    return texts;
  }
};

class RecordingCanvas : public printing::Canvas {
 public:
  explicit RecordingCanvas(DeviceLog& log) : log_(log) {}
  void SetFont(const printing::FontSpec& font) override {
    font_ = font;
    log_.ops.push_back({DrawOp::Font, log_.page, font, {}, 0, 0, 0, {}});
  }
  void FillRect(const printing::DotRect& rect, unsigned color) override {
    log_.ops.push_back({DrawOp::Fill, log_.page, font_, rect, color, 0, 0, {}});
  }
  // Courier New: 2320/2048 em high, 1229/2048 em wide per character.
  int TextHeight(const std::string&) override {
    return static_cast<int>(std::lround(std::abs(font_.heightDots) * 2320.0 / 2048.0));
  }
  int TextWidth(const std::string& text) override {
    return static_cast<int>(
        std::lround(text.size() * std::abs(font_.heightDots) * 1229.0 / 2048.0));
  }
  void TextOut(int x, int y, const std::string& text) override {
    log_.ops.push_back({DrawOp::Text, log_.page, font_, {}, 0, x, y, text});
  }

 private:
  DeviceLog& log_;
  printing::FontSpec font_;
};

class RecordingDevice : public printing::PrintDevice {
 public:
  RecordingDevice(DeviceLog& log, printing::DeviceCaps initial, printing::DeviceCaps afterSettings)
      : log_(log), initial_(initial), caps_(initial), afterSettings_(afterSettings), canvas_(log) {
    ++log_.opened;
  }
  ~RecordingDevice() override { ++log_.freed; }
  printing::DeviceCaps InitialCaps() const override { return initial_; }
  void ApplySettings(const printing::JobSettings& settings) override {
    log_.calls.push_back("ApplySettings");
    log_.settings = settings;
    ++log_.applyCount;
    caps_ = afterSettings_;
  }
  printing::DeviceCaps Caps() const override { return caps_; }
  void BeginDoc(const std::string& title) override {
    log_.calls.push_back("BeginDoc");
    log_.title = title;
    log_.page = 1;
  }
  void NewPage() override {
    log_.calls.push_back("NewPage");
    ++log_.page;
  }
  void EndDoc() override {
    log_.calls.push_back("EndDoc");
    if (onEndDoc) onEndDoc([this] { return GoOn(); });
    if (failEndDoc) throw rtl::EPrinter("The job was refused");
  }
  printing::Canvas& PageCanvas() override { return canvas_; }
  bool failEndDoc = false;
  // Runs while the job is sent, with the job's abort check.
  std::function<void(const std::function<bool()>& goOn)> onEndDoc;

 private:
  DeviceLog& log_;
  printing::DeviceCaps initial_, caps_, afterSettings_;
  RecordingCanvas canvas_;
};

// Installed printers as a test sets them up.
class RecordingPrinters : public printing::PrinterSystem {
 public:
  int InstalledCount() override {
    ++countQueries;
    return installed;
  }
  std::unique_ptr<printing::PrintDevice> OpenDefault() override {
    ++openQueries;
    if (!hasDefault) throw rtl::EPrinter(printing::kNoDefaultPrinter);
    auto device = std::make_unique<RecordingDevice>(
        log, initialCaps, afterSettingsCaps ? *afterSettingsCaps : initialCaps);
    device->failEndDoc = failEndDoc;
    device->onEndDoc = onEndDoc;
    return device;
  }

  int installed = 1;
  bool hasDefault = true;
  bool failEndDoc = false;
  std::function<void(const std::function<bool()>& goOn)> onEndDoc;
  printing::DeviceCaps initialCaps;  // 600 dpi, no offset, A4
  std::unique_ptr<printing::DeviceCaps> afterSettingsCaps;
  int countQueries = 0, openQueries = 0;
  DeviceLog log;
};

// Installs a RecordingPrinters for the lifetime of the object.
class ScopedPrinters {
 public:
  ScopedPrinters() { printing::SetPrinters(&printers); }
  ~ScopedPrinters() { printing::SetPrinters(nullptr); }
  RecordingPrinters printers;
};

}  // namespace report_test
