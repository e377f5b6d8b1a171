#pragma once
// Small component classes and forms for the form library's tests. The components log what
// happens to them; a setter "Fail" raises the way a report component does when it cannot find the
// default printer. Each form's definition is registered by the test that uses it.

#include <functional>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Form.h"

namespace formtest {

// What happened, in order: "create Panel1", "loaded Panel1", "destroy Panel1", "OnCreate Outer".
std::vector<std::string>& Log();

class TTestPanel : public forms::TControl {
 public:
  using TControl::TControl;
  ~TTestPanel() override;
  const char* ClassName() const override { return "TTestPanel"; }
  void Loaded() override;
  std::string Caption;
};

// Registers TTestPanel (Caption, Fail) once.
void RegisterTestClasses();

// A form with a handler for everything the tests connect. Hooks are reset by ResetHooks().
class TTestForm : public forms::TForm {
 public:
  ~TTestForm() override;
  const char* ClassName() const override { return "TTestForm"; }
  forms::TButton* Button1 = nullptr;
  forms::TButton* Button2 = nullptr;
  TTestPanel* Panel1 = nullptr;
  void FormCreate(rtl::TObject* Sender);
  void Button1Click(rtl::TObject* Sender);
  void Button2Click(rtl::TObject* Sender);
  void WrongType(int);  // a handler of the wrong type for a notify event
  static void Publish(forms::Published<TTestForm>& p);

  static std::function<void(TTestForm&)> onCreate;
  static std::function<void()> onButton1;
  static std::function<void()> onButton2;
};

// The launcher/report pair: the outer form's OnCreate creates the inner one.
class TInnerForm : public forms::TForm {
 public:
  ~TInnerForm() override;
  const char* ClassName() const override { return "TInnerForm"; }
  TTestPanel* Panel1 = nullptr;
  void FormCreate(rtl::TObject* Sender);
  static void Publish(forms::Published<TInnerForm>& p);
  static std::function<void(TInnerForm&)> onCreate;
};

class TOuterForm : public forms::TForm {
 public:
  ~TOuterForm() override;
  const char* ClassName() const override { return "TOuterForm"; }
  void FormCreate(rtl::TObject* Sender);
  static void Publish(forms::Published<TOuterForm>& p);
  static std::function<void(TOuterForm&)> onCreate;
};

extern TTestForm* TestForm;
extern TInnerForm* InnerForm;
extern TOuterForm* OuterForm;

void ResetHooks();

// A definition of one form class with the given body (properties and objects), root name Name.
std::string Definition(const std::string& name, const std::string& className,
                       const std::string& body);

}  // namespace formtest
