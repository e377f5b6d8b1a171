// The Qt screen with real widgets on Qt's offscreen platform: a form's window geometry, title,
// background and font; the scroll area that opens at the stored position without moving the
// contents; the button whose click runs OnClick inside the message dispatch; the window close
// that becomes WM_CLOSE; the modal message box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "TestForms.h"
#include "forms/ClassRegistry.h"
#include "forms/MessageQueue.h"
#include "forms/QtScreen.h"

namespace {

using formtest::Log;
using formtest::TestForm;

// Gives every test its own screen and application, installed in the library's globals. The message
// queue and the test hooks outlive a test, so SetUp resets them before anything else is built.
class QtScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    formtest::RegisterTestClasses();
    formtest::ResetHooks();
    forms::MessageQueue::Instance().Clear();
    auto screen = std::make_unique<forms::QtScreen>();
    // SetScreen takes the screen over, so only this plain pointer remains for the tests. TearDown
    // ends its use with SetScreen(nullptr).
    screen_ = screen.get();
    forms::SetScreen(std::move(screen));
    app_ = std::make_unique<forms::TApplication>();
    forms::Application = app_.get();
  }
  void TearDown() override {
    // The application goes first, while the global pointer and the screen are still set, so that
    // its destruction can still reach both.
    app_.reset();
    forms::Application = nullptr;
    forms::SetScreen(nullptr);
    forms::MessageQueue::Instance().Clear();
  }
  // Needs a form already made by CreateForm. The cast also checks that the form's window came from
  // the Qt screen.
  forms::QtFormWindow& Window() {
    auto* window = dynamic_cast<forms::QtFormWindow*>(TestForm->Window());
    EXPECT_NE(window, nullptr);
    return *window;
  }
  forms::QtScreen* screen_ = nullptr;
  std::unique_ptr<forms::TApplication> app_;
};

