// The console screen against real pipes: a box is one line on the error stream and does not wait
// when input is no terminal; idling reads input and closes the main form at a line or at the end
// of input, so a run with a form that stays on screen ends instead of hanging.

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestForms.h"
#include "forms/ClassRegistry.h"
#include "forms/ConsoleScreen.h"
#include "forms/MessageQueue.h"

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  void CloseWrite() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  std::string ReadAll() {
    CloseWrite();
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
    return out;
  }
};

TEST(ConsoleScreen, BoxIsOneLineOnTheErrorStream) {
  Pipe input, errors;
  input.CloseWrite();
  forms::ConsoleScreen screen(input.fd[0], errors.fd[1]);
  screen.MessageBox("File not found.", "pagerol", forms::MB_OK | forms::MB_ICONERROR);
  screen.MessageBox("Exception EInOutError in module pagerol at 0.\nFile not found.",
                    "Application Error", forms::MB_OK | forms::MB_ICONERROR | forms::MB_TASKMODAL);
  screen.MessageBox("", "pagerol", forms::MB_OK);
  EXPECT_EQ(errors.ReadAll(),
            "pagerol: File not found.\n"
            "Application Error: Exception EInOutError in module pagerol at 0. File not found.\n"
            "pagerol: \n");
}

class ConsoleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    formtest::RegisterTestClasses();
    formtest::ResetHooks();
    forms::MessageQueue::Instance().Clear();
    forms::RegisterFormDefinition(
        "TINNERFORM", formtest::Definition("Inner", "TInnerForm", "  Caption = 'Inner'\n"));
  }
  void TearDown() override {
    forms::SetScreen(nullptr);
    forms::MessageQueue::Instance().Clear();
  }
  // Runs with a form that stays on screen (no terminate request) on a console reading input.
  int RunWithInput(Pipe& input) {
    auto screen = std::make_unique<forms::ConsoleScreen>(input.fd[0], errors_.fd[1]);
    forms::SetScreen(std::move(screen));
    forms::TApplication app;
    forms::Application = &app;
    app.CreateForm(formtest::InnerForm);
    app.Run();
    visible_ = formtest::InnerForm->IsVisible();
    forms::Application = nullptr;
    return app.Terminated() ? 0 : 1;
  }
  Pipe errors_;
  bool visible_ = false;
};

TEST_F(ConsoleRun, EndOfInputClosesTheMainForm) {
  Pipe input;
  input.CloseWrite();
  EXPECT_EQ(RunWithInput(input), 0);
  EXPECT_TRUE(visible_);
  EXPECT_EQ(errors_.ReadAll(), "");
}

TEST_F(ConsoleRun, ALineClosesTheMainForm) {
  Pipe input;
  ASSERT_EQ(write(input.fd[1], "\n", 1), 1);  // Enter, and the input stays open
  EXPECT_EQ(RunWithInput(input), 0);
}

}  // namespace
