/*
 * Turns a button into a QPushButton whose click is queued as WM_COMMAND, carrying the button's own
 * address, instead of running the handler inside Qt's signal.
 */
#include "forms/Button.h"

#include <QPushButton>

#include "forms/Form.h"
#include "forms/MessageQueue.h"
#include "forms/QtScreen.h"

namespace forms {

void TButton::Click() {
  if (OnClick) OnClick(this);
}

QWidget* TButton::CreateWidget(QWidget* parent) {
  auto* button = new QPushButton(QtText(Caption), parent);
  button->setObjectName(QString::fromStdString(Name));
  button->setGeometry(Left, Top, Width, Height);
  button->setVisible(Visible);
  TForm* form = nullptr;
  // The search follows owners, not parents; with no form among them the widget still appears, but
  // its clicks post nothing.
  for (TComponent* c = Owner(); c && !form; c = c->Owner()) form = dynamic_cast<TForm*>(c);
  if (form) {
    const WindowHandle target = form->Handle();
    TButton* self = this;
    // The click becomes a message, so that OnClick runs inside the message dispatch.
    QObject::connect(button, &QPushButton::clicked, [target, self] {
      MessageQueue::Instance().Post(target, WM_COMMAND, reinterpret_cast<std::intptr_t>(self));
    });
  }
  return button;
}

}  // namespace forms
