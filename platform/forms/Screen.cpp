#include "forms/Screen.h"

#include <QApplication>
#include <cstdlib>

#include "forms/ConsoleScreen.h"
#include "forms/QtScreen.h"

namespace forms {

namespace {

std::unique_ptr<Screen>& ScreenSlot() {
  static std::unique_ptr<Screen> screen;
  return screen;
}

}  // namespace

Screen& CurrentScreen() {
  auto& slot = ScreenSlot();
  if (!slot) slot = MakeScreenFromEnvironment();
  return *slot;
}

void SetScreen(std::unique_ptr<Screen> screen) {
  ScreenSlot() = std::move(screen);
}

bool HasScreen() {
  return ScreenSlot() != nullptr;
}

std::unique_ptr<Screen> MakeScreenFromEnvironment() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display = (x && *x) || (wayland && *wayland);
  // Qt windows need a widget application on a real display; without one (none named, or the named
  // one could not be opened and Qt went offscreen), the console is the only screen there is.
  if (display && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
      QGuiApplication::platformName() != QLatin1String("offscreen"))
    return std::make_unique<QtScreen>();
  return std::make_unique<ConsoleScreen>();
}

}  // namespace forms
