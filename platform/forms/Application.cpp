#include "forms/Application.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "forms/MessageQueue.h"
#include "forms/QtStart.h"
#include "forms/Screen.h"

namespace forms {

int StartupShowCommand = 10;
TApplication* Application = nullptr;

namespace {

std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last-resort box: class, module and address of the failure, then its message.
std::string LastResortText(const char* className, const void* address, std::string message) {
  if (!message.empty() && message.back() != '.') message += '.';
  char head[512];
  std::snprintf(head, sizeof head, "Exception %s in module %s at %0*zX.\n", className,
                FileName(ExecutablePath()).c_str(), int(2 * sizeof(void*)),
                reinterpret_cast<std::size_t>(address));
  return head + message;
}

// Below this much free address space, Qt and the libraries it loads fail in ways no handler sees
// (aborts, null pointers while loading plugins and fonts): the run does not start. Mapped without
// access and unmapped again, it costs no memory.
constexpr std::size_t kStartHeadroom = std::size_t(16) << 20;

bool HasStartHeadroom() {
  void* probe =
      mmap(nullptr, kStartHeadroom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, kStartHeadroom);
  return true;
}

// One line on standard error, for what happens before any screen exists.
void SayOnStandardError(const std::string& line) {
  const std::string text = line + "\n";
  const ssize_t written = write(2, text.data(), text.size());
  static_cast<void>(written);
}

// The main block with the last-resort handler around it; returns the exit code.
int RunMainBlock(void (*mainBlock)()) {
  int exitCode = 0;
  try {
    mainBlock();
  } catch (const rtl::Exception& e) {
    CurrentScreen().MessageBox(LastResortText(e.ClassName(), &e, e.Message()), "Application Error",
                               MB_OK | MB_ICONERROR | MB_TASKMODAL);
    exitCode = 1;
  } catch (const std::bad_alloc& e) {
    CurrentScreen().MessageBox(LastResortText("EOutOfMemory", &e, rtl::EOutOfMemory().Message()),
                               "Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    exitCode = 1;
  } catch (const std::exception& e) {
    CurrentScreen().MessageBox(LastResortText("Exception", &e, e.what()), "Application Error",
                               MB_OK | MB_ICONERROR | MB_TASKMODAL);
    exitCode = 1;
  } catch (...) {
    CurrentScreen().MessageBox(LastResortText("Exception", nullptr, ""), "Application Error",
                               MB_OK | MB_ICONERROR | MB_TASKMODAL);
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace

std::string TitleFromExecutable(const std::string& path) {
  // The system hands over at most 255 characters of the path.
  std::string name = FileName(path.substr(0, 255));
  name = name.substr(0, name.find('.'));
  if (name.empty()) return name;
  const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
  if (text.toUtf8() != QByteArray(name.data(), qsizetype(name.size()))) {
    // Not UTF-8: lower the ASCII letters only.
    for (std::size_t i = 1; i < name.size(); ++i)
      if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
  }
  const qsizetype first = text.at(0).isHighSurrogate() ? 2 : 1;
  return (text.left(first) + text.mid(first).toLower()).toStdString();
}

std::string MessageWithFullStop(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TApplication::TApplication() : Title(TitleFromExecutable(ExecutablePath())) {
  if (!Application) Application = this;
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::FormConstructed(TForm& form) {
  if (mainForm_) return;
  form.CreateWindow();
  mainForm_ = &form;
}

void TApplication::FormDestroyed(TForm& form) {
  if (mainForm_ == &form) mainForm_ = nullptr;
}

void TApplication::Run() {
  running_ = true;
  if (!mainForm_) {
    running_ = false;
    return;
  }
  Screen& screen = CurrentScreen();
  if (StartupShowCommand == 3)
    mainForm_->WindowState = TWindowState::wsMaximized;
  else if (StartupShowCommand == 7)
    mainForm_->WindowState = TWindowState::wsMinimized;
  if (mainForm_->WindowState == TWindowState::wsMinimized)
    screen.MinimizeApplication();
  else
    mainForm_->Show();

  MessageQueue& queue = MessageQueue::Instance();
  while (!terminated_) {
    Message message;
    if (!queue.Take(message)) {
      screen.ProcessEvents();
      if (!queue.Take(message)) {
        screen.WaitForEvents();
        continue;
      }
    }
    if (message.id == WM_QUIT)
      terminated_ = true;
    else
      DispatchGuarded(message);
  }
  running_ = false;
}

void TApplication::Terminate() {
  MessageQueue::Instance().PostQuit(0);
}

void TApplication::ProcessMessages() {
  CurrentScreen().ProcessEvents();
  MessageQueue& queue = MessageQueue::Instance();
  Message message;
  while (queue.Take(message)) {
    if (message.id == WM_QUIT)
      terminated_ = true;
    else
      DispatchGuarded(message);
  }
}

void TApplication::DispatchGuarded(const Message& message) {
  try {
    MessageQueue::Dispatch(message);
  } catch (...) {
    HandleException(nullptr);
  }
}

void TApplication::HandleException(rtl::TObject* /*sender*/) {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  std::string message;
  try {
    std::rethrow_exception(current);
  } catch (const rtl::EAbort&) {
    return;
  } catch (const rtl::Exception& e) {
    message = e.Message();
  } catch (const std::bad_alloc&) {
    message = rtl::EOutOfMemory().Message();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  ShowException(message);
}

void TApplication::ShowException(const std::string& message) {
  CurrentScreen().MessageBox(MessageWithFullStop(message), Title, MB_OK | MB_ICONERROR);
}

void TApplication::DestroyForms() {
  while (!Components().empty()) delete Components().back();
}

int RunProgram(int argc, char** argv, void (*mainBlock)()) {
  if (!HasStartHeadroom()) {
    SayOnStandardError(TitleFromExecutable(ExecutablePath()) + ": Not enough memory to start.");
    return 1;
  }
  // Forms are laid out in device pixels and a scaled form follows the screen's density itself:
  // Qt must not scale the windows again by the desktop's setting.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  InstallQtMessageFilter();
  QtStart qt;
  if (!QCoreApplication::instance()) {
    try {
      qt = StartQt(argc > 0 ? argv[0] : nullptr);
    } catch (const std::bad_alloc&) {
      RemoveQtMessageFilter();
      SayOnStandardError(TitleFromExecutable(ExecutablePath()) + ": Not enough memory to start.");
      return 1;
    }
  }
  const bool ownScreen = !HasScreen();
  CurrentScreen();
  auto* application = new TApplication;
  Application = application;
  // Without its display the run goes on as a run without one, after saying so once.
  if (!qt.unreachableDisplay.empty())
    SayOnStandardError(application->Title + ": cannot open the display " + qt.unreachableDisplay +
                       "; the run goes on without windows");

  int exitCode;
  try {
    exitCode = RunMainBlock(mainBlock);
  } catch (...) {
    // The last-resort box itself ran out of memory: its text, fixed, goes where nothing more is
    // needed to show it.
    static const char kText[] = "Application Error: Out of memory.\n";
    const ssize_t written = write(2, kText, sizeof kText - 1);
    static_cast<void>(written);
    exitCode = 1;
  }

  application->DestroyForms();
  delete application;
  Application = nullptr;
  MessageQueue::Instance().Clear();
  if (ownScreen) SetScreen(nullptr);
  qt.application.reset();
  RemoveQtMessageFilter();
  return exitCode;
}

}  // namespace forms
