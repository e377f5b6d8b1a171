// The definition loader through a form's construction: components made in definition order,
// owned by the form and parented to the enclosing object, fields filled, properties set through
// the class tables (bases included), events connected, Loaded() after the whole definition, and
// errors that fail the construction and name what was unknown and where.

#include <gtest/gtest.h>

#include "TestForms.h"
#include "forms/ClassRegistry.h"
#include "forms/MessageQueue.h"
#include "support/RecordingScreen.h"

namespace {

using formtest::Log;
using formtest::TestForm;
using formtest::TTestForm;

// No form is defined in SetUp. Each test registers its own text first and then calls CreateForm,
// which reads it.
class DefinitionLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    formtest::RegisterTestClasses();
    formtest::ResetHooks();
    screen_ = &testing_support::InstallRecordingScreen();
    forms::MessageQueue::Instance().Clear();
    app_ = std::make_unique<forms::TApplication>();
    forms::Application = app_.get();
  }
  void TearDown() override {
    app_.reset();
    forms::Application = nullptr;
    forms::MessageQueue::Instance().Clear();
  }
  void Define(const std::string& body) {
    forms::RegisterFormDefinition("TTESTFORM", formtest::Definition("TestForm", "TTestForm", body));
  }
  testing_support::RecordingScreen* screen_ = nullptr;
  std::unique_ptr<forms::TApplication> app_;
};

TEST_F(DefinitionLoader, BuildsTheComponentTree) {
  Define(R"(  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'Test'#39's form'
  Color = clWhite
  Font.Height = -13
  Font.Name = 'Arial'
  Font.Style = [fsBold, fsItalic]
  Font.Charset = ANSI_CHARSET
  OnCreate = FormCreate
  object Panel1: TTestPanel
    Left = 1
    Top = 2
    Width = 100
    Height = 50
    Caption = 'outer'
    object Inner: TTestPanel
      Caption = 'inner'
      Visible = False
    end
    object Button1: TButton
      Caption = 'Go'
      TabOrder = 3
      OnClick = Button1Click
    end
  end
  object Button2: TButton
    OnClick = Button2Click
  end
)");
  app_->CreateForm(TestForm);
  ASSERT_NE(TestForm, nullptr);
  TTestForm& f = *TestForm;
  EXPECT_EQ(f.Name, "TestForm");
  EXPECT_EQ(f.Left, 10);
  EXPECT_EQ(f.Height, 200);
  // The text is joined from a quoted run, character 39, which is the apostrophe, and a second
  // quoted run.
  EXPECT_EQ(f.Caption, "Test's form");
  EXPECT_EQ(f.Color, forms::clWhite);
  EXPECT_EQ(f.Font.Height, -13);
  EXPECT_EQ(f.Font.Name, "Arial");
  EXPECT_TRUE(f.Font.Bold);
  EXPECT_TRUE(f.Font.Italic);
  EXPECT_FALSE(f.Font.Underline);
  // The loader turns the name ANSI_CHARSET into its number, 0.
  EXPECT_EQ(f.Font.Charset, 0);

  // Owned by the form in definition order, whatever the nesting.
  ASSERT_EQ(f.Components().size(), 4u);
  EXPECT_EQ(f.Components()[0]->Name, "Panel1");
  EXPECT_EQ(f.Components()[1]->Name, "Inner");
  EXPECT_EQ(f.Components()[2]->Name, "Button1");
  EXPECT_EQ(f.Components()[3]->Name, "Button2");

  ASSERT_NE(f.Panel1, nullptr);
  ASSERT_NE(f.Button1, nullptr);
  ASSERT_NE(f.Button2, nullptr);
  // Parent follows the nesting while ownership is flat: Button1 is owned by the form but has
  // Panel1 as its parent.
  EXPECT_EQ(f.Panel1->Parent(), &f);
  EXPECT_EQ(f.Button1->Parent(), f.Panel1);
  EXPECT_EQ(f.Button2->Parent(), &f);
  // The ownership list holds plain components, so the second one made is cast to its real class to
  // reach its panel properties.
  auto* inner = dynamic_cast<formtest::TTestPanel*>(f.Components()[1]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Parent(), f.Panel1);
  EXPECT_EQ(inner->Caption, "inner");
  EXPECT_FALSE(inner->Visible);
  EXPECT_EQ(f.Panel1->Caption, "outer");
  EXPECT_EQ(f.Panel1->Width, 100);
  EXPECT_EQ(f.Button1->Caption, "Go");
  EXPECT_EQ(f.Button1->TabOrder, 3);

  // Clicking shows that OnClick was connected to this form's methods, since each handler leaves
  // its name in the log.
  f.Button1->Click();
  f.Button2->Click();
  // Loaded() comes only after the whole definition; OnCreate after that.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"create", "create", "loaded Panel1", "loaded Inner",
                                      "OnCreate TestForm", "click Button1", "click Button2"}));
}

