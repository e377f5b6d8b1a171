// The application object with a recording screen: the main-form rule, the OnCreate guard, the run
// step and its show commands, the terminate request, the exception display and its full-stop
// rule, the title, the destruction order, and the last-resort handler of RunProgram.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "TestForms.h"
#include "forms/ClassRegistry.h"
#include "forms/MessageQueue.h"
#include "support/RecordingScreen.h"

namespace {

using formtest::InnerForm;
using formtest::Log;
using formtest::OuterForm;
using formtest::TestForm;
using formtest::TInnerForm;
using formtest::TOuterForm;
using formtest::TTestForm;

// Expected flags for a box shown by the OnCreate guard or by HandleException. The last-resort box
// of RunProgram also carries MB_TASKMODAL, so its test spells out its own flags.
constexpr unsigned kBoxFlags = forms::MB_OK | forms::MB_ICONERROR;

// The text of innerBody is appended after the OnCreate line, so it must bring its own indentation
// and line ends. Tests call this again after SetUp to give the inner form another body, which
// relies on a later registration replacing the earlier one of the same name.
void DefineForms(const std::string& innerBody) {
  forms::RegisterFormDefinition(
      "TOUTERFORM", formtest::Definition("Outer", "TOuterForm",
                                         "  Caption = 'Outer'\n  OnCreate = FormCreate\n"));
  forms::RegisterFormDefinition(
      "TINNERFORM",
      formtest::Definition("Inner", "TInnerForm", "  OnCreate = FormCreate\n" + innerBody));
}

// The message queue, the screen, the Application pointer and StartupShowCommand are global state
// shared between tests, so the fixture puts them into a known state before each test.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    formtest::RegisterTestClasses();
    formtest::ResetHooks();
    screen_ = &testing_support::InstallRecordingScreen();
    forms::MessageQueue::Instance().Clear();
    forms::StartupShowCommand = 10;
    app_ = std::make_unique<forms::TApplication>();
    // The global is a plain pointer to the object app_ owns, so it must be set again whenever app_
    // is replaced.
    forms::Application = app_.get();
    DefineForms("  object Panel1: TTestPanel\n  end\n");
    forms::RegisterFormDefinition(
        "TTESTFORM",
        formtest::Definition("TestForm", "TTestForm",
                             "  OnCreate = FormCreate\n"
                             "  object Button1: TButton\n    OnClick = Button1Click\n  end\n"
                             "  object Button2: TButton\n    OnClick = Button2Click\n  end\n"));
  }
  void TearDown() override {
    // The application and its forms go first, then the pointer that would otherwise dangle. The
    // queue is emptied last, so messages left by the forms cannot reach the next test.
    app_.reset();
    forms::Application = nullptr;
    forms::StartupShowCommand = 10;
    forms::MessageQueue::Instance().Clear();
  }
  // The launcher's pattern: the outer form's OnCreate creates the inner form.
  void CreateOuterCreatingInner() {
    // "after inner" is logged only if the inner CreateForm returns normally. Its presence or
    // absence tells a failure handled inside the inner form from one that left the outer OnCreate
    // early.
    TOuterForm::onCreate = [this](TOuterForm&) {
      app_->CreateForm(InnerForm);
      Log().push_back("after inner");
    };
    app_->CreateForm(OuterForm);
  }
  testing_support::RecordingScreen* screen_ = nullptr;
  std::unique_ptr<forms::TApplication> app_;
};

