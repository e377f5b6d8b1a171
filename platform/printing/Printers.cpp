/*
 * Hands out one shared CUPS printer system until SetPrinters installs another; null restores it.
 */
#include "printing/CupsPrinters.h"

namespace printing {

namespace {
PrinterSystem* installed = nullptr;
}  // namespace

PrinterSystem& Printers() {
  static CupsPrinters cups;
  return installed ? *installed : cups;
}

void SetPrinters(PrinterSystem* system) {
  installed = system;
}

}  // namespace printing
