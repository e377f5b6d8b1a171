/*
 * Records the life of test components and forms in one shared log and lets a test hook its own
 * code into their events. A test calls RegisterTestClasses, registers text built by Definition and
 * creates the form; Publish supplies the names that text may use for fields and handlers. The
 * handlers log first and then run their hook, so an entry is there even when the hook throws. Log,
 * hooks and form pointers are static, so ResetHooks has to run between tests.
 */
#include "TestForms.h"

#include <mutex>

#include "forms/ClassRegistry.h"
#include "rtl/Exception.h"

namespace formtest {

TTestForm* TestForm = nullptr;
TInnerForm* InnerForm = nullptr;
TOuterForm* OuterForm = nullptr;
std::function<void(TTestForm&)> TTestForm::onCreate;
std::function<void()> TTestForm::onButton1;
std::function<void()> TTestForm::onButton2;
std::function<void(TInnerForm&)> TInnerForm::onCreate;
std::function<void(TOuterForm&)> TOuterForm::onCreate;

std::vector<std::string>& Log() {
  // Built on first use, so it is ready whichever code logs first.
  static std::vector<std::string> log;
  return log;
}

TTestPanel::~TTestPanel() {
  Log().push_back("destroy " + Name);
}
void TTestPanel::Loaded() {
  Log().push_back("loaded " + Name);
}

void RegisterTestClasses() {
  // The class registry is shared by the whole process while every fixture may call this, so the
  // registration must happen only once.
  static std::once_flag once;
  std::call_once(once, [] {
    auto& cls = forms::ClassRegistry::Instance().Register("TTestPanel", "TControl",
                                                          [](forms::TComponent* owner) {
                                                            auto* panel = new TTestPanel(owner);
                                                            Log().push_back("create");
                                                            return panel;
                                                          });
    cls.Property<TTestPanel>(
        "Caption", [](TTestPanel& p, const forms::DfmValue& v) { p.Caption = v.AsString(); });
    // Only a true value raises; Fail = False leaves the panel as it is.
    cls.Property<TTestPanel>("Fail", [](TTestPanel&, const forms::DfmValue& v) {
      if (v.AsBoolean()) throw rtl::EPrinter("There is no default printer currently selected");
    });
  });
}

TTestForm::~TTestForm() {
  Log().push_back("destroy form " + Name);
}
void TTestForm::FormCreate(rtl::TObject*) {
  Log().push_back("OnCreate " + Name);
  if (onCreate) onCreate(*this);
}
void TTestForm::Button1Click(rtl::TObject*) {
  Log().push_back("click Button1");
  if (onButton1) onButton1();
}
void TTestForm::Button2Click(rtl::TObject*) {
  Log().push_back("click Button2");
  if (onButton2) onButton2();
}
// Takes an int where the other handlers take the sender. It is published all the same, so its name
// can be found and only its type is wrong.
void TTestForm::WrongType(int) {}
void TTestForm::Publish(forms::Published<TTestForm>& p) {
  p.Field("Button1", &TTestForm::Button1);
  p.Field("Button2", &TTestForm::Button2);
  p.Field("Panel1", &TTestForm::Panel1);
  p.Handler("FormCreate", &TTestForm::FormCreate);
  p.Handler("Button1Click", &TTestForm::Button1Click);
  p.Handler("Button2Click", &TTestForm::Button2Click);
  p.Handler("WrongType", &TTestForm::WrongType);
}

TInnerForm::~TInnerForm() {
  Log().push_back("destroy form " + Name);
}
void TInnerForm::FormCreate(rtl::TObject*) {
  Log().push_back("OnCreate " + Name);
  if (onCreate) onCreate(*this);
}
void TInnerForm::Publish(forms::Published<TInnerForm>& p) {
  p.Field("Panel1", &TInnerForm::Panel1);
  p.Handler("FormCreate", &TInnerForm::FormCreate);
}

TOuterForm::~TOuterForm() {
  Log().push_back("destroy form " + Name);
}
void TOuterForm::FormCreate(rtl::TObject*) {
  Log().push_back("OnCreate " + Name);
  if (onCreate) onCreate(*this);
}
void TOuterForm::Publish(forms::Published<TOuterForm>& p) {
  p.Handler("FormCreate", &TOuterForm::FormCreate);
}

void ResetHooks() {
  // A hook may capture locals of the test that set it, so it must not survive into the next one.
  TTestForm::onCreate = nullptr;
  TTestForm::onButton1 = nullptr;
  TTestForm::onButton2 = nullptr;
  TInnerForm::onCreate = nullptr;
  TOuterForm::onCreate = nullptr;
  // Only forgets the forms; nothing is deleted here.
  TestForm = nullptr;
  InnerForm = nullptr;
  OuterForm = nullptr;
  Log().clear();
}

std::string Definition(const std::string& name, const std::string& className,
                       const std::string& body) {
  // The body must end with a line break, or "end" would join its last line. Form1, TTestForm and "
  // Width = 300\n" give three lines: "object Form1: TTestForm", "  Width = 300" and "end".
  return "object " + name + ": " + className + "\n" + body + "end\n";
}

}  // namespace formtest
