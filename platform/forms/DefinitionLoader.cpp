/*
 * Fills a form from its parsed definition in one depth-first walk. Load checks the class and sets
 * the form's own properties; LoadChild then creates each nested component and fills it before
 * going on to that component's children. read_ collects the form and its components in creation
 * order, and Loaded runs over them only after the whole tree was read without an error.
 */
#include "forms/DefinitionLoader.h"

#include "forms/ClassRegistry.h"
#include "forms/Form.h"
#include "rtl/Ascii.h"

namespace forms {

namespace {

class Loader {
 public:
  Loader(TForm& form, const PublishedTable& published)
      : form_(form), published_(published), context_(published) {}

  void Load(const DfmObject& root) {
    if (!rtl::EqualsIgnoringAsciiCase(root.className, form_.ClassName()))
      throw DefinitionError(
          "Definition is for class " + root.className + ", not " + form_.ClassName(), root.line,
          root.column);
    const ComponentClass* formClass = ClassRegistry::Instance().Find(form_.ClassName());
    // A form class without an entry of its own gets the properties of TForm, which must therefore
    // be registered.
    if (!formClass) formClass = ClassRegistry::Instance().Find("TForm");
    form_.Name = root.name;
    read_.push_back(&form_);
    SetProperties(form_, *formClass, root);
    for (const DfmObject& child : root.children) LoadChild(child, &form_);
    for (TComponent* c : read_) c->Loaded();
  }

 private:
  void SetProperties(TComponent& component, const ComponentClass& cls, const DfmObject& object) {
    for (const DfmProperty& p : object.properties) {
      // Setters run in the order written; an unknown name stops the load with the earlier ones
      // already applied.
      const PropertySetter* setter = cls.FindProperty(p.name);
      if (!setter)
        throw DefinitionError("Property " + p.name + " does not exist in " + cls.name, p.line,
                              p.column);
      (*setter)(component, p.value, context_);
    }
  }

  void LoadChild(const DfmObject& object, TControl* parent) {
    const ComponentClass* cls = ClassRegistry::Instance().Find(object.className);
    // A class registered without a create function counts as not found.
    if (!cls || !cls->create)
      throw DefinitionError("Class " + object.className + " not found", object.line, object.column);
    TComponent* component = cls->create(&form_);
    // Inserts the component only if its create function has not already made the form its owner.
    if (component->Owner() != &form_) form_.InsertComponent(component);
    read_.push_back(component);
    component->Name = object.name;
    auto* control = dynamic_cast<TControl*>(component);
    if (control && parent) control->SetParent(parent);
    if (!object.name.empty()) {
      try {
        published_.AssignField(object.name, component);
      } catch (const rtl::Exception& e) {
        // Raised again to add the position of the object in the definition.
        throw DefinitionError(e.Message(), object.line, object.column);
      }
    }
    SetProperties(*component, *cls, object);
    // A component that is no control passes on its own parent, so controls nested in it go to the
    // nearest enclosing control.
    for (const DfmObject& child : object.children) LoadChild(child, control ? control : parent);
  }

  TForm& form_;
  const PublishedTable& published_;
  LoadContext context_;
  std::vector<TComponent*> read_;
};

}  // namespace

void LoadDefinition(TForm& form, const DfmObject& root, const PublishedTable& published) {
  Loader(form, published).Load(root);
}

}  // namespace forms
