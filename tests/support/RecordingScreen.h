#pragma once
// A screen for unit tests: it shows nothing and records what would have been shown (boxes, form
// windows and their states, the application's minimising). What idling does is scripted; by
// default it closes the main form, as a user would, so a run never hangs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Screen.h"

namespace testing_support {

struct RecordedBox {
  std::string text;
  std::string caption;
  unsigned flags = 0;
};

// What became of one form window; kept after the window is gone.
struct RecordedWindow {
  forms::TForm* form = nullptr;  // do not use after the form is destroyed
  std::string formName;          // the form's Name when the window was made
  int showCount = 0;
  bool maximised = false;
  bool visible = false;
  bool destroyed = false;
  bool everVisible() const { return showCount > 0; }
};

class RecordingScreen : public forms::Screen {
 public:
  std::unique_ptr<forms::FormWindow> CreateFormWindow(forms::TForm& form) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void MinimizeApplication() override { ++minimiseCount; }
  void ProcessEvents() override { ++processCount; }
  void WaitForEvents() override;
  int PixelsPerInch() const override { return pixelsPerInch; }

  // Finds the window made for the form of that name; nullptr when none was made.
  const RecordedWindow* WindowOf(const std::string& formName) const;

  std::vector<RecordedBox> boxes;
  std::vector<std::shared_ptr<RecordedWindow>> windows;
  int minimiseCount = 0;
  int processCount = 0;
  int waitCount = 0;
  int pixelsPerInch = 96;
  // Runs inside every box, as if the user did something while it is up.
  std::function<void(const RecordedBox&)> onBox;
  // Replaces the default idling (post WM_CLOSE to the main form, or the quit request without
  // one). After maxWaits idles the quit request is posted regardless, so a wrong test cannot hang.
  std::function<void()> onWait;
  int maxWaits = 100;
};

// Installs a fresh recording screen as the current screen and returns it (owned by the screen
// slot; valid until the next SetScreen).
RecordingScreen& InstallRecordingScreen();

}  // namespace testing_support
