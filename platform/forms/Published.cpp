/*
 * Looks names up in a form's table; the setter stored there checks the component's class before
 * filling the field.
 */
#include "forms/Published.h"

namespace forms {

bool PublishedTable::AssignField(const std::string& name, TComponent* component) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return false;
  if (!it->second(component))
    throw rtl::Exception("Field " + name + " cannot hold a " + component->ClassName());
  return true;
}

// An unknown name gives nullptr; otherwise the pointer is into this table's map and must not
// outlive it.
const std::any* PublishedTable::FindHandler(const std::string& name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace forms
