#pragma once
// A push button; a click comes as a WM_COMMAND message to its form and runs OnClick.

#include <string>

#include "forms/Component.h"
#include "forms/Events.h"

namespace forms {

class TButton : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TButton"; }
  std::string Caption;
  int TabOrder = 0;
  TNotifyEvent OnClick;
  void Click();  // runs OnClick
  QWidget* CreateWidget(QWidget* parent) override;
};

}  // namespace forms
