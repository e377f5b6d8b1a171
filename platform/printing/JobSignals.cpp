#include "printing/JobSignals.h"

#include <atomic>

namespace printing {

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free store");

extern "C" void MarkCaught(int signal) {
  caughtSignal.store(signal, std::memory_order_relaxed);
}

// Installs the marking handler for signal unless the process ignores it.
bool Install(int signal, struct sigaction& old) {
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return false;
  struct sigaction mark {};
  mark.sa_handler = MarkCaught;
  sigemptyset(&mark.sa_mask);
  mark.sa_flags = SA_RESTART;
  return sigaction(signal, &mark, nullptr) == 0;
}

}  // namespace

JobSignals::JobSignals() {
  caughtSignal.store(0, std::memory_order_relaxed);
  termInstalled_ = Install(SIGTERM, oldTerm_);
  intInstalled_ = Install(SIGINT, oldInt_);
}

JobSignals::~JobSignals() {
  Resume();
}

int JobSignals::Caught() const {
  return caughtSignal.load(std::memory_order_relaxed);
}

void JobSignals::Resume() noexcept {
  if (restored_) return;
  restored_ = true;
  if (termInstalled_) sigaction(SIGTERM, &oldTerm_, nullptr);
  if (intInstalled_) sigaction(SIGINT, &oldInt_, nullptr);
  // Read after the restore: a signal that came in between went to the old disposition itself.
  if (const int signal = caughtSignal.exchange(0, std::memory_order_relaxed)) std::raise(signal);
}

}  // namespace printing
