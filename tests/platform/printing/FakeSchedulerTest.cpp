// A scheduler that answers every request with an IPP error: the destination list fails for a
// reason other than "no scheduler" or "no queues", which is the failed system query.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "PdfReadBack.h"
#include "printing/CupsPrinters.h"
#include "rtl/Exception.h"

namespace printing {
namespace {

// Listens on DIR/cups.sock; answers each IPP request with client-error-forbidden (0x0401) and a
// status message. Stops and joins its thread on destruction.
class RefusingScheduler {
 public:
  explicit RefusingScheduler(const std::string& socketPath) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 8) != 0)
      throw std::runtime_error("cannot listen on " + socketPath);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RefusingScheduler() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  RefusingScheduler(const RefusingScheduler&) = delete;
  RefusingScheduler& operator=(const RefusingScheduler&) = delete;

  static constexpr const char* kMessage = "Forbidden by the test";

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      while (!stop_ && Answer(client)) {
      }
      close(client);
    }
  }

  // One request on a kept-alive connection; false when the client has gone.
  bool Answer(int client) {
    std::string data;
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
      if (!Read(client, data)) return false;
    const std::string headers = data.substr(0, headerEnd);
    data.erase(0, headerEnd + 4);
    size_t length = 0;
    for (const char* key : {"Content-Length: ", "content-length: "}) {
      const size_t at = headers.find(key);
      if (at != std::string::npos) length = std::stoul(headers.substr(at + std::strlen(key)));
    }
    if (headers.find("100-continue") != std::string::npos)
      Write(client, "HTTP/1.1 100 Continue\r\n\r\n");
    while (data.size() < length)
      if (!Read(client, data)) return false;
    const std::string requestId = data.size() >= 8 ? data.substr(4, 4) : std::string(4, '\0');

    std::string ipp("\x02\x00\x04\x01", 4);  // IPP 2.0, client-error-forbidden
    ipp += requestId;
    ipp += '\x01';
    Attribute(ipp, '\x47', "attributes-charset", "utf-8");
    Attribute(ipp, '\x48', "attributes-natural-language", "en");
    Attribute(ipp, '\x41', "status-message", kMessage);
    ipp += '\x03';
    Write(client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                      std::to_string(ipp.size()) + "\r\n\r\n" + ipp);
    return true;
  }

  static void Attribute(std::string& ipp, char tag, const std::string& name,
                        const std::string& value) {
    ipp += tag;
    ipp += char(name.size() >> 8);
    ipp += char(name.size() & 0xFF);
    ipp += name;
    ipp += char(value.size() >> 8);
    ipp += char(value.size() & 0xFF);
    ipp += value;
  }

  bool Read(int fd, std::string& data) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      const int ready = poll(&p, 1, 50);
      if (ready < 0) return false;
      if (ready == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      data.append(buffer, size_t(n));
      return true;
    }
    return false;
  }

  static void Write(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(CupsPrintersFailedQuery, AnErrorAnswerIsTheFailedSystemQuery) {
  test::TempDir dir;
  const std::string socket = dir.Path() + "/cups.sock";
  RefusingScheduler scheduler(socket);
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("HOME", dir.Path().c_str(), 1);
  setenv("CUPS_SERVERROOT", dir.Path().c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(nullptr);

  CupsPrinters cups;
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call == 0 ? "InstalledCount" : "OpenDefault");
    try {
      if (call == 0)
        cups.InstalledCount();
      else
        cups.OpenDefault();
      FAIL() << "no error raised";
    } catch (const rtl::EWin32Error& e) {
      EXPECT_EQ(e.ErrorCode, 0x0401);
      EXPECT_EQ(e.Message(),
                std::string("Win32 Error.  Code: 1025.\n") + RefusingScheduler::kMessage);
    }
  }
}

}  // namespace
}  // namespace printing
