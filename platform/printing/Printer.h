#pragma once
// The system's printers as the report pack sees them: how many are installed, the default one,
// and a print device for it that takes the job's settings, opens one job, draws its pages and
// sends them. The real system is CUPS (CupsPrinters.h); tests may install another PrinterSystem.
//
// Errors: a failed system query raises rtl::EWin32Error; printers without a default raise
// rtl::EPrinter "There is no default printer currently selected"; a printer that cannot be driven
// raises rtl::EPrinter "Printer selected is not valid"; a job the system refuses raises
// rtl::EPrinter with the system's own message.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "printing/Canvas.h"

namespace printing {

inline constexpr const char* kNoDefaultPrinter = "There is no default printer currently selected";
inline constexpr const char* kPrinterNotValid = "Printer selected is not valid";

enum class Orientation { Portrait, Landscape };

// What the report asks of the job; everything else keeps the printer's own defaults.
struct JobSettings {
  bool wantA4 = true;  // A4 when the printer offers it, else its default paper
  Orientation orientation = Orientation::Portrait;
  int copies = 1;
  bool automaticBin = true;         // automatic source when selectable, else the first
  bool duplex = false;              // false: two-sided short edge only if the printer's default
  int firstPage = 0, lastPage = 0;  // 0, 0: no page range
};

// What the layout needs of the device, in the device's own terms.
struct DeviceCaps {
  int dpiX = 600, dpiY = 600;
  int offsetXDots = 0, offsetYDots = 0;  // printable area's corner from the sheet's corner
  int paperWidthTenths = 2100;           // the job's own paper, in tenths of a millimetre
  int paperLengthTenths = 2970;
};

// Called while the system spools a job; false cancels the job.
using AbortCheck = std::function<bool()>;

// One selected printer and, once BeginDoc has run, its one job.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  // The caps with the printer's own paper, before any settings are applied (borders are taken
  // from here).
  virtual DeviceCaps InitialCaps() const = 0;
  // Apply the job's settings; the caps then describe the job's paper.
  virtual void ApplySettings(const JobSettings& settings) = 0;
  virtual DeviceCaps Caps() const = 0;
  // Open the job with this document name and begin its first page.
  virtual void BeginDoc(const std::string& title) = 0;
  virtual void NewPage() = 0;
  // End the last page and send the job; raises EPrinter when the system refuses it.
  virtual void EndDoc() = 0;
  virtual Canvas& PageCanvas() = 0;
  // Registered with the job when it opens; the device calls it while it spools the job.
  void SetAbortCheck(AbortCheck check) { abortCheck_ = std::move(check); }

 protected:
  // Whether the job goes on: asks the abort check, when one is registered.
  bool GoOn() const { return !abortCheck_ || abortCheck_(); }

 private:
  AbortCheck abortCheck_;
};

class PrinterSystem {
 public:
  virtual ~PrinterSystem() = default;
  virtual int InstalledCount() = 0;                        // raises EWin32Error
  virtual std::unique_ptr<PrintDevice> OpenDefault() = 0;  // raises EPrinter / EWin32Error
  // The default printer, or none when no printer is installed; raises as OpenDefault does. A
  // system that can tell the two apart in one look-up overrides it.
  virtual std::unique_ptr<PrintDevice> OpenDefaultIfInstalled() {
    return InstalledCount() > 0 ? OpenDefault() : nullptr;
  }
};

// The system in use: CUPS unless a test has installed another.
PrinterSystem& Printers();
void SetPrinters(PrinterSystem* system);  // nullptr restores CUPS

}  // namespace printing
