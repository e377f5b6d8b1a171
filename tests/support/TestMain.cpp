// The main of the unit tests: Qt on its offscreen platform (fonts and painting work, no window
// reaches a display) and the recording screen installed, so no test can wait on a dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "forms/Screen.h"
#include "support/RecordingScreen.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testing_support::InstallRecordingScreen();
  const int result = RUN_ALL_TESTS();
  forms::SetScreen(nullptr);
  return result;
}
