#include "printing/SchedulerConnection.h"

#include <cerrno>
#include <cstring>

namespace printing {

namespace {

constexpr int kConnectTimeoutMs = 30000;

// The socket errors that say what became of the connection; anything else in httpError() (such
// as EINVAL after an answer that would not parse) names no failure of the socket.
bool IsConnectionError(int error) {
  switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ECONNREFUSED:
    case ECONNABORTED:
    case ENOTCONN:
    case ENOENT:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

SchedulerConnection::SchedulerConnection() {
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                       kConnectTimeoutMs, nullptr);
}

SchedulerConnection::~SchedulerConnection() {
  if (http_) httpClose(http_);
}

std::string SchedulerConnection::FailureText() const {
  const char* text = cupsLastErrorString();
  if (text && *text && std::strcmp(text, std::strerror(0)) != 0) return text;
  if (http_ && IsConnectionError(httpError(http_))) return std::strerror(httpError(http_));
  return ippErrorString(cupsLastError());
}

void SchedulerConnection::Drop() {
  if (http_) httpShutdown(http_);
}

}  // namespace printing
