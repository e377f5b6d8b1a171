#pragma once
// Classes that form definitions may name, each with its table of properties. A definition's
// "object Nome: TQRLabel" creates a TQRLabel through its factory; "Font.Height = -13" calls the
// setter registered under "Font.Height" for TQRLabel or one of its base classes. A setter raises
// DefinitionError (or any other exception) to fail the form's construction.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Component.h"
#include "forms/Graphics.h"
#include "forms/Published.h"

namespace forms {

// One value of a form definition.
struct DfmValue {
  enum class Kind { Integer, Float, String, Identifier, Set, List, Binary };
  Kind kind = Kind::Integer;
  long long integer = 0;
  double number = 0;            // Float (and Integer, converted)
  std::string text;             // String (bytes), Identifier, Binary (hex digits)
  std::vector<std::string> set; // Set: identifiers
  std::vector<DfmValue> list;   // List: items
  int line = 0;                 // where the value stands in the definition
  int column = 0;

  long long AsInteger() const;  // raise DefinitionError unless the kind fits
  double AsFloat() const;
  const std::string& AsString() const;
  const std::string& AsIdentifier() const;
  bool AsBoolean() const;       // Identifier True/False
};

class DefinitionError : public rtl::Exception {
 public:
  DefinitionError(const std::string& message, int line, int column = 0)
      : rtl::Exception(message + " (line " + std::to_string(line) +
                       (column > 0 ? ", column " + std::to_string(column) : std::string()) + ")"),
        Line(line),
        Column(column) {}
  const char* ClassName() const override { return "EReadError"; }
  int Line;
  int Column;
};

// What a setter can reach besides its component: the form's handlers, for event properties.
class LoadContext {
 public:
  explicit LoadContext(const PublishedTable& published) : published_(published) {}
  // The handler named by an event property's value, as Sig; raises DefinitionError naming the
  // handler when the form has none of that name or of that type.
  template <class Sig>
  std::function<Sig> Handler(const DfmValue& value) const {
    const std::any* h = published_.FindHandler(value.AsIdentifier());
    if (!h || !h->has_value())
      throw DefinitionError("Unknown handler " + value.text, value.line, value.column);
    if (const auto* f = std::any_cast<std::function<Sig>>(h)) return *f;
    throw DefinitionError("Handler " + value.text + " has the wrong type", value.line,
                          value.column);
  }

 private:
  const PublishedTable& published_;
};

using PropertySetter = std::function<void(TComponent&, const DfmValue&, const LoadContext&)>;

struct ComponentClass {
  std::string name;
  const ComponentClass* base = nullptr;
  std::function<TComponent*(TComponent* owner)> create;  // empty for forms (made by create-form)
  std::map<std::string, PropertySetter> properties;

  const PropertySetter* FindProperty(const std::string& property) const;  // searches the bases

  // Typed registration helper: p.Property<TQRLabel>("AutoSize", [](TQRLabel& l, const DfmValue&
  // v) { l.AutoSize = v.AsBoolean(); });
  template <class C, class F>
  void Property(const std::string& property, F setter) {
    properties[property] = [setter](TComponent& c, const DfmValue& v, const LoadContext& ctx) {
      if constexpr (std::is_invocable_v<F, C&, const DfmValue&, const LoadContext&>)
        setter(static_cast<C&>(c), v, ctx);
      else
        setter(static_cast<C&>(c), v);
    };
  }
};

class ClassRegistry {
 public:
  static ClassRegistry& Instance();
  // Registers a class; base names a class registered before it (or is empty).
  ComponentClass& Register(const std::string& name, const std::string& base,
                           std::function<TComponent*(TComponent*)> create);
  const ComponentClass* Find(const std::string& name) const;  // case-insensitive, as the original

 private:
  std::map<std::string, std::unique_ptr<ComponentClass>> classes_;  // key: upper-case name
};

// Values shared by the classes of the form library and the report pack: a colour identifier or
// number, and the Font.* properties of a TFont member ("Font.Height", "Font.Style", ...).
TColor ColorValue(const DfmValue& value);
void SetFontProperty(TFont& font, const std::string& subProperty, const DfmValue& value);
template <class C>
void RegisterFontProperties(ComponentClass& cls, TFont C::*font) {
  for (const char* sub : {"Charset", "Color", "Height", "Name", "Size", "Style"}) {
    cls.Property<C>(std::string("Font.") + sub, [font, sub](C& c, const DfmValue& v) {
      SetFontProperty(c.*font, sub, v);
    });
  }
}

// Form definitions compiled into the program, by resource name ("TFORM2").
void RegisterFormDefinition(const std::string& resourceName, const std::string& text);
const std::string* FindFormDefinition(const std::string& resourceName);

}  // namespace forms