// Each case fails at a different stage: finding a class, a property or a handler, matching a
// handler's type, converting a value, or filling a field. In the last case the class exists, but
// the form's Button1 field cannot hold a TTestPanel.
TEST_F(DefinitionLoader, ErrorsNameWhatIsUnknownAndWhere) {
  struct Case {
    const char* body;
    const char* message;
    int line;
  } cases[] = {
      {"  object P: TNoSuchPanel\n  end\n", "Class TNoSuchPanel not found", 2},
      {"  Left = 1\n  Colour = clRed\n", "Property Colour does not exist in TForm", 3},
      {"  object Panel1: TTestPanel\n    Flavour = 1\n  end\n",
       "Property Flavour does not exist in TTestPanel", 3},
      {"  OnCreate = NoSuchHandler\n", "Unknown handler NoSuchHandler", 2},
      {"  object Button1: TButton\n    OnClick = WrongType\n  end\n",
       "Handler WrongType has the wrong type", 3},
      {"  Width = 'wide'\n", "Integer expected but string found", 2},
      {"  Color = clPlaid\n", "Invalid property value clPlaid", 2},
      {"  object Button1: TTestPanel\n  end\n", "Field Button1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Log().clear();
    Define(c.body);
    try {
      app_->CreateForm(TestForm);
      ADD_FAILURE() << "constructed";
    } catch (const forms::DefinitionError& e) {
      // The message is searched rather than compared whole, because it holds more than the
      // expected part.
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
      EXPECT_EQ(e.Line, c.line) << e.Message();
    }
    // A failed construction must leave nothing behind: the variable is null, the application owns
    // no form, and no main form is set. The next case depends on this, as they share one
    // application.
    EXPECT_EQ(TestForm, nullptr);
    EXPECT_TRUE(app_->Components().empty());
    EXPECT_EQ(app_->MainForm(), nullptr);
  }
}

TEST_F(DefinitionLoader, ARootOfAnotherClassIsRefused) {
  forms::RegisterFormDefinition("TTESTFORM", formtest::Definition("X", "TOtherForm", ""));
  // The definition is found under the name of the form's class, but its root names another class,
  // and the loader refuses to fill a TTestForm from it.
  EXPECT_THROW(app_->CreateForm(TestForm), forms::DefinitionError);
  EXPECT_EQ(TestForm, nullptr);
}

TEST_F(DefinitionLoader, FailingSetterEndsTheConstructionWithItsOwnException) {
  Define(R"(  OnCreate = FormCreate
  object Panel1: TTestPanel
    Caption = 'first'
  end
  object Panel2: TTestPanel
    Fail = True
    Caption = 'never'
  end
  object Panel3: TTestPanel
  end
)");
  try {
    app_->CreateForm(TestForm);
    ADD_FAILURE() << "constructed";
  } catch (const rtl::EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
  EXPECT_EQ(TestForm, nullptr);
  EXPECT_TRUE(app_->Components().empty());
  // What was made is destroyed with the form, last first; Panel3, Loaded() and OnCreate never come.
  EXPECT_EQ(Log(), (std::vector<std::string>{"create", "create", "destroy form TestForm",
                                             "destroy Panel2", "destroy Panel1"}));
  // The guard that shows boxes covers OnCreate only, so a failure while the definition is read
  // goes to the caller without a box.
  EXPECT_TRUE(screen_->boxes.empty());
}

TEST_F(DefinitionLoader, VisibleInTheDefinitionShowsTheFormAfterOnCreate) {
  Define("  Visible = True\n  OnCreate = FormCreate\n");
  // Starts as true, so the check below fails if OnCreate does not run. Visible = True is held back
  // until that handler has returned.
  bool visibleDuringOnCreate = true;
  TTestForm::onCreate = [&](TTestForm& f) { visibleDuringOnCreate = f.IsVisible(); };
  app_->CreateForm(TestForm);
  EXPECT_FALSE(visibleDuringOnCreate);
  EXPECT_TRUE(TestForm->IsVisible());
}

TEST_F(DefinitionLoader, IncompleteDefinitionFailsTheConstruction) {
  formtest::TInnerForm* none = nullptr;
  // The text is registered directly, without the helper that would complete it, because the point
  // is the missing "end".
  forms::RegisterFormDefinition("TINNERFORM", "object Inner: TInnerForm\n");
  EXPECT_THROW(app_->CreateForm(none), forms::DefinitionError);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
