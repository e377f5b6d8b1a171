// Prints one page on the default printer and, while the job is open at the scheduler (from the
// job's abort check), writes one byte to standard output and waits for a signal. The test sends
// SIGTERM or SIGINT from outside and watches the process end by it.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "printing/CupsPrinters.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  try {
    std::unique_ptr<printing::PrintDevice> device = printing::CupsPrinters().OpenDefault();
    device->ApplySettings(printing::JobSettings{});
    bool told = false;
    device->SetAbortCheck([&] {
      if (!told) {
        told = true;
        // Blocked before telling, so that a signal sent at once is still waited for.
        sigset_t both, old;
        sigemptyset(&both);
        sigaddset(&both, SIGTERM);
        sigaddset(&both, SIGINT);
        sigprocmask(SIG_BLOCK, &both, &old);
        if (write(STDOUT_FILENO, "o", 1) != 1) std::exit(3);
        sigset_t open = old;
        sigdelset(&open, SIGTERM);
        sigdelset(&open, SIGINT);
        sigsuspend(&open);  // returns once a caught signal has been handled
        sigprocmask(SIG_SETMASK, &old, nullptr);
      }
      return true;
    });
    device->BeginDoc("TELA");
    printing::FontSpec font;
    font.heightDots = -83;
    device->PageCanvas().SetFont(font);
    device->PageCanvas().TextOut(600, 700, "Hello");
    device->EndDoc();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;  // the signal did not end the process
}
