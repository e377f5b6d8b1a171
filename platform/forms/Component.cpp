/*
 * Maintains two independent trees: owners decide who deletes a component, parents decide whose
 * widget holds a control's widget. Each link is stored at both ends, and the functions here change
 * both together.
 */
#include "forms/Component.h"

#include <QWidget>
#include <algorithm>

namespace forms {

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Each owned component takes itself out of components_ as it goes.
  while (!components_.empty()) delete components_.back();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* c) {
  // Leaving the old owner first keeps a component from being deleted twice. Inserting it again
  // under the same owner moves it to the end of the list, so it is destroyed earlier.
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it == components_.end()) return;
  components_.erase(it);
  c->owner_ = nullptr;
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  // Children are owned elsewhere (by the form) and may outlive this part of their parent.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  // Leaves the parent's list, so that the parent no longer reaches a destroyed child when creating
  // widgets.
  SetParent(nullptr);
}

QWidget* TControl::CreateWidget(QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QString::fromStdString(Name));
  widget->setGeometry(Left, Top, Width, Height);
  CreateChildWidgets(widget);
  widget->setVisible(Visible);
  return widget;
}

void TControl::CreateChildWidgets(QWidget* widget) {
  for (TControl* child : controls_) child->CreateWidget(widget);
}

}  // namespace forms
