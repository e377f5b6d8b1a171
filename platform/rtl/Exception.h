#pragma once
// The run-time library's object root and exception family. Every error the platform raises to the
// program derives from Exception; the application's exception display shows its Message().

#include <exception>
#include <string>

namespace rtl {

// Root of every class that is created by name or shown by class name.
class TObject {
 public:
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
};

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

// Silent abort: the exception display drops it without a box.
class EAbort : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EAbort"; }
};

// A failed text-file step; carries the system's error code.
class EInOutError : public Exception {
 public:
  EInOutError(int code, std::string message) : Exception(std::move(message)), ErrorCode(code) {}
  const char* ClassName() const override { return "EInOutError"; }
  int ErrorCode;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
  const char* ClassName() const override { return "EOutOfMemory"; }
};

class EStringListError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EStringListError"; }
};

// A failed system query. With a code: "Win32 Error.  Code: %d.\n%s"; without: "A Win32 API function
// failed".
class EWin32Error : public Exception {
 public:
  EWin32Error(int code, const std::string& systemText);
  EWin32Error();
  const char* ClassName() const override { return "EWin32Error"; }
  int ErrorCode = 0;
};

// Printer errors of the printing layer ("There is no default printer currently selected", ...).
class EPrinter : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EPrinter"; }
};

}  // namespace rtl
