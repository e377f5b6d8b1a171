// The program's two forms on the Qt screen (Qt's offscreen platform), built from their real
// definitions: the report form's window with its scrolled page, and the launcher with its button
// when the report form cannot be made.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "forms/Application.h"
#include "forms/MessageQueue.h"
#include "forms/QtScreen.h"
#include "platform/report/RecordingPrinter.h"
#include "report/Surface.h"
#include "support/RecordingScreen.h"

namespace {

namespace fs = std::filesystem;

class QtFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::MessageQueue::Instance().Clear();
    auto screen = std::make_unique<forms::QtScreen>();
    screen_ = screen.get();
    forms::SetScreen(std::move(screen));
    app_ = std::make_unique<forms::TApplication>();
    forms::Application = app_.get();
    drive_ = fs::temp_directory_path() /
             ("pagerol-qtforms-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(drive_ / "QEX");
    std::ofstream(drive_ / "QEX" / "KVERT.TXT", std::ios::binary) << "Row 1\r\n";
    setenv("PAGEROL_DRIVE_C", drive_.c_str(), 1);
    Form1 = nullptr;
    Form2 = nullptr;
  }
  void TearDown() override {
    app_.reset();
    forms::Application = nullptr;
    testing_support::InstallRecordingScreen();
    forms::MessageQueue::Instance().Clear();
    fs::remove_all(drive_);
    unsetenv("PAGEROL_DRIVE_C");
  }
  static QWidget* WidgetOf(const forms::TForm* form) {
    auto* window = dynamic_cast<forms::QtFormWindow*>(form->Window());
    return window ? window->Widget() : nullptr;
  }

  forms::QtScreen* screen_ = nullptr;
  std::unique_ptr<forms::TApplication> app_;
  report_test::ScopedPrinters printers_;
  fs::path drive_;
};

TEST_F(QtFormsTest, ReportFormOpensAtItsPlaceWithThePageScrolled35PixelsIn) {
  app_->CreateForm(Form1);
  ASSERT_NE(Form2, nullptr);
  QWidget* widget = WidgetOf(Form2);
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(widget->isVisible());  // made hidden
  Form2->Show();
  // The form's bounds are the outer frame; the offscreen platform draws a 2-pixel one.
  EXPECT_EQ(widget->frameGeometry(), QRect(192, 114, 696, 480));
  EXPECT_EQ(widget->size(), QSize(692, 476));
  EXPECT_EQ(widget->windowTitle(), "Form2");
  EXPECT_EQ(widget->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(widget->font().pixelSize(), 11);

  QScrollArea* scroll = dynamic_cast<forms::QtFormWindow*>(Form2->Window())->ScrollArea();
  ASSERT_NE(scroll, nullptr);  // the 794 x 1123 page does not fit
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_EQ(scroll->horizontalScrollBar()->value(), 35);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  QWidget* page = nullptr;
  for (QWidget* w : widget->findChildren<QWidget*>())
    if (dynamic_cast<report::ReportSurface*>(w)) page = w;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->size(), QSize(794, 1123));
  EXPECT_EQ(page->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(0, 0));
  scroll->horizontalScrollBar()->setValue(0);
  EXPECT_EQ(page->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(35, 0));
  EXPECT_EQ(WidgetOf(Form1), nullptr);  // the launcher never gets a window on this road
}

TEST_F(QtFormsTest, LauncherShowsItsButtonWhenTheReportFormCannotBeMade) {
  printers_.printers.hasDefault = false;
  QString boxText;
  // Closes the box of the failed construction as soon as it is up; gives up after 5 s.
  auto* timer = new QTimer;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w);
          box && (box->isVisible() || clock.elapsed() > 5000)) {
        boxText = box->text();
        box->accept();
      }
  });
  timer->start(10);
  app_->CreateForm(Form1);
  delete timer;

  EXPECT_EQ(boxText, "There is no default printer currently selected.");
  ASSERT_EQ(Form2, nullptr);
  QWidget* widget = WidgetOf(Form1);
  ASSERT_NE(widget, nullptr);
  Form1->Show();
  // The form's bounds are the outer frame; the offscreen platform draws a 2-pixel one.
  EXPECT_EQ(widget->frameGeometry(), QRect(192, 114, 696, 480));
  EXPECT_EQ(widget->size(), QSize(692, 476));
  EXPECT_EQ(widget->windowTitle(), "Form1");
  EXPECT_EQ(dynamic_cast<forms::QtFormWindow*>(Form1->Window())->ScrollArea(), nullptr);
  auto* button = widget->findChild<QPushButton*>("IMPRIMNE");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "IMPRIME");
  EXPECT_EQ(button->geometry(), QRect(280, 152, 75, 25));
  EXPECT_EQ(button->font().pixelSize(), 11);
}

}  // namespace