TEST_F(ApplicationTest, MainFormIsTheFirstFormWhoseConstructionReturns) {
  // Starts as a non-null marker that is not dereferenced. The later comparison with nullptr can
  // then pass only if the inner OnCreate really ran and stored what MainForm() gave.
  forms::TForm* mainDuringInnerOnCreate = reinterpret_cast<forms::TForm*>(1);
  forms::TForm* mainAfterInner = nullptr;
  bool innerVariableSetInOnCreate = false;
  TInnerForm::onCreate = [&](TInnerForm& f) {
    mainDuringInnerOnCreate = app_->MainForm();
    // CreateForm must have assigned the form variable and the loader must have filled the fields
    // before OnCreate runs, because handlers reach the form through both.
    innerVariableSetInOnCreate = InnerForm == &f && f.Panel1 != nullptr;
  };
  TOuterForm::onCreate = [&](TOuterForm&) {
    app_->CreateForm(InnerForm);
    mainAfterInner = app_->MainForm();
  };
  app_->CreateForm(OuterForm);

  // The outer construction starts first but returns last. While the inner OnCreate runs, no
  // construction has returned, so there is no main form. The inner CreateForm returns next and
  // takes the place, and the outer one then finds it taken.
  EXPECT_EQ(mainDuringInnerOnCreate, nullptr);
  EXPECT_TRUE(innerVariableSetInOnCreate);
  EXPECT_EQ(mainAfterInner, InnerForm);
  EXPECT_EQ(app_->MainForm(), InnerForm);
  // Only the main form gets a window from create-form, and it stays hidden until the run step.
  ASSERT_EQ(screen_->windows.size(), 1u);
  EXPECT_EQ(screen_->windows[0]->formName, "Inner");
  EXPECT_FALSE(screen_->windows[0]->visible);
  EXPECT_FALSE(OuterForm->HasWindow());
  // Owned by the application in the order their constructions began.
  ASSERT_EQ(app_->Components().size(), 2u);
  EXPECT_EQ(app_->Components()[0], OuterForm);
  EXPECT_EQ(app_->Components()[1], InnerForm);
}

TEST_F(ApplicationTest, FailedInnerConstructionLeavesTheOuterFormAsMainForm) {
  // Setting Fail on the panel throws while the definition is still being read, before the inner
  // form's OnCreate guard is in play, so the exception leaves the inner CreateForm.
  DefineForms("  object Panel1: TTestPanel\n    Fail = True\n  end\n");
  CreateOuterCreatingInner();

  EXPECT_EQ(InnerForm, nullptr);
  ASSERT_NE(OuterForm, nullptr);
  EXPECT_EQ(app_->MainForm(), OuterForm);
  ASSERT_EQ(app_->Components().size(), 1u);
  // The failure left the outer OnCreate at once and was shown by its guard.
  ASSERT_EQ(screen_->boxes.size(), 1u);
  // The exception's own message has no full stop; the display adds it because the text ends in a
  // letter.
  EXPECT_EQ(screen_->boxes[0].text, "There is no default printer currently selected.");
  EXPECT_EQ(screen_->boxes[0].caption, app_->Title);
  EXPECT_EQ(screen_->boxes[0].flags, kBoxFlags);
  // "create" is the inner panel. The half-built form is destroyed before the panel it owns, and
  // neither "loaded Panel1" nor "after inner" follows.
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnCreate Outer", "create", "destroy form Inner",
                                             "destroy Panel1"}));
  ASSERT_NE(screen_->WindowOf("Outer"), nullptr);
}

TEST_F(ApplicationTest, GuardShowsTheFailureAndConstructionGoesOn) {
  // Unlike a failing definition, an exception from OnCreate itself is caught by the inner form's
  // own guard. CreateForm then returns normally, the inner form stays alive and becomes the main
  // form, and the outer handler goes on.
  TInnerForm::onCreate = [](TInnerForm&) { throw rtl::EInOutError(2, "File not found"); };
  CreateOuterCreatingInner();
  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].text, "File not found.");
  EXPECT_EQ(app_->MainForm(), InnerForm);
  EXPECT_EQ(Log().back(), "after inner");
}

TEST_F(ApplicationTest, AbortInOnCreateShowsNoBox) {
  // EAbort takes the same path as another exception in OnCreate, but the display step stays silent
  // for it.
  TInnerForm::onCreate = [](TInnerForm&) { throw rtl::EAbort("quiet"); };
  CreateOuterCreatingInner();
  EXPECT_TRUE(screen_->boxes.empty());
  EXPECT_EQ(app_->MainForm(), InnerForm);
  EXPECT_EQ(Log().back(), "after inner");
}