TEST_F(QtScreenTest, ReportFormOpensScrolledWithoutMovingItsContents) {
  forms::RegisterFormDefinition("TTESTFORM", formtest::Definition("Form2", "TTestForm", R"(
  Left = 192
  Top = 114
  Width = 696
  Height = 480
  HorzScrollBar.Position = 35
  Caption = 'Form2'
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  object Panel1: TTestPanel
    Left = 0
    Top = 0
    Width = 794
    Height = 1123
  end
)"));
  app_->CreateForm(TestForm);
  ASSERT_TRUE(TestForm->HasWindow());
  QWidget* widget = Window().Widget();
  EXPECT_FALSE(widget->isVisible());  // made hidden
  TestForm->Show();
  EXPECT_TRUE(widget->isVisible());
  // The form's bounds are the outer frame; the offscreen platform draws a 2-pixel one.
  EXPECT_EQ(widget->frameGeometry(), QRect(192, 114, 696, 480));
  // The client size is the outer size less the frame on both sides: 696 - 2 * 2 = 692 and 480 - 2
  // * 2 = 476.
  EXPECT_EQ(widget->size(), QSize(692, 476));
  EXPECT_EQ(widget->windowTitle(), "Form2");
  EXPECT_EQ(widget->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  // The definition's height of -11 comes out as a font of 11 pixels.
  EXPECT_EQ(widget->font().pixelSize(), 11);

  QScrollArea* scroll = Window().ScrollArea();
  ASSERT_NE(scroll, nullptr);
  // Panel1 is 794 by 1123 and the client area 692 by 476, so both directions need a bar.
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_EQ(scroll->horizontalScrollBar()->value(), 35);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  // findChild goes by Qt object name, so this also checks that a control's widget carries its
  // component's name.
  auto* page = widget->findChild<QWidget*>("Panel1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->size(), QSize(794, 1123));
  // Left = 0 is where the panel shows at the stored position, not its place in the whole contents.
  // That place is 35, and 35 - 35 = 0 in the viewport.
  EXPECT_EQ(page->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(0, 0));
  // Back at 0, the contents move 35 pixels right over the form's background.
  scroll->horizontalScrollBar()->setValue(0);
  EXPECT_EQ(page->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(35, 0));
  EXPECT_EQ(scroll->widget()->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
}

TEST_F(QtScreenTest, ButtonClickRunsOnClickInsideTheMessageDispatch) {
  forms::RegisterFormDefinition("TTESTFORM", formtest::Definition("Form1", "TTestForm", R"(
  Width = 696
  Height = 480
  Caption = 'Form1'
  object Button1: TButton
    Left = 280
    Top = 152
    Width = 75
    Height = 25
    Caption = 'IMPRIME'
    OnClick = Button1Click
  end
)"));
  app_->CreateForm(TestForm);
  TestForm->Show();
  // The button ends at 280 + 75 = 355 across and 152 + 25 = 177 down, well inside the form, and no
  // scroll position is stored, so no scroll area is expected.
  EXPECT_EQ(Window().ScrollArea(), nullptr);
  auto* button = Window().Widget()->findChild<QPushButton*>("Button1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "IMPRIME");
  EXPECT_EQ(button->geometry(), QRect(280, 152, 75, 25));
  // The definition names no font, so this is the default size.
  EXPECT_EQ(button->font().pixelSize(), 11);

  Log().clear();
  // click() emits its signal before it returns. A log still empty afterwards shows that the
  // handler was not called straight from the signal.
  button->click();
  EXPECT_TRUE(Log().empty());  // only a message so far
  app_->ProcessMessages();
  EXPECT_EQ(Log(), std::vector<std::string>{"click Button1"});
}

TEST_F(QtScreenTest, ButtonCaptionIsTextOfTheAnsiCodePage) {
  // 0xC9 alone is no UTF-8: the definition's bytes are Windows-1252, as a form's caption.
  forms::RegisterFormDefinition("TTESTFORM", formtest::Definition("Form1", "TTestForm", R"(
  Width = 300
  Height = 200
  Caption = 'IMPRIM'#201
  object Button1: TButton
    Width = 75
    Height = 25
    Caption = 'IMPRIM'#201
  end
)"));
  app_->CreateForm(TestForm);
  TestForm->Show();
  auto* button = Window().Widget()->findChild<QPushButton*>("Button1");
  ASSERT_NE(button, nullptr);
  // #201 is the byte 0xC9, which that code page maps to U+00C9.
  EXPECT_EQ(button->text(), QString::fromUtf8("IMPRIM\u00C9"));
  EXPECT_EQ(Window().Widget()->windowTitle(), button->text());
}

TEST_F(QtScreenTest, ClosingTheWindowAsksTheFormToClose) {
  forms::RegisterFormDefinition(
      "TTESTFORM", formtest::Definition("Form1", "TTestForm", "  Caption = 'Form1'\n"));
  app_->CreateForm(TestForm);
  TestForm->Show();
  QWidget* widget = Window().Widget();
  EXPECT_FALSE(widget->close());  // refused by the window itself
  EXPECT_TRUE(widget->isVisible());
  EXPECT_FALSE(app_->Terminated());
  app_->ProcessMessages();  // WM_CLOSE: the main form's close makes the terminate request
  EXPECT_TRUE(app_->Terminated());
}

// Copies of what the box showed, read after the modal call has returned. The default parent is
// also what the ownerless box should report, so a test must assert found before it trusts the
// rest.
struct SeenBox {
  bool found = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
};

// Closes the first message box that comes up, noting what it showed and calling whileUp just
// before; gives up after 5 s.
void CloseNextBox(SeenBox& seen, std::function<void()> whileUp = nullptr) {
  // Call this before the modal call, whose event loop fires the timer. Timer and clock are on the
  // heap because they outlive this function, and seen is held by reference, so it must last until
  // the box is closed.
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, &seen, whileUp] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      seen.found = true;
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = int(box->buttons().size());
      seen.parent = box->parentWidget();
      seen.modality = box->windowModality();
      // Runs before accept(), while the other windows are still in the state the box put them in.
      if (whileUp) whileUp();
      box->accept();
    }
    // Rejecting what is left lets a waiting modal call return after the time limit, so the test
    // fails on found instead of hanging.
    if (seen.found || clock->elapsed() > 5000) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->reject();
      timer->stop();
      // This code runs inside the timer's own signal, so the timer may only be deleted once
      // control is back in the event loop.
      timer->deleteLater();
      delete clock;
    }
  });
  timer->start(10);
}

TEST_F(QtScreenTest, ExceptionDisplayIsAModalCriticalBoxOwnedByTheApplicationWindow) {
  SeenBox seen;
  CloseNextBox(seen);
  try {
    throw rtl::EInOutError(2, "File not found");
  } catch (...) {
    // No exception object is passed, so the call has to stay inside the catch block, where the
    // thrown one is still current.
    app_->HandleException(nullptr);
  }
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.title, QString::fromStdString(app_->Title));
  // The display adds the final period: the exception's message has none.
  EXPECT_EQ(seen.text, "File not found.");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.parent, screen_->ApplicationWindow());
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_EQ(screen_->ApplicationWindow()->windowTitle(), QString::fromStdString(app_->Title));
  EXPECT_FALSE(screen_->ApplicationWindow()->isVisible());
}

