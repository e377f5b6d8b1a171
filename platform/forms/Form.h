#pragma once
// The form class: a top-level control whose definition is read when it is constructed, with an
// OnCreate event run inside a guard. Forms are made only by the application's create-form
// operation (Application.h), which allocates the form and then runs Construct.

#include <memory>
#include <string>

#include "forms/Component.h"
#include "forms/Events.h"
#include "forms/Graphics.h"
#include "forms/MessageQueue.h"
#include "forms/Published.h"
#include "forms/Screen.h"

namespace forms {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TControl, public MessageTarget {
 public:
  TForm();
  ~TForm() override;  // hides the form and destroys its window
  const char* ClassName() const override { return "TForm"; }

  // Properties of the form definition.
  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;
  bool OldCreateOrder = false;
  bool Scaled = true;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  int HorzScrollBarPosition = 0;
  int VertScrollBarPosition = 0;
  TWindowState WindowState = TWindowState::wsNormal;
  TNotifyEvent OnCreate;

  // The construction steps: join the owner's list, read the definition stored under the class
  // name in upper case, run OnCreate (here or, with OldCreateOrder, after the definition) inside
  // the OnCreate guard, show the form if the definition asked for it. Raises when the definition
  // fails; the caller destroys the form.
  void Construct(TComponent* owner, const PublishedTable& published);

  // The native window: made hidden by create-form for the main form, or on first Show.
  void CreateWindow();
  bool HasWindow() const { return window_ != nullptr; }
  FormWindow* Window() const { return window_.get(); }
  void Show();
  void Hide();
  bool IsVisible() const;
  // The close operation: the main form's close makes the terminate request; any other form is
  // hidden.
  void Close();
  // True during the construction proper: from joining the owner until the definition has been
  // read (and, with OldCreateOrder, OnCreate has run).
  bool Creating() const { return creating_; }
  // The definition's "Visible = True": recorded while reading, applied at the end of Construct.
  void RequestVisible(bool visible) { visibleRequested_ = visible; }

  // WM_CLOSE: Close. WM_COMMAND (param: the clicked TButton): its OnClick.
  void HandleMessage(const Message& message) override;

 private:
  void DoCreate();  // OnCreate inside the OnCreate guard

  std::unique_ptr<FormWindow> window_;
  bool visibleRequested_ = false;
  bool creating_ = false;
};

}  // namespace forms