TEST_F(ApplicationTest, ExceptionDisplayTakesEachKindOfException) {
  struct Case {
    std::function<void()> raise;
    const char* text;
  } cases[] = {
      {[] { throw rtl::EInOutError(32, "I/O error 32"); }, "I/O error 32."},
      {[] { throw rtl::Exception(""); }, ""},
      {[] { throw std::bad_alloc(); }, "Out of memory."},
      {[] { throw std::runtime_error("disk (sdb)"); }, "disk (sdb)"},
  };
  for (const Case& c : cases) {
    screen_->boxes.clear();
    try {
      c.raise();
    } catch (...) {
      // The exception is not passed as an argument, so the call has to be made inside the catch
      // block, while the exception is still the current one.
      app_->HandleException(nullptr);
    }
    ASSERT_EQ(screen_->boxes.size(), 1u) << c.text;
    // "disk (sdb)" stays as it is because ')' sorts before the full stop, while "I/O error 32"
    // ends in a digit and gains one. An empty message still produces a box, with no text.
    EXPECT_EQ(screen_->boxes[0].text, c.text);
    EXPECT_EQ(screen_->boxes[0].flags, kBoxFlags);
  }
}

// The rule compares one byte with '.', which is 0x2E: '/' is 0x2F and gets a full stop, '-' is
// 0x2D and does not. The byte 0xE9 counts as 233 and gets one; read as a signed char it would be
// -23 and would not.
TEST(MessageWithFullStop, AppendsWhenTheLastByteSortsAfterTheFullStop) {
  struct Case {
    const char* message;
    const char* shown;
    const char* why;
  } cases[] = {
      {"File not found", "File not found.", "letter"},
      {"I/O error 32", "I/O error 32.", "digit"},
      {"x.", "x.", "already a full stop"},
      {"x)", "x)", "')' sorts before '.'"},
      {"x ", "x ", "space sorts before '.'"},
      {"x-", "x-", "'-' sorts before '.'"},
      {"x/", "x/.", "'/' sorts after '.'"},
      {"caf\xE9", "caf\xE9.", "a byte above 127 compares unsigned"},
      {"", "", "empty: no text at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::MessageWithFullStop(c.message), c.shown) << c.why;
}

// The name starts after the last slash, so the dot in "My.App" does not cut it. The first
// character keeps its case: "LIST.EXE" gives "List" but "list.old.exe" gives "list". In ".hidden"
// the first dot is the first character, which leaves an empty title.
TEST(TitleFromExecutable, FileNameCutAtTheFirstDotAndLoweredAfterTheFirstCharacter) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"LIST.EXE", "List"},
      {"list.old.exe", "list"},
      {"/usr/bin/pagerol", "pagerol"},
      {"/opt/My.App/PAGEROL", "Pagerol"},
      {"/x/ÉTÉ.bin", "Été"},
      {"/x/.hidden", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::TitleFromExecutable(c.path), c.title) << c.path;
  // Only the first 255 characters of a longer path count: here the name is cut after "PAGER".
  const std::string folder = "/" + std::string(248, 'a') + "/";
  // The folder is 1 + 248 + 1 = 250 characters long, so the limit of 255 leaves five characters of
  // the file name. The limit therefore applies to the whole path, before the name is taken out of
  // it.
  EXPECT_EQ(forms::TitleFromExecutable(folder + "PAGEROL.BIN"), "Pager");
}

TEST_F(ApplicationTest, TitleComesFromThisExecutable) {
  // This ties the test to the name of the test executable; renaming that target means changing the
  // expected title here and in the RunProgram tests.
  EXPECT_EQ(app_->Title, "forms_tests");
}

