#pragma once
// Where forms and message boxes appear. Three screens: Qt windows when a display is there
// (QtScreen), one line on standard error when none is (ConsoleScreen), and a recording screen for
// tests (RecordingScreen). The application object talks only to this interface.

#include <memory>
#include <string>

namespace forms {

class TForm;

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_TASKMODAL = 0x2000;

// The native window of one form; made hidden.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual void ShowMaximized() = 0;
  // The form's controls or caption changed: draw again.
  virtual void Invalidate() = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual std::unique_ptr<FormWindow> CreateFormWindow(TForm& form) = 0;
  // Modal box; returns when the user has closed it. Owned by the application window, except with
  // MB_TASKMODAL (the last-resort box, which has no owner).
  virtual void MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // Minimise the application to the task bar (start-up show command 7).
  virtual void MinimizeApplication() = 0;
  // Handle what the windowing system has waiting, without blocking.
  virtual void ProcessEvents() = 0;
  // Idle until the windowing system (or the console) has something; may post messages.
  virtual void WaitForEvents() = 0;
  // Pixels per inch of the screen.
  virtual int PixelsPerInch() const = 0;
};

// The screen in use; made on first use from the environment unless a test has set one.
Screen& CurrentScreen();
void SetScreen(std::unique_ptr<Screen> screen);  // nullptr: back to none
bool HasScreen();
// Qt windows when DISPLAY or WAYLAND_DISPLAY is set and Qt could open it, else the console screen
// (Qt offscreen).
std::unique_ptr<Screen> MakeScreenFromEnvironment();

}  // namespace forms
