/*
 * Maps the class and property names of form definitions to factories and setters, and checks each
 * parsed value before a setter stores it. The registry fills itself with the library's own classes
 * on first use, bases before derived classes, because a class can only be registered once its base
 * is found. A property lookup climbs from the class through its bases; the setter it yields reads
 * the value through the As... conversions, which raise DefinitionError with the value's position
 * when the kind does not fit. Definition texts sit in a map of their own, keyed like the classes
 * by upper-case name.
 */
#include "forms/ClassRegistry.h"

#include "forms/Button.h"
#include "forms/Form.h"
#include "rtl/Ascii.h"

namespace forms {

namespace {

const char* KindName(DfmValue::Kind kind) {
  switch (kind) {
    case DfmValue::Kind::Integer:
      return "integer";
    case DfmValue::Kind::Float:
      return "float";
    case DfmValue::Kind::String:
      return "string";
    case DfmValue::Kind::Identifier:
      return "identifier";
    case DfmValue::Kind::Set:
      return "set";
    case DfmValue::Kind::List:
      return "list";
    case DfmValue::Kind::Binary:
      return "binary value";
  }
  // Reached only by a value outside the enumeration; without a default case a compiler can warn
  // when a new Kind is not handled above.
  return "value";
}

[[noreturn]] void WrongKind(const DfmValue& v, const char* wanted) {
  throw DefinitionError(std::string(wanted) + " expected but " + KindName(v.kind) + " found",
                        v.line, v.column);
}

struct NamedInt {
  const char* name;
  int value;
};

// Consulted only for a charset written as an identifier; one written as a number is stored without
// being looked up here.
constexpr NamedInt kCharsets[] = {
    {"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},       {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},         {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},
    {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},     {"RUSSIAN_CHARSET", 204},     {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

bool Is(const std::string& a, const char* b) {
  return rtl::EqualsIgnoringAsciiCase(a, b);
}

void RegisterStandardClasses(ClassRegistry& registry) {
  registry.Register("TComponent", "", [](TComponent* owner) { return new TComponent(owner); });

  // Must come before TForm and TButton, which name it as their base. The reference stays usable
  // while further classes are added, since the registry holds each class through a unique_ptr.
  ComponentClass& control = registry.Register(
      "TControl", "TComponent", [](TComponent* owner) { return new TControl(owner); });
  control.Property<TControl>("Left",
                             [](TControl& c, const DfmValue& v) { c.Left = int(v.AsInteger()); });
  control.Property<TControl>("Top",
                             [](TControl& c, const DfmValue& v) { c.Top = int(v.AsInteger()); });
  control.Property<TControl>("Width",
                             [](TControl& c, const DfmValue& v) { c.Width = int(v.AsInteger()); });
  control.Property<TControl>("Height",
                             [](TControl& c, const DfmValue& v) { c.Height = int(v.AsInteger()); });
  control.Property<TControl>("Visible",
                             [](TControl& c, const DfmValue& v) { c.Visible = v.AsBoolean(); });

  // Forms are made by create-form, never by a definition.
  ComponentClass& form = registry.Register("TForm", "TControl", nullptr);
  form.Property<TForm>("Caption", [](TForm& f, const DfmValue& v) { f.Caption = v.AsString(); });
  form.Property<TForm>("Color", [](TForm& f, const DfmValue& v) { f.Color = ColorValue(v); });
  RegisterFontProperties<TForm>(form, &TForm::Font);
  form.Property<TForm>("OldCreateOrder",
                       [](TForm& f, const DfmValue& v) { f.OldCreateOrder = v.AsBoolean(); });
  form.Property<TForm>("Scaled", [](TForm& f, const DfmValue& v) { f.Scaled = v.AsBoolean(); });
  form.Property<TForm>("PixelsPerInch",
                       [](TForm& f, const DfmValue& v) { f.PixelsPerInch = int(v.AsInteger()); });
  form.Property<TForm>("TextHeight",
                       [](TForm& f, const DfmValue& v) { f.TextHeight = int(v.AsInteger()); });
  // ClientWidth and ClientHeight store into the same Width and Height fields as the inherited
  // properties, so if a definition sets both, the one applied last wins.
  form.Property<TForm>("ClientWidth",
                       [](TForm& f, const DfmValue& v) { f.Width = int(v.AsInteger()); });
  form.Property<TForm>("ClientHeight",
                       [](TForm& f, const DfmValue& v) { f.Height = int(v.AsInteger()); });
  form.Property<TForm>("HorzScrollBar.Position", [](TForm& f, const DfmValue& v) {
    f.HorzScrollBarPosition = int(v.AsInteger());
  });
  form.Property<TForm>("VertScrollBar.Position", [](TForm& f, const DfmValue& v) {
    f.VertScrollBarPosition = int(v.AsInteger());
  });
  // Hides the Visible of TControl: the lookup meets the form's own table first, so the value goes
  // through RequestVisible instead of straight into the field.
  form.Property<TForm>("Visible",
                       [](TForm& f, const DfmValue& v) { f.RequestVisible(v.AsBoolean()); });
  form.Property<TForm>("WindowState", [](TForm& f, const DfmValue& v) {
    const std::string& s = v.AsIdentifier();
    if (Is(s, "wsNormal"))
      f.WindowState = TWindowState::wsNormal;
    else if (Is(s, "wsMinimized"))
      f.WindowState = TWindowState::wsMinimized;
    else if (Is(s, "wsMaximized"))
      f.WindowState = TWindowState::wsMaximized;
    else
      throw DefinitionError("Invalid property value " + s, v.line, v.column);
  });
  // The setter takes the LoadContext as well, because the value is only a handler's name. The
  // published handler must be held as exactly std::function<void(rtl::TObject*)>, as any_cast does
  // no conversion.
  form.Property<TForm>("OnCreate", [](TForm& f, const DfmValue& v, const LoadContext& ctx) {
    f.OnCreate = ctx.Handler<void(rtl::TObject*)>(v);
  });

  ComponentClass& button = registry.Register("TButton", "TControl",
                                             [](TComponent* owner) { return new TButton(owner); });
  button.Property<TButton>("Caption",
                           [](TButton& b, const DfmValue& v) { b.Caption = v.AsString(); });
  button.Property<TButton>("TabOrder",
                           [](TButton& b, const DfmValue& v) { b.TabOrder = int(v.AsInteger()); });
  button.Property<TButton>("OnClick", [](TButton& b, const DfmValue& v, const LoadContext& ctx) {
    b.OnClick = ctx.Handler<void(rtl::TObject*)>(v);
  });
}

std::map<std::string, std::string>& Definitions() {
  // Created on the first call, so definitions can be registered from static initialisers in
  // whatever order those run.
  static std::map<std::string, std::string> definitions;
  return definitions;
}

}  // namespace

long long DfmValue::AsInteger() const {
  if (kind != Kind::Integer) WrongKind(*this, "Integer");
  return integer;
}

double DfmValue::AsFloat() const {
  // Whole numbers are accepted and widened, 3 becoming 3.0; the reverse does not hold, as
  // AsInteger refuses a Float.
  if (kind == Kind::Integer) return static_cast<double>(integer);
  if (kind != Kind::Float) WrongKind(*this, "Float");
  return number;
}

const std::string& DfmValue::AsString() const {
  if (kind != Kind::String) WrongKind(*this, "String");
  return text;
}

const std::string& DfmValue::AsIdentifier() const {
  if (kind != Kind::Identifier) WrongKind(*this, "Identifier");
  return text;
}

bool DfmValue::AsBoolean() const {
  // Raises for other kinds, so neither the number 1 nor a quoted 'True' counts as a boolean; an
  // identifier matches in either case, such as TRUE.
  const std::string& s = AsIdentifier();
  if (Is(s, "True")) return true;
  if (Is(s, "False")) return false;
  throw DefinitionError("Invalid property value " + s, line, column);
}

const PropertySetter* ComponentClass::FindProperty(const std::string& property) const {
  // The nearest class wins, which lets a derived class replace a property of its base. The tables
  // are scanned rather than looked up by key, because their keys keep the spelling they were
  // registered with and the comparison ignores case.
  for (const ComponentClass* cls = this; cls; cls = cls->base) {
    for (const auto& [name, setter] : cls->properties)
      if (rtl::EqualsIgnoringAsciiCase(name, property)) return &setter;
  }
  return nullptr;
}

ClassRegistry& ClassRegistry::Instance() {
  // The form library's own classes come first, so that classes registered from other static
  // initialisers always find their bases.
  static ClassRegistry* registry = [] {
    // Never deleted, so the registry can still be used while static objects are being destroyed.
    auto* r = new ClassRegistry;
    // Receives the registry as an argument: calling Instance() from there would re-enter the
    // initialisation of the static it is still running in.
    RegisterStandardClasses(*r);
    return r;
  }();
  return *registry;
}

ComponentClass& ClassRegistry::Register(const std::string& name, const std::string& base,
                                        std::function<TComponent*(TComponent*)> create) {
  // The base is resolved before the table is touched, so an unknown base raises and leaves the
  // registry as it was.
  const ComponentClass* baseClass = nullptr;
  if (!base.empty()) {
    baseClass = Find(base);
    if (!baseClass) throw rtl::Exception("Class " + base + " not found");
  }
  auto& slot = classes_[rtl::AsciiUpper(name)];
  // Registering a name again reuses its object: base pointers of derived classes stay valid and
  // the properties already entered are kept, while name, base and factory are replaced.
  if (!slot) slot = std::make_unique<ComponentClass>();
  slot->name = name;
  slot->base = baseClass;
  slot->create = std::move(create);
  return *slot;
}

const ComponentClass* ClassRegistry::Find(const std::string& name) const {
  auto it = classes_.find(rtl::AsciiUpper(name));
  return it == classes_.end() ? nullptr : it->second.get();
}

TColor ColorValue(const DfmValue& value) {
  // A number is taken as the colour without a range check; other values must be identifiers that
  // ColorFromIdent knows.
  if (value.kind == DfmValue::Kind::Integer) return static_cast<TColor>(value.integer);
  TColor color = 0;
  if (!ColorFromIdent(value.AsIdentifier(), color))
    throw DefinitionError("Invalid property value " + value.text, value.line, value.column);
  return color;
}

// Here sub is the part after "Font.". A new sub-property needs a branch here and an entry in the
// list of RegisterFontProperties, or no definition can reach it.
void SetFontProperty(TFont& font, const std::string& sub, const DfmValue& v) {
  if (Is(sub, "Charset")) {
    if (v.kind == DfmValue::Kind::Integer) {
      font.Charset = int(v.integer);
      return;
    }
    for (const NamedInt& c : kCharsets) {
      if (Is(v.AsIdentifier(), c.name)) {
        font.Charset = c.value;
        return;
      }
    }
    throw DefinitionError("Invalid property value " + v.text, v.line, v.column);
  } else if (Is(sub, "Color")) {
    font.Color = ColorValue(v);
  } else if (Is(sub, "Height")) {
    font.Height = int(v.AsInteger());
  } else if (Is(sub, "Size")) {
    font.SetSize(int(v.AsInteger()));
  } else if (Is(sub, "Name")) {
    font.Name = v.AsString();
  } else if (Is(sub, "Style")) {
    if (v.kind != DfmValue::Kind::Set) WrongKind(v, "Set");
    // The set states the whole style, so flags it does not name are switched off: [fsBold] on an
    // italic font leaves bold only, and an empty set leaves a plain font. An unknown name raises
    // with the flags before it already applied.
    font.Bold = font.Italic = font.Underline = font.StrikeOut = false;
    for (const std::string& s : v.set) {
      if (Is(s, "fsBold"))
        font.Bold = true;
      else if (Is(s, "fsItalic"))
        font.Italic = true;
      else if (Is(s, "fsUnderline"))
        font.Underline = true;
      else if (Is(s, "fsStrikeOut"))
        font.StrikeOut = true;
      else
        throw DefinitionError("Invalid property value " + s, v.line, v.column);
    }
  } else {
    throw DefinitionError("Property Font." + sub + " does not exist", v.line, v.column);
  }
}

void RegisterFormDefinition(const std::string& resourceName, const std::string& text) {
  // A second text under the same name, in whatever case, replaces the first.
  Definitions()[rtl::AsciiUpper(resourceName)] = text;
}

const std::string* FindFormDefinition(const std::string& resourceName) {
  auto it = Definitions().find(rtl::AsciiUpper(resourceName));
  // The pointer leads into the map and survives later registrations, though registering the same
  // name again changes the text it points to.
  return it == Definitions().end() ? nullptr : &it->second;
}

}  // namespace forms