TEST_F(ApplicationTest, QuitAlreadyWaitingStillShowsTheMainForm) {
  TOuterForm::onCreate = [this](TOuterForm&) {
    app_->CreateForm(InnerForm);
    // The quit request is waiting before Run is entered. Run shows the main form once, then meets
    // the request and returns without idling.
    app_->Terminate();
  };
  app_->CreateForm(OuterForm);
  app_->Run();
  EXPECT_TRUE(app_->Terminated());
  EXPECT_FALSE(app_->Running());
  const auto* inner = screen_->WindowOf("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->showCount, 1);
  EXPECT_FALSE(inner->maximised);
  EXPECT_EQ(screen_->waitCount, 0);
  EXPECT_EQ(screen_->WindowOf("Outer"), nullptr);
}

TEST_F(ApplicationTest, RunWithoutMainFormReturnsAtOnce) {
  app_->Run();
  // Returning for want of a main form is not a termination, so the flag stays clear.
  EXPECT_FALSE(app_->Terminated());
  EXPECT_EQ(screen_->waitCount, 0);
}

TEST_F(ApplicationTest, StartupShowCommands) {
  struct Case {
    int command;
    int shows;
    bool maximised;
    // Commands 10 and 1 show the window normally and 3 shows it maximised. Command 7 minimises
    // through the screen instead, so the window's own show count stays 0.
    int minimised;
  } cases[] = {{10, 1, false, 0}, {1, 1, false, 0}, {3, 1, true, 0}, {7, 0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Each case needs a new application, since the first form created in it has to become the main
    // form. The framework's own TearDown afterwards matches the SetUp of the last case.
    TearDown();
    SetUp();
    // Must come after SetUp, which puts the command back to 10.
    forms::StartupShowCommand = c.command;
    app_->CreateForm(InnerForm);
    app_->Terminate();
    app_->Run();
    const auto* window = screen_->WindowOf("Inner");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->showCount, c.shows);
    EXPECT_EQ(window->maximised, c.maximised);
    EXPECT_EQ(screen_->minimiseCount, c.minimised);
    EXPECT_TRUE(app_->Terminated());
  }
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsTheRun) {
  app_->CreateForm(InnerForm);
  // The recording screen's idle closes the main form, as the user would.
  app_->Run();
  EXPECT_TRUE(app_->Terminated());
  // One wait means that the loop found the queue empty, idled once, and ended on the close that
  // the idle brought about.
  EXPECT_EQ(screen_->waitCount, 1);
  // Closing the main form ends the run but does not hide its window.
  EXPECT_TRUE(screen_->WindowOf("Inner")->visible);
}

TEST_F(ApplicationTest, ClosingAnotherFormOnlyHidesIt) {
  app_->CreateForm(InnerForm);
  app_->CreateForm(TestForm);
  // CreateForm leaves a form that is not the main form unshown, so it is shown here to make the
  // hiding by Close observable.
  TestForm->Show();
  TestForm->Close();
  EXPECT_FALSE(TestForm->IsVisible());
  EXPECT_TRUE(forms::MessageQueue::Instance().Empty());
  // InnerForm was created first and is the main form, so the same Close call posts a quit request
  // instead of just hiding.
  InnerForm->Close();
  forms::Message m;
  ASSERT_TRUE(forms::MessageQueue::Instance().Take(m));
  EXPECT_EQ(m.id, forms::WM_QUIT);
}

TEST_F(ApplicationTest, FailingMessageHandlerIsShownAndTheLoopGoesOn) {
  app_->CreateForm(TestForm);
  TTestForm::onButton1 = [] { throw rtl::Exception("Printer is out of paper"); };
  auto& queue = forms::MessageQueue::Instance();
  int waits = 0;
  screen_->onWait = [&] {
    // First idle: two clicks; the first handler fails, the second still runs. Then close.
    if (++waits == 1) {
      // A click travels as WM_COMMAND to the form's window, with the address of the button as its
      // parameter.
      queue.Post(TestForm->Handle(), forms::WM_COMMAND,
                 reinterpret_cast<std::intptr_t>(TestForm->Button1));
      queue.Post(TestForm->Handle(), forms::WM_COMMAND,
                 reinterpret_cast<std::intptr_t>(TestForm->Button2));
    } else {
      // TestForm is the only form and hence the main form, so closing it on the second idle ends
      // Run.
      queue.Post(TestForm->Handle(), forms::WM_CLOSE);
    }
  };
  app_->Run();
  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].text, "Printer is out of paper.");
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"OnCreate TestForm", "click Button1", "click Button2"}));
  EXPECT_TRUE(app_->Terminated());
}

