#pragma once
// The published part of a form: the fields a definition fills with its components and the
// handlers its events name. A form class lists them in a static Publish function:
//
//   static void Publish(forms::Published<TForm2>& p) {
//     p.Field("QuickRep1", &TForm2::QuickRep1);
//     p.Handler("FormCreate", &TForm2::FormCreate);
//   }

#include <any>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>

#include "forms/Component.h"

namespace forms {

// Type-erased table, read by the definition reader.
class PublishedTable {
 public:
  // Stores the component in the field of that name; false when the form has no such field.
  // Raises when the field's class does not match the component's.
  bool AssignField(const std::string& name, TComponent* component) const;
  // The handler of that name as std::function<Sig>, or empty std::any when there is none.
  const std::any* FindHandler(const std::string& name) const;

 protected:
  std::map<std::string, std::function<bool(TComponent*)>> fields_;  // false: wrong class
  std::map<std::string, std::any> handlers_;
};

template <class Form>
class Published : public PublishedTable {
 public:
  explicit Published(Form& form) : form_(form) {}

  template <class C>
  void Field(const char* name, C* Form::*member) {
    Form* f = &form_;
    fields_[name] = [f, member](TComponent* c) {
      C* typed = dynamic_cast<C*>(c);
      if (!typed) return false;
      f->*member = typed;
      return true;
    };
  }

  template <class... Args>
  void Handler(const char* name, void (Form::*method)(Args...)) {
    Form* f = &form_;
    handlers_[name] =
        std::function<void(Args...)>([f, method](Args... args) { (f->*method)(args...); });
  }

 private:
  Form& form_;
};

}  // namespace forms
