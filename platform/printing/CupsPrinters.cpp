#include "printing/CupsPrinters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "printing/JobSignals.h"
#include "rtl/Exception.h"

namespace printing {

namespace {

// num / den to the nearest whole number, halves to the even neighbour. The quotient of two
// integers of this size is exact in a double wherever it is a half, so nearbyint decides it right.
int RoundHalfEven(long long num, long long den) {
  return int(std::nearbyint(double(num) / den));
}

bool IsNoPrinterStatus(ipp_status_t status) {
  return status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
         status == IPP_STATUS_ERROR_NOT_FOUND;
}

// The destination list, freed on every way out.
struct DestList {
  cups_dest_t* dests = nullptr;
  int count = 0;
  ipp_status_t status = IPP_STATUS_OK;
  std::string text;
  explicit DestList(const SchedulerConnection& scheduler) {
    count = cupsGetDests2(scheduler.Http(), &dests);
    status = cupsLastError();
    if (count == 0 && !IsNoPrinterStatus(status)) text = scheduler.FailureText();
  }
  ~DestList() { cupsFreeDests(count, dests); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  // A scheduler that answered with an error is the failed system query; the IPP status number is
  // the error code.
  void ThrowIfFailed() const {
    if (count == 0 && !IsNoPrinterStatus(status)) throw rtl::EWin32Error(int(status), text);
  }
};

// The job between Create-Job and the end of its document. On any other way out (an exception, a
// stop, a signal) it is cancelled: the request under way is dropped first, so that no part of the
// document is taken for the whole, and the cancel goes on a connection of its own.
class OpenJob {
 public:
  OpenJob(SchedulerConnection& scheduler, cups_dest_t* dest, int id)
      : scheduler_(scheduler), dest_(dest), id_(id) {}
  ~OpenJob() { Cancel(); }
  OpenJob(const OpenJob&) = delete;
  OpenJob& operator=(const OpenJob&) = delete;

  void Cancel() noexcept {
    if (id_ <= 0) return;
    scheduler_.Drop();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_, id_);
    id_ = 0;
  }
  void Closed() { id_ = 0; }