TEST_F(ApplicationTest, MessagesForGoneTargetsAreDropped) {
  app_->CreateForm(InnerForm);
  app_->CreateForm(TestForm);
  // The handle has to be read now, because the form is deleted before the message using it is
  // posted.
  const forms::WindowHandle gone = TestForm->Handle();
  // A click naming a button of another form is ignored too.
  forms::MessageQueue::Instance().Post(InnerForm->Handle(), forms::WM_COMMAND,
                                       reinterpret_cast<std::intptr_t>(TestForm->Button1));
  // The click already queued for InnerForm now carries the address of a deleted button, which is
  // good only for comparing with the receiving form's own components, not for following.
  delete TestForm;
  forms::MessageQueue::Instance().Post(gone, forms::WM_CLOSE);
  app_->ProcessMessages();
  // InnerForm is the main form, so a close request wrongly delivered to it would have ended the
  // application.
  EXPECT_FALSE(app_->Terminated());
  EXPECT_EQ(app_->Components().size(), 1u);
}

TEST_F(ApplicationTest, ProcessMessagesTakesTheQuitRequest) {
  app_->CreateForm(InnerForm);
  app_->Terminate();
  // This takes the quit message out of the queue, so the later Run has to rely on the Terminated
  // flag rather than on finding the message.
  app_->ProcessMessages();
  EXPECT_TRUE(app_->Terminated());
  app_->Run();  // still shows the main form, then ends without waiting
  EXPECT_EQ(screen_->WindowOf("Inner")->showCount, 1);
  EXPECT_EQ(screen_->waitCount, 0);
}

TEST_F(ApplicationTest, FormsAreDestroyedLastAddedFirst) {
  CreateOuterCreatingInner();
  Log().clear();
  app_->DestroyForms();
  // The outer form was added first and the inner second, so working from the end destroys the
  // inner form and its panel before the outer form.
  EXPECT_EQ(Log(), (std::vector<std::string>{"destroy form Inner", "destroy Panel1",
                                             "destroy form Outer"}));
  EXPECT_TRUE(app_->Components().empty());
  EXPECT_EQ(app_->MainForm(), nullptr);
  // The screen's record of the window outlives the form, so it can still be read after
  // DestroyForms.
  EXPECT_TRUE(screen_->windows[0]->destroyed);
}

TEST_F(ApplicationTest, OldCreateOrderDecidesWhereOnCreateRuns) {
  for (bool oldOrder : {false, true}) {
    SCOPED_TRACE(oldOrder);
    Log().clear();
    forms::RegisterFormDefinition(
        "TTESTFORM", formtest::Definition(
                         "TestForm", "TTestForm",
                         std::string("  OldCreateOrder = ") + (oldOrder ? "True" : "False") +
                             "\n  OnCreate = FormCreate\n  object Panel1: TTestPanel\n  end\n"));
    // Starts as the opposite of the expected value, so the check fails if the handler does not
    // run.
    bool creating = !oldOrder;
    bool variableSet = false;
    TTestForm* form = nullptr;
    TTestForm::onCreate = [&](TTestForm& f) {
      creating = f.Creating();
      // The handler sees the caller's variable by reference, which shows that CreateForm assigns
      // it before OnCreate under either setting.
      variableSet = form == &f;
    };
    app_->CreateForm(form);
    // Inside the construction proper with OldCreateOrder, after it without; after Loaded() either
    // way.
    EXPECT_EQ(creating, oldOrder);
    EXPECT_TRUE(variableSet);
    EXPECT_EQ(Log(), (std::vector<std::string>{"create", "loaded Panel1", "OnCreate TestForm"}));
    EXPECT_FALSE(form->Creating());
    // Removes the form before the next round defines the class again; the clear at the top of the
    // loop drops what its destruction logs.
    delete form;
  }
}

// RunProgram runs its block with the global application and ends with an exit code.
class RunProgramTest : public ::testing::Test {
 protected:
  // No application is made here, because RunProgram supplies the global one for the length of the
  // block.
  void SetUp() override {
    formtest::RegisterTestClasses();
    formtest::ResetHooks();
    screen_ = &testing_support::InstallRecordingScreen();
    forms::MessageQueue::Instance().Clear();
    DefineForms("  object Panel1: TTestPanel\n  end\n");
  }
  // A plain function pointer allows only lambdas without captures, so the blocks work through
  // globals and the static hooks of the form classes.
  int Run(void (*block)()) {
    char name[] = "forms_tests";
    char* argv[] = {name, nullptr};
    return forms::RunProgram(1, argv, block);
  }
  testing_support::RecordingScreen* screen_ = nullptr;
};

