/*
 * Runs forms without windows: a form window is just a visibility flag, a message box becomes one
 * line of text, and waiting for events means blocking on input. A line or the end of input closes
 * the main form, or asks to quit if there is none.
 */
#include "forms/ConsoleScreen.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>

#include "forms/Application.h"
#include "forms/MessageQueue.h"

namespace forms {

namespace {

class ConsoleFormWindow : public FormWindow {
 public:
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }
  void ShowMaximized() override { visible_ = true; }
  void Invalidate() override {}

 private:
  bool visible_ = false;
};

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // May accept only part of the text, hence the loop; an interrupted call is repeated, another
    // error drops the rest.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::unique_ptr<FormWindow> ConsoleScreen::CreateFormWindow(TForm& /*form*/) {
  return std::make_unique<ConsoleFormWindow>();
}

std::string ConsoleScreen::BoxLine(const std::string& text, const std::string& caption) {
  std::string line = caption + ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the first half of a CR LF pair, so "a\r\nb" becomes "a b" with a single space.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
  }
  return line + "\n";
}

void ConsoleScreen::MessageBox(const std::string& text, const std::string& caption,
                               unsigned /*flags*/) {
  WriteAll(errors_, BoxLine(text, caption));
  // Waits for acknowledgement only at a terminal; piped input stays unread for WaitForEvents.
  if (isatty(input_)) ReadLine();
}

void ConsoleScreen::ProcessEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

bool ConsoleScreen::ReadLine() {
  bool any = false;
  for (;;) {
    char c;
    // Reads single bytes so that nothing beyond the newline is consumed and lost to the next call.
    const ssize_t n = read(input_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return any;
    any = true;
    if (c == '\n') return true;
  }
}

void ConsoleScreen::WaitForEvents() {
  ReadLine();
  // A line or the end of input: the user has closed the main form.
  if (Application && Application->MainForm())
    MessageQueue::Instance().Post(Application->MainForm()->Handle(), WM_CLOSE);
  else
    MessageQueue::Instance().PostQuit(0);
}

}  // namespace forms