 private:
  SchedulerConnection& scheduler_;
  cups_dest_t* dest_;
  int id_;
};

}  // namespace

int CupsPrinters::InstalledCount() {
  SchedulerConnection scheduler;
  DestList list(scheduler);
  list.ThrowIfFailed();
  return list.count;
}

std::unique_ptr<PrintDevice> CupsPrinters::OpenDefault() {
  std::unique_ptr<PrintDevice> device = OpenDefaultIfInstalled();
  if (!device) throw rtl::EPrinter(kNoDefaultPrinter);
  return device;
}

std::unique_ptr<PrintDevice> CupsPrinters::OpenDefaultIfInstalled() {
  auto scheduler = std::make_unique<SchedulerConnection>();
  cups_dest_t* dest = cupsGetNamedDest(scheduler->Http(), nullptr, nullptr);
  if (!dest) {
    // No default: the list tells an empty system (silent) from printers without a default.
    DestList list(*scheduler);
    list.ThrowIfFailed();
    if (list.count == 0) return nullptr;
    throw rtl::EPrinter(kNoDefaultPrinter);
  }
  cups_dinfo_t* info = cupsCopyDestInfo(scheduler->Http(), dest);
  if (!info) {
    cupsFreeDests(1, dest);
    throw rtl::EPrinter(kPrinterNotValid);
  }
  return std::make_unique<CupsPrintDevice>(std::move(scheduler), dest, info);
}

CupsPrintDevice::CupsPrintDevice(std::unique_ptr<SchedulerConnection> scheduler, cups_dest_t* dest,
                                 cups_dinfo_t* info)
    : scheduler_(std::move(scheduler)),
      dest_(dest),
      info_(info),
      name_(dest->name ? dest->name : "") {
  if (ipp_attribute_t* res = cupsFindDestDefault(Http(), dest_, info_, "printer-resolution")) {
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    // The PDF has one resolution for both axes; the horizontal one is taken.
    int xres = ippGetResolution(res, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) xres = int(std::lround(xres * 2.54));
    if (xres > 0) dpi_ = xres;
  }
  paper_ = DefaultPaper();
  initialCaps_ = caps_ = CapsFor(paper_);
}

CupsPrintDevice::~CupsPrintDevice() {
  // A document that was begun and never ended is dropped: nothing was sent.
  canvas_.SetPainter(nullptr);
  canvas_.SetTextMap(nullptr);
  document_.reset();
  cupsFreeDestInfo(info_);
  cupsFreeDests(1, dest_);
}

const char* CupsPrintDevice::DestOption(const char* name) const {
  return cupsGetOption(name, dest_->num_options, dest_->options);
}

bool CupsPrintDevice::Supported(const char* option, const char* value) const {
  return cupsCheckDestSupported(Http(), dest_, info_, option, value) == 1;
}

// The size and margins of a paper the printer lists; media stays the name asked for (the lookup
// may answer with a variant such as "..._borderless").
std::optional<CupsPrintDevice::Paper> CupsPrintDevice::PaperByName(const std::string& media) const {
  cups_size_t size{};
  if (media.empty() || media == "unknown" ||
      !cupsGetDestMediaByName(Http(), dest_, info_, media.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return std::nullopt;
  return Paper{media, size.width, size.length, size.left, size.top};
}

// The queue's own default paper: the user's lpoptions first, then the queue's media-default, then
// the size of its media-col-default. cupsGetDestMediaDefault alone would ignore media-default and
// take the locale's paper; it is the last resort (a queue whose default is "unknown", as cupsd
// reports for a printer with borderless sizes only).
CupsPrintDevice::Paper CupsPrintDevice::DefaultPaper() const {
  std::optional<Paper> paper;
  if (const char* own = DestOption(CUPS_MEDIA)) paper = PaperByName(own);
  if (!paper) {
    if (ipp_attribute_t* attr = cupsFindDestDefault(Http(), dest_, info_, CUPS_MEDIA))
      if (const char* value = ippGetString(attr, 0, nullptr)) paper = PaperByName(value);
  }
  if (!paper) {
    if (ipp_attribute_t* attr = cupsFindDestDefault(Http(), dest_, info_, "media-col"))
      if (ipp_t* col = ippGetCollection(attr, 0))
        if (ipp_attribute_t* sizeAttr =
                ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION))
          if (ipp_t* sizeCol = ippGetCollection(sizeAttr, 0)) {
            ipp_attribute_t* x = ippFindAttribute(sizeCol, "x-dimension", IPP_TAG_INTEGER);
            ipp_attribute_t* y = ippFindAttribute(sizeCol, "y-dimension", IPP_TAG_INTEGER);
            if (x && y)
              if (pwg_media_t* pwg = pwgMediaForSize(ippGetInteger(x, 0), ippGetInteger(y, 0)))
                paper = PaperByName(pwg->pwg);
          }
  }
  if (!paper) {
    cups_size_t size{};
    if (cupsGetDestMediaDefault(Http(), dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
      pwg_media_t* pwg = pwgMediaForSize(size.width, size.length);
      paper = Paper{pwg ? pwg->pwg : size.media, size.width, size.length, size.left, size.top};
    }
  }
  return paper ? *paper : Paper{CUPS_MEDIA_A4, 21000, 29700, 0, 0};
}

DeviceCaps CupsPrintDevice::CapsFor(const Paper& paper) const {
  DeviceCaps caps;
  caps.dpiX = caps.dpiY = dpi_;
  caps.offsetXDots = RoundHalfEven(1LL * paper.left * dpi_, 2540);
  caps.offsetYDots = RoundHalfEven(1LL * paper.top * dpi_, 2540);
  caps.paperWidthTenths = RoundHalfEven(paper.width, 10);
  caps.paperLengthTenths = RoundHalfEven(paper.length, 10);
  return caps;
}

void CupsPrintDevice::ApplySettings(const JobSettings& settings) {
  options_.clear();
  Paper paper = DefaultPaper();
  if (settings.wantA4 && Supported(CUPS_MEDIA, CUPS_MEDIA_A4)) {
    if (std::optional<Paper> a4 = PaperByName(CUPS_MEDIA_A4)) paper = *a4;
  }
  options_.emplace_back(CUPS_MEDIA, paper.media);
  options_.emplace_back(CUPS_ORIENTATION, settings.orientation == Orientation::Portrait
                                              ? CUPS_ORIENTATION_PORTRAIT
                                              : CUPS_ORIENTATION_LANDSCAPE);
  options_.emplace_back(CUPS_COPIES, std::to_string(std::max(1, settings.copies)));

  // The automatic source where it can be chosen, else the first the printer lists, else none.
  if (settings.automaticBin && Supported(CUPS_MEDIA_SOURCE, "auto")) {
    options_.emplace_back(CUPS_MEDIA_SOURCE, "auto");
  } else if (ipp_attribute_t* sources =
                 cupsFindDestSupported(Http(), dest_, info_, CUPS_MEDIA_SOURCE)) {
    const char* first = ippGetCount(sources) > 0 ? ippGetString(sources, 0, nullptr) : nullptr;
    if (first && *first) options_.emplace_back(CUPS_MEDIA_SOURCE, first);
  }

  // Without a two-sided request the job is two-sided (short edge) only where the queue's own
  // default is two-sided: the user's lpoptions, the queue's Duplex option, its sides-default.
  const char* sides = DestOption(CUPS_SIDES);
  if (!sides) {
    if (const char* duplex = DestOption("Duplex")) {
      sides = std::strncmp(duplex, "Duplex", 6) == 0 ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                                                     : CUPS_SIDES_ONE_SIDED;
    }
  }
  if (!sides) {
    if (ipp_attribute_t* attr = cupsFindDestDefault(Http(), dest_, info_, CUPS_SIDES))
      sides = ippGetString(attr, 0, nullptr);
  }
  const bool twoSidedDefault = sides && std::strncmp(sides, "two-sided", 9) == 0;
  if (settings.duplex) {
    options_.emplace_back(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT);
  } else {
    options_.emplace_back(CUPS_SIDES,
                          twoSidedDefault ? CUPS_SIDES_TWO_SIDED_LANDSCAPE : CUPS_SIDES_ONE_SIDED);
  }

  if (settings.firstPage > 0 && settings.lastPage >= settings.firstPage) {
    options_.emplace_back("page-ranges", std::to_string(settings.firstPage) + "-" +
                                             std::to_string(settings.lastPage));
  }
  paper_ = paper;
  caps_ = CapsFor(paper);
}

void CupsPrintDevice::BeginDoc(const std::string& title) {
  if (document_) return;  // one document per device
  title_ = title;
  jobId_ = 0;
  PdfPage page;
  page.dpi = dpi_;
  page.widthHmm = paper_.width;
  page.lengthHmm = paper_.length;
  page.originXDots = caps_.offsetXDots;
  page.originYDots = caps_.offsetYDots;
  document_ = std::make_unique<PdfDocument>(page, title);
  canvas_.SetPainter(document_->Painter());
  canvas_.SetTextMap(&document_->TextMap());
}

void CupsPrintDevice::NewPage() {
  if (document_) document_->NewPage();
}

void CupsPrintDevice::EndDoc() {
  if (!document_) return;
  canvas_.SetPainter(nullptr);
  canvas_.SetTextMap(nullptr);
  const QByteArray pdf = document_->Finish();
  document_.reset();
  Send(pdf);
}

// Create the job, send the PDF as its one document, and take the scheduler's answer. From before
// Create-Job to the document's end SIGTERM and SIGINT are held off (JobSignals); each step looks
// for one, cancels the job and lets the signal end the process.
void CupsPrintDevice::Send(const QByteArray& pdf) {
  int numOptions = 0;
  cups_option_t* options = nullptr;
  for (const auto& [name, value] : options_)
    numOptions = cupsAddOption(name.c_str(), value.c_str(), numOptions, &options);
  JobSignals heldSignals;
  int jobId = 0;
  ipp_status_t status =
      cupsCreateDestJob(Http(), dest_, info_, &jobId, title_.c_str(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  if (status > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
    throw rtl::EPrinter(scheduler_->FailureText());

  OpenJob job(*scheduler_, dest_, jobId);
  // True when the job has to stop here; a caught signal ends the process after the cancel.
  auto stopped = [&] {
    if (!heldSignals.Caught()) return false;
    job.Cancel();
    heldSignals.Resume();  // returns only when the signal's old disposition lets the process go on
    return true;
  };
  auto refuse = [&](std::string text) {
    job.Cancel();
    throw rtl::EPrinter(text.empty() ? kPrinterNotValid : text);
  };
  if (stopped()) return;
  http_status_t http = cupsStartDestDocument(Http(), dest_, info_, jobId, title_.c_str(),
                                             CUPS_FORMAT_PDF, 0, nullptr, 1);
  if (http != HTTP_STATUS_CONTINUE) refuse(scheduler_->FailureText());
  // Spooled in pieces; the abort check runs before each, so the application stays served.
  constexpr qsizetype kPiece = 16384;
  for (qsizetype sent = 0; sent < pdf.size() && http == HTTP_STATUS_CONTINUE; sent += kPiece) {
    if (stopped()) return;
    if (!GoOn()) return;  // cancelled by the job's destructor, as the user asked
    http = cupsWriteRequestData(Http(), pdf.constData() + sent,
                                size_t(std::min(kPiece, pdf.size() - sent)));
  }
  if (stopped()) return;
  if (http != HTTP_STATUS_CONTINUE) {
    const std::string text = scheduler_->FailureText();
    refuse(text.empty() ? httpStatus(http) : text);
  }
  status = cupsFinishDestDocument(Http(), dest_, info_);
  if (status > IPP_STATUS_OK_CONFLICTING) refuse(scheduler_->FailureText());
  job.Closed();
  jobId_ = jobId;
}

}  // namespace printing
