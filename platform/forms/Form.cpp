#include "forms/Form.h"

#include <algorithm>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/ClassRegistry.h"
#include "forms/DefinitionLoader.h"
#include "rtl/Ascii.h"

namespace forms {

namespace {

// A form class whose definition is missing cannot be constructed.
class EResNotFound : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EResNotFound"; }
};

void ScaleControls(TControl& parent, int numerator, int denominator) {
  for (TControl* c : parent.Controls()) {
    c->Left = MulDiv(c->Left, numerator, denominator);
    c->Top = MulDiv(c->Top, numerator, denominator);
    c->Width = MulDiv(c->Width, numerator, denominator);
    c->Height = MulDiv(c->Height, numerator, denominator);
    ScaleControls(*c, numerator, denominator);
  }
}

}  // namespace

TForm::TForm() {
  Visible = false;
}

TForm::~TForm() {
  if (window_) {
    window_->Hide();
    window_.reset();
  }
  if (auto* app = dynamic_cast<TApplication*>(Owner())) app->FormDestroyed(*this);
  if (Application) Application->FormDestroyed(*this);
}

void TForm::Construct(TComponent* owner, const PublishedTable& published) {
  if (owner) owner->InsertComponent(this);
  creating_ = true;
  const std::string resource = rtl::AsciiUpper(ClassName());
  const std::string* text = FindFormDefinition(resource);
  if (!text) throw EResNotFound("Resource " + resource + " not found");
  try {
    LoadDefinition(*this, ParseDefinition(*text), published);
  } catch (...) {
    creating_ = false;
    throw;
  }
  // A scaled form laid out at another density has its contents rescaled in proportion: the
  // controls' bounds and the form's font; the window keeps its stored position and size.
  const int screenPixelsPerInch = CurrentScreen().PixelsPerInch();
  if (Scaled && PixelsPerInch > 0 && screenPixelsPerInch != PixelsPerInch) {
    ScaleControls(*this, screenPixelsPerInch, PixelsPerInch);
    Font.Height = MulDiv(Font.Height, screenPixelsPerInch, PixelsPerInch);
  }
  // OldCreateOrder runs OnCreate inside the construction proper, else once it is complete.
  if (OldCreateOrder) DoCreate();
  creating_ = false;
  if (!OldCreateOrder) DoCreate();
  if (visibleRequested_) Show();
}

void TForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    TApplication* app = dynamic_cast<TApplication*>(Owner());
    if (!app) app = Application;
    if (!app) throw;
    app->HandleException(this);
  }
}

void TForm::CreateWindow() {
  if (!window_) window_ = CurrentScreen().CreateFormWindow(*this);
}

void TForm::Show() {
  CreateWindow();
  Visible = true;
  if (WindowState == TWindowState::wsMaximized)
    window_->ShowMaximized();
  else
    window_->Show();
}

void TForm::Hide() {
  Visible = false;
  if (window_) window_->Hide();
}

bool TForm::IsVisible() const {
  return window_ && window_->IsVisible();
}

void TForm::Close() {
  TApplication* app = Application;
  if (app && app->MainForm() == this)
    app->Terminate();
  else
    Hide();
}

void TForm::HandleMessage(const Message& message) {
  switch (message.id) {
    case WM_CLOSE:
      Close();
      break;
    case WM_COMMAND: {
      // The param names a button; only one this form still owns is clicked.
      auto* sender = reinterpret_cast<TComponent*>(message.param);
      const auto& owned = Components();
      if (std::find(owned.begin(), owned.end(), sender) == owned.end()) break;
      if (auto* button = dynamic_cast<TButton*>(sender)) button->Click();
      break;
    }
    default:
      break;
  }
}

}  // namespace forms
