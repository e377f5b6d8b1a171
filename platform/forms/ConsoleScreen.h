#pragma once
// The screen of a run without a display (a terminal, cron, CI). A box is one line on standard
// error, "caption: text", closed at once unless standard input is a terminal (then Enter closes
// it). Forms have no native window, only a visibility mark. Idling reads standard input: a line
// or its end closes the main form, so a form that would stay on screen stays until then, and a
// run with standard input at its end never hangs.

#include "forms/Screen.h"

namespace forms {

class ConsoleScreen : public Screen {
 public:
  // input: the descriptor read while idling and for Enter; errors: where boxes go.
  explicit ConsoleScreen(int input = 0, int errors = 2) : input_(input), errors_(errors) {}
  std::unique_ptr<FormWindow> CreateFormWindow(TForm& form) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void MinimizeApplication() override {}
  void ProcessEvents() override;
  void WaitForEvents() override;
  int PixelsPerInch() const override { return 96; }

  // The box as one line: "caption: text", line breaks of the text as spaces.
  static std::string BoxLine(const std::string& text, const std::string& caption);

 private:
  // Reads up to the end of a line or of the input; false at the end with nothing read.
  bool ReadLine();
  int input_;
  int errors_;
};

}  // namespace forms
