#pragma once
// Starts Qt for a run. The windowing platform is the one the environment names (QT_QPA_PLATFORM,
// else Wayland for WAYLAND_DISPLAY and X for DISPLAY), with Qt's offscreen platform behind it, so
// that a display that cannot be opened leaves a run without windows instead of an abort. Qt is
// handed the program's name alone: the program takes no arguments, and Qt's own (-platform,
// -style, -qwindowgeometry, ...) must change nothing.

#include <QApplication>
#include <memory>
#include <string>

namespace forms {

struct QtStart {
  std::unique_ptr<QApplication> application;
  // The display that was named and could not be opened, as "DISPLAY=:97"; empty when none was.
  std::string unreachableDisplay;
};

// Makes the application; programName stays Qt's argv[0] for the whole run.
QtStart StartQt(char* programName);

// Qt's notices that are not the program's output are dropped while the filter is installed.
void InstallQtMessageFilter();
void RemoveQtMessageFilter();

}  // namespace forms
