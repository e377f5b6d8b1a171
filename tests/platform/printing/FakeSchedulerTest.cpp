// Schedulers that fail in the ways a real one can: an IPP error answer, a connection closed under
// the request, an answer that is no IPP message. Each is the failed system query, and its text
// says what failed.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "PdfReadBack.h"
#include "printing/CupsPrinters.h"
#include "rtl/Exception.h"

namespace printing {
namespace {

using test::TempDir;

enum class Failure {
  Refuse,  // client-error-forbidden (0x0401) with a status message
  Close,   // reads the request's headers and closes the connection
  Broken,  // HTTP 200 with a cut-off IPP message, then closes the connection
};

// Listens on DIR/cups.sock and fails every request in one way. Stops and joins its thread on
// destruction, and by itself after a minute.
class FakeScheduler {
 public:
  FakeScheduler(const std::string& socketPath, Failure failure) : failure_(failure) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 8) != 0)
      throw std::runtime_error("cannot listen on " + socketPath);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeScheduler() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  FakeScheduler(const FakeScheduler&) = delete;
  FakeScheduler& operator=(const FakeScheduler&) = delete;

  static constexpr const char* kMessage = "Forbidden by the test";

 private:
  void Serve() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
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
    if (failure_ == Failure::Close) return false;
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

    if (failure_ == Failure::Broken) {
      // An operation-attributes group whose first attribute breaks off after its tag.
      const std::string cut = std::string("\x02\x00\x00\x00", 4) + requestId + "\x01\x47\x00";
      Write(client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                        std::to_string(cut.size()) + "\r\n\r\n" + cut);
      return false;
    }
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

  Failure failure_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void UseScheduler(const TempDir& dir, const std::string& socket) {
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("HOME", dir.Path().c_str(), 1);
  setenv("CUPS_SERVERROOT", dir.Path().c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(nullptr);
}

TEST(CupsPrintersFailedQuery, EachFailureIsTheFailedQueryInItsOwnWords) {
  struct Case {
    const char* name;
    Failure failure;
    int code;
    const char* text;
  } cases[] = {
      {"error answer", Failure::Refuse, 0x0401, FakeScheduler::kMessage},
      // The socket's own error, not libcups's "Success".
      {"connection closed", Failure::Close, 0x0500, "Broken pipe"},
      {"broken answer", Failure::Broken, 0x0500, "server-error-internal-error"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string socket = dir.Path() + "/cups.sock";
    FakeScheduler scheduler(socket, c.failure);
    UseScheduler(dir, socket);
    CupsPrinters cups;
    for (int call = 0; call < 2; ++call) {
      SCOPED_TRACE(std::string(c.name) + (call == 0 ? ", InstalledCount" : ", OpenDefault"));
      try {
        if (call == 0)
          cups.InstalledCount();
        else
          cups.OpenDefault();
        ADD_FAILURE() << "no error raised";
      } catch (const rtl::EWin32Error& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_EQ(e.Message(), "Win32 Error.  Code: " + std::to_string(c.code) + ".\n" + c.text);
      }
    }
  }
}

}  // namespace
}  // namespace printing
