#pragma once
// Components and controls: the objects a form definition creates by class name. A component is
// owned by another and destroyed with it, the last one added first; a control also has a parent
// and pixel bounds. Properties are set by the definition reader through ClassRegistry.h.

#include <string>
#include <vector>

#include "rtl/Exception.h"

class QWidget;

namespace forms {

class TComponent : public rtl::TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;  // destroys the owned components, the last one added first
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  const char* ClassName() const override { return "TComponent"; }

  std::string Name;
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  // Called on every component a definition created, once the whole definition has been read.
  virtual void Loaded() {}

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

// A component with a place on its parent, in pixels.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;
  const char* ClassName() const override { return "TControl"; }

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return controls_; }
  ~TControl() override;

  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;

  // The widget that shows this control inside its parent's widget, for the Qt screen; it belongs
  // to the form's window, which deletes it with itself. The default is an empty widget at the
  // control's bounds holding the widgets of the child controls.
  virtual QWidget* CreateWidget(QWidget* parent);

 protected:
  // Creates the widgets of the child controls inside widget (for CreateWidget overrides).
  void CreateChildWidgets(QWidget* widget);

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
};

}  // namespace forms
