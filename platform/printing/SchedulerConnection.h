#pragma once
// One connection to the CUPS scheduler (CUPS_SERVER, or the client.conf default), opened for the
// look-up of one printer and kept for its settings and its job, and the words for a request that
// failed on it. Owning the connection (rather than libcups's shared default one) is what lets the
// socket's own error be read back when the scheduler closes the connection.

#include <cups/cups.h>

#include <string>

namespace printing {

class SchedulerConnection {
 public:
  // Connects at once. When no scheduler can be reached, Http() is CUPS_HTTP_DEFAULT: libcups then
  // tries again itself and reports the scheduler as unavailable.
  SchedulerConnection();
  ~SchedulerConnection();
  SchedulerConnection(const SchedulerConnection&) = delete;
  SchedulerConnection& operator=(const SchedulerConnection&) = delete;

  http_t* Http() const { return http_; }

  // What the last failed request on this connection met, in CUPS's words: the scheduler's own
  // message; when libcups has none (it gives the text of errno 0, "Success", for a connection
  // closed under it or an answer it could not read), the socket's error, else the name of the
  // IPP status (such as "server-error-internal-error").
  std::string FailureText() const;

  // Ends the request under way at once, without reading its answer (the connection opens again on
  // the next request).
  void Drop();

 private:
  http_t* http_ = nullptr;
};

}  // namespace printing
