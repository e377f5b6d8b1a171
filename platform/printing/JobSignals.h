#pragma once
// SIGTERM and SIGINT while a print job is open at the scheduler. A signal that ended the process
// there would leave the job held in the queue, half sent; so, for the lifetime of this object, the
// two signals only mark themselves as caught. The job's sender looks at Caught() between its
// steps (libcups resumes a send or receive that a signal interrupted), cancels the job and then
// calls Resume(), which puts the old dispositions back and raises the signal again: with the
// default disposition the process ends as the signal would have ended it, status included.
//
// Async-signal-safety: the handler does nothing but store the signal's number in a lock-free
// atomic, whichever thread the kernel picks for it; everything else (the cancel request, the
// restore, the raise) runs on the sending thread outside the handler. A signal its process
// ignores stays ignored. Only one object may exist at a time.

#include <csignal>

namespace printing {

class JobSignals {
 public:
  JobSignals();
  ~JobSignals();  // restores the old dispositions; a caught signal is then raised again
  JobSignals(const JobSignals&) = delete;
  JobSignals& operator=(const JobSignals&) = delete;

  // The signal caught since construction, or 0.
  int Caught() const;
  // Restores the old dispositions and raises a caught signal again; after it, nothing is caught.
  void Resume() noexcept;

 private:
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  bool termInstalled_ = false, intInstalled_ = false, restored_ = false;
};

}  // namespace printing