TEST_F(RunProgramTest, NormalEndFreesTheFormsAndGivesZero) {
  const int code = Run([] {
    forms::Application->Initialize();
    TOuterForm::onCreate = [](TOuterForm&) {
      forms::Application->CreateForm(InnerForm);
      forms::Application->Terminate();
    };
    forms::Application->CreateForm(OuterForm);
    forms::Application->Run();
  });
  EXPECT_EQ(code, 0);
  // The application is gone and its pointer cleared before RunProgram returns, which is why the
  // log below already holds the destruction of both forms.
  EXPECT_EQ(forms::Application, nullptr);
  EXPECT_TRUE(screen_->boxes.empty());
  EXPECT_EQ(screen_->WindowOf("Inner")->showCount, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnCreate Outer", "create", "loaded Panel1",
                                             "OnCreate Inner", "destroy form Inner",
                                             "destroy Panel1", "destroy form Outer"}));
}

TEST_F(RunProgramTest, ABoxInOnCreateStillEndsWithZero) {
  const int code = Run([] {
    TInnerForm::onCreate = [](TInnerForm&) { throw rtl::EInOutError(2, "File not found"); };
    forms::Application->CreateForm(InnerForm);
    forms::Application->Terminate();
    forms::Application->Run();
  });
  // A failure shown by the OnCreate guard counts as handled. Only an exception that leaves the
  // block changes the exit code to 1.
  EXPECT_EQ(code, 0);
  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_EQ(screen_->boxes[0].caption, "forms_tests");
}

TEST_F(RunProgramTest, LastResortHandlerShowsTheFailureAndGivesOne) {
  struct Case {
    void (*block)();
    const char* className;
    // The second line follows a different rule from MessageWithFullStop: "odd)" gains a full stop
    // here, while "Ends well." is not given a second one and an empty message stays empty. A
    // std::bad_alloc is reported under the class name EOutOfMemory.
    const char* secondLine;
  } cases[] = {
      {[] { throw rtl::EInOutError(2, "File not found"); }, "EInOutError", "File not found."},
      {[] { throw rtl::EOutOfMemory(); }, "EOutOfMemory", "Out of memory."},
      {[] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory."},
      {[] { throw rtl::Exception("Ends well."); }, "Exception", "Ends well."},
      {[] { throw rtl::Exception("odd)"); }, "Exception", "odd)."},
      {[] { throw rtl::Exception(""); }, "Exception", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    screen_->boxes.clear();
    EXPECT_EQ(Run(c.block), 1);
    ASSERT_EQ(screen_->boxes.size(), 1u);
    const auto& box = screen_->boxes[0];
    EXPECT_EQ(box.caption, "Application Error");
    EXPECT_EQ(box.flags, forms::MB_OK | forms::MB_ICONERROR | forms::MB_TASKMODAL);
    const std::string head = std::string("Exception ") + c.className + " in module forms_tests at ";
    // Only the text up to "at " is compared, because what follows it is not a fixed value.
    EXPECT_EQ(box.text.substr(0, head.size()), head) << box.text;
    const std::size_t newline = box.text.find(".\n");
    ASSERT_NE(newline, std::string::npos) << box.text;
    // Adding 2 skips the full stop and the line break, leaving exactly the message line.
    EXPECT_EQ(box.text.substr(newline + 2), c.secondLine);
  }
}

TEST_F(RunProgramTest, FailedConstructionOfTheFirstFormReachesTheLastResort) {
  DefineForms("  object Panel1: TTestPanel\n    Fail = True\n  end\n");
  const int code = Run([] {
    // No outer form's OnCreate surrounds this call, so the setter's exception leaves the block,
    // Run is not reached, and the last-resort handler reports it.
    forms::Application->CreateForm(InnerForm);
    forms::Application->Run();
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(screen_->boxes.size(), 1u);
  EXPECT_NE(screen_->boxes[0].text.find("Exception EPrinter in module forms_tests"),
            std::string::npos);
  EXPECT_EQ(screen_->windows.size(), 0u);
  EXPECT_EQ(InnerForm, nullptr);
}

}  // namespace
