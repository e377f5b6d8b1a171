#include "forms/QtStart.h"

#include <QGuiApplication>
#include <cstdlib>
#include <vector>

namespace forms {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Qt's notices about the bare environment of a headless run (no runtime folder, an offscreen
// platform without window-manager hints) are not the program's output; everything else passes.
// While Qt starts, its notices are held back: those of a platform it then gave up are dropped.
QtMessageHandler previousHandler = nullptr;
bool holding = false;

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler) previousHandler(type, context, message);
}

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") ||
                               message.startsWith("This plugin does not support")))
    return;
  if (holding && type != QtFatalMsg) {
    Held().push_back({type, context.category ? context.category : "", message});
    return;
  }
  Pass(type, context, message);
}

void ReleaseHeld(bool pass) {
  holding = false;
  std::vector<HeldMessage> held;
  held.swap(Held());
  if (!pass) return;
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
    Pass(m.type, context, m.text);
  }
}

struct Platforms {
  std::string list;     // for QT_QPA_PLATFORM
  std::string display;  // what was named, as NAME=value
};

Platforms PlatformsFromEnvironment() {
  Platforms p;
  const std::string x = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  const std::string chosen = Environment("QT_QPA_PLATFORM");
  if (!wayland.empty()) p.display = "WAYLAND_DISPLAY=" + wayland;
  if (!x.empty()) p.display += (p.display.empty() ? "" : ", ") + ("DISPLAY=" + x);
  if (p.display.empty()) {
    p.list = "offscreen";
    return p;
  }
  if (!chosen.empty())
    p.list = chosen;
  else
    p.list = !wayland.empty() && !x.empty() ? "wayland;xcb" : !wayland.empty() ? "wayland" : "xcb";
  p.list += ";offscreen";
  return p;
}

}  // namespace

void InstallQtMessageFilter() {
  previousHandler = qInstallMessageHandler(FilterQtMessages);
}

void RemoveQtMessageFilter() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}

QtStart StartQt(char* programName) {
  // Qt keeps argc and argv for the application's life.
  static char noName[] = "";
  static int argc;
  static char* argv[2];
  argc = 1;
  argv[0] = programName ? programName : noName;

  const Platforms platforms = PlatformsFromEnvironment();
  setenv("QT_QPA_PLATFORM", platforms.list.c_str(), 1);
  QtStart start;
  holding = true;
  try {
    start.application = std::make_unique<QApplication>(argc, argv);
  } catch (...) {
    ReleaseHeld(true);
    throw;
  }
  // Qt's notices of a platform it gave up for the next one are dropped with it.
  const QString first = QString::fromStdString(platforms.list.substr(0, platforms.list.find(';')));
  const QString won = QGuiApplication::platformName();
  ReleaseHeld(won == first);
  if (!platforms.display.empty() && won == QLatin1String("offscreen") && first != won)
    start.unreachableDisplay = platforms.display;
  return start;
}

}  // namespace forms
