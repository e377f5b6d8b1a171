#pragma once
// The CUPS printer system: the destinations of the scheduler named by CUPS_SERVER (or the
// client.conf default), the default one as lp finds it (cupsGetNamedDest: LPDEST, PRINTER, the
// user's and the system's lpoptions Default, the server's default), and a print device that sends
// each document as one PDF job.
//
// Requests: selecting the default printer is one look-up and one cupsCopyDestInfo; the list of
// destinations is asked for only when there is no default, to tell "no printer" from "no default".
// A job is Create-Job and Send-Document.
//
// How the answers of CUPS stand for the errors of the printer layer:
// - no scheduler to reach (IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) or a scheduler without queues
//   (IPP_STATUS_ERROR_NOT_FOUND, "No destinations added.") is "no printer installed";
// - any other error status of the destination list is the failed system query: EWin32Error whose
//   code is the IPP status number (e.g. 0x0401 forbidden = 1025) and whose text says what failed
//   (SchedulerConnection::FailureText: the scheduler's message, the socket's error, the status);
// - queues without a default destination: EPrinter "There is no default printer currently
//   selected";
// - a listed destination whose capabilities cannot be read (cupsCopyDestInfo fails: the queue's
//   printer cannot be reached): EPrinter "Printer selected is not valid";
// - a job or document the scheduler refuses (status above IPP_STATUS_OK_CONFLICTING, or a failed
//   HTTP transfer): EPrinter with the scheduler's message, e.g. "... not accepting jobs" (0x0506).
//
// A job is never left open at the scheduler: an exception, an abort check that says stop, or
// SIGTERM/SIGINT (JobSignals.h) between Create-Job and the document's end cancels it.

#include <cups/cups.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/PdfCanvas.h"
#include "printing/PdfDocument.h"
#include "printing/Printer.h"
#include "printing/SchedulerConnection.h"

namespace printing {

class CupsPrinters : public PrinterSystem {
 public:
  int InstalledCount() override;
  std::unique_ptr<PrintDevice> OpenDefault() override;
  std::unique_ptr<PrintDevice> OpenDefaultIfInstalled() override;
};

// One CUPS destination and at most one job. The page is a PDF drawn in memory at the printer's
// resolution; the job is created and the document sent when the document ends, so nothing reaches
// the scheduler for a run that never begins a document. Device dots count from the printable
// area's corner, as on a printer's device context: the page is shifted by the job paper's margins.
class CupsPrintDevice : public PrintDevice {
 public:
  // Takes ownership of dest (one destination, freed with cupsFreeDests(1, dest)) and info, read
  // on scheduler, which then carries the device's job.
  CupsPrintDevice(std::unique_ptr<SchedulerConnection> scheduler, cups_dest_t* dest,
                  cups_dinfo_t* info);
  ~CupsPrintDevice() override;
  CupsPrintDevice(const CupsPrintDevice&) = delete;
  CupsPrintDevice& operator=(const CupsPrintDevice&) = delete;

  DeviceCaps InitialCaps() const override { return initialCaps_; }
  void ApplySettings(const JobSettings& settings) override;
  DeviceCaps Caps() const override { return caps_; }
  void BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override;
  Canvas& PageCanvas() override { return canvas_; }

  // The job's options as ApplySettings made them (name, value), and the id of the job sent.
  const std::vector<std::pair<std::string, std::string>>& JobOptions() const { return options_; }
  int JobId() const { return jobId_; }
  const std::string& Name() const { return name_; }

 private:
  struct Paper {
    std::string media;                  // the PWG media name sent with the job
    int width = 21000, length = 29700;  // hundredths of a millimetre
    int left = 0, top = 0;
  };
  Paper DefaultPaper() const;
  std::optional<Paper> PaperByName(const std::string& media) const;
  bool Supported(const char* option, const char* value) const;
  const char* DestOption(const char* name) const;
  DeviceCaps CapsFor(const Paper& paper) const;
  void Send(const QByteArray& pdf);
  http_t* Http() const { return scheduler_->Http(); }

  std::unique_ptr<SchedulerConnection> scheduler_;
  cups_dest_t* dest_;
  cups_dinfo_t* info_;
  std::string name_;
  int dpi_ = 600;
  Paper paper_;
  DeviceCaps initialCaps_, caps_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string title_;
  std::unique_ptr<PdfDocument> document_;
  PdfCanvas canvas_;
  int jobId_ = 0;
};

}  // namespace printing