TEST_F(QtScreenTest, LastResortBoxHasNoOwner) {
  SeenBox seen;
  CloseNextBox(seen);
  // Called directly, without the exception display, so title and text must appear exactly as
  // given.
  screen_->MessageBox("Exception EOutOfMemory in module x at 0.\nOut of memory.",
                      "Application Error",
                      forms::MB_OK | forms::MB_ICONERROR | forms::MB_TASKMODAL);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.title, "Application Error");
  EXPECT_EQ(seen.parent, nullptr);
  EXPECT_EQ(seen.text, "Exception EOutOfMemory in module x at 0.\nOut of memory.");
}

// Waits up to 2 s for the window system to make widget the active window.
bool BecomesActive(QWidget* widget) {
  QElapsedTimer clock;
  clock.start();
  while (QApplication::activeWindow() != widget && clock.elapsed() < 2000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return QApplication::activeWindow() == widget;
}

TEST_F(QtScreenTest, OtherWindowsAreDisabledWhileTheBoxIsUpAndTheActiveOneComesBack) {
  forms::RegisterFormDefinition(
      "TTESTFORM", formtest::Definition("Form2", "TTestForm",
                                        "  Width = 300\n  Height = 200\n  Caption = 'Form2'\n"));
  app_->CreateForm(TestForm);
  TestForm->Show();
  QWidget* form = Window().Widget();
  // A plain widget that the form library did not make, to show that the disabling covers all the
  // application's windows.
  QWidget other;
  other.show();
  QWidget alreadyDisabled;
  alreadyDisabled.setEnabled(false);
  alreadyDisabled.show();
  // The windows shown after the form may have become active. The form must be the active one
  // before the box opens, or the last check would prove nothing about its coming back.
  form->activateWindow();
  ASSERT_TRUE(BecomesActive(form));

  // Both start as true, so the false expected later can only come from the callback having run
  // while the box was up.
  bool formEnabled = true, otherEnabled = true;
  SeenBox seen;
  CloseNextBox(seen, [&] {
    formEnabled = form->isEnabled();
    otherEnabled = other.isEnabled();
  });
  app_->ShowException("Printer is out of paper");
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(formEnabled);
  EXPECT_FALSE(otherEnabled);
  EXPECT_TRUE(seen.parent->isEnabled());  // the owner, or the box would be disabled with it
  EXPECT_TRUE(form->isEnabled());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_FALSE(alreadyDisabled.isEnabled());  // only what the box disabled is enabled again
  EXPECT_TRUE(BecomesActive(form));
}

}  // namespace
