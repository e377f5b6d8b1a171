// The report pack's classes as form definitions name them, with every property a definition may
// give them and its effect.

#include <stdexcept>

#include "forms/ClassRegistry.h"
#include "report/QuickRep.h"

namespace report {

namespace {

using forms::ComponentClass;
using forms::DefinitionError;
using forms::DfmValue;
using forms::LoadContext;

// Carries the value's own line and column into the error, so a bad definition is reported where it
// stands. Because it never returns, Enum can end on a call to it without a return statement.
[[noreturn]] void Invalid(const std::string& what, const DfmValue& value) {
  throw DefinitionError("Invalid property value " + what, value.line, value.column);
}

// Reads a fixed-size list of lengths. The count must match exactly and is checked before an item
// is read, so callers may index the result up to count - 1 without a check of their own.
std::vector<Tenths> Values(const DfmValue& value, std::size_t count) {
  if (value.kind != DfmValue::Kind::List || value.list.size() != count)
    Invalid("(expected " + std::to_string(count) + " values)", value);
  std::vector<Tenths> values;
  for (const DfmValue& item : value.list) values.emplace_back(item.AsFloat());
  return values;
}

// Takes a list of any length; an empty one gives an empty vector.
std::vector<std::string> Strings(const DfmValue& value) {
  if (value.kind != DfmValue::Kind::List) Invalid("(expected a list)", value);
  std::vector<std::string> strings;
  for (const DfmValue& item : value.list) strings.push_back(item.AsString());
  return strings;
}

// C is the class whose Frame member the handlers write. The report and TQRControl have no common
// QuickRep base in this registration, so each gets its own instance of the same five properties.
template <class C>
void FrameProperties(ComponentClass& c) {
  c.Property<C>("Frame.Color",
                [](C& x, const DfmValue& v) { x.Frame.Color = forms::ColorValue(v); });
  c.Property<C>("Frame.DrawTop", [](C& x, const DfmValue& v) { x.Frame.DrawTop = v.AsBoolean(); });
  c.Property<C>("Frame.DrawBottom",
                [](C& x, const DfmValue& v) { x.Frame.DrawBottom = v.AsBoolean(); });
  c.Property<C>("Frame.DrawLeft",
                [](C& x, const DfmValue& v) { x.Frame.DrawLeft = v.AsBoolean(); });
  c.Property<C>("Frame.DrawRight",
                [](C& x, const DfmValue& v) { x.Frame.DrawRight = v.AsBoolean(); });
}

// Finds the value by exact, case-sensitive comparison: "taCenter" is found, "tacenter" ends in
// Invalid. The order of the pairs does not matter, as each name carries its own enum value.
template <class E>
E Enum(const DfmValue& value, std::initializer_list<std::pair<const char*, E>> names) {
  const std::string& id = value.AsIdentifier();
  for (const auto& [name, e] : names)
    if (id == name) return e;
  Invalid(id, value);
}

void RegisterQuickRep(ComponentClass& c) {
  using R = TCustomQuickRep;
  FrameProperties<R>(c);
  forms::RegisterFontProperties<R>(c, &R::Font);
  // The signature given to Handler must fit the member it is assigned to. BeforePrint receives the
  // report itself, while OnNeedData below receives a plain rtl::TObject*.
  c.Property<R>("BeforePrint", [](R& r, const DfmValue& v, const LoadContext& ctx) {
    r.BeforePrint = ctx.Handler<void(TCustomQuickRep*, bool&)>(v);
  });
  c.Property<R>("OnNeedData", [](R& r, const DfmValue& v, const LoadContext& ctx) {
    r.OnNeedData = ctx.Handler<void(rtl::TObject*, bool&)>(v);
  });
  // Functions.Strings names the report's values, Functions.DATA gives their expressions.
  c.Property<R>("Functions.Strings", [](R& r, const DfmValue& v) {
    const auto names = Strings(v);
    // The names set the length of Functions exactly: entries past the last name are dropped along
    // with their expressions, and the entries that stay keep an expression already stored in
    // second.
    r.Functions.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) r.Functions[i].first = names[i];
  });
  c.Property<R>("Functions.DATA", [](R& r, const DfmValue& v) {
    const auto data = Strings(v);
    // Only grows the list, so names without an expression survive: with three names and two
    // expressions, the third entry keeps its name and its second is left as it was.
    if (data.size() > r.Functions.size()) r.Functions.resize(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) r.Functions[i].second = data[i];
  });
  c.Property<R>("Options", [](R& r, const DfmValue& v) {
    if (v.kind != DfmValue::Kind::Set) Invalid("(expected a set)", v);
    // Every option is checked before the set is stored, so an unknown one leaves Options as it
    // was. The error gives the position of the whole set, with the option's name in the message.
    for (const std::string& option : v.set) {
      if (option != "FirstPageHeader" && option != "LastPageFooter" && option != "Compression")
        Invalid(option, v);
    }
    r.Options = v.set;
  });
  c.Property<R>("Page.Columns",
                [](R& r, const DfmValue& v) { r.Page.Columns = static_cast<int>(v.AsInteger()); });
  c.Property<R>("Page.Orientation", [](R& r, const DfmValue& v) {
    r.Page.Orientation =
        Enum<printing::Orientation>(v, {{"poPortrait", printing::Orientation::Portrait},
                                        {"poLandscape", printing::Orientation::Landscape}});
  });
  // The paper's identifier is stored as written and not compared with a list of known sizes here;
  // PrinterSettings.OutputBin is treated the same way.
  c.Property<R>("Page.PaperSize",
                [](R& r, const DfmValue& v) { r.Page.PaperSize = v.AsIdentifier(); });
  c.Property<R>("Page.Values", [](R& r, const DfmValue& v) {
    // The seven lengths come in a fixed order that mixes margins with page size. For (100, 2970,
    // 100, 2100, 100, 100, 0) the page is 297 mm long and 210 mm wide, with 10 mm margins all
    // round and no space between columns.
    const auto values = Values(v, 7);
    r.Page.BottomMargin = values[0];
    r.Page.Length = values[1];
    r.Page.TopMargin = values[2];
    r.Page.Width = values[3];
    r.Page.LeftMargin = values[4];
    r.Page.RightMargin = values[5];
    r.Page.ColumnSpace = values[6];
    // Runs after all seven are stored, so it sees the new page whole. Zoom makes the same call, so
    // whichever of the two properties a definition gives last runs it with both in place.
    r.UpdateScreenSize();
  });
  c.Property<R>("PrinterSettings.Copies", [](R& r, const DfmValue& v) {
    r.PrinterSettings.Copies = static_cast<int>(v.AsInteger());
  });
  c.Property<R>("PrinterSettings.Duplex",
                [](R& r, const DfmValue& v) { r.PrinterSettings.Duplex = v.AsBoolean(); });
  c.Property<R>("PrinterSettings.FirstPage", [](R& r, const DfmValue& v) {
    r.PrinterSettings.FirstPage = static_cast<int>(v.AsInteger());
  });
  c.Property<R>("PrinterSettings.LastPage", [](R& r, const DfmValue& v) {
    r.PrinterSettings.LastPage = static_cast<int>(v.AsInteger());
  });
  c.Property<R>("PrinterSettings.OutputBin",
                [](R& r, const DfmValue& v) { r.PrinterSettings.OutputBin = v.AsIdentifier(); });
  c.Property<R>("PrintIfEmpty", [](R& r, const DfmValue& v) { r.PrintIfEmpty = v.AsBoolean(); });
  c.Property<R>("ReportTitle", [](R& r, const DfmValue& v) { r.ReportTitle = v.AsString(); });
  c.Property<R>("ShowProgress", [](R& r, const DfmValue& v) { r.ShowProgress = v.AsBoolean(); });
  c.Property<R>("SnapToGrid", [](R& r, const DfmValue& v) { r.SnapToGrid = v.AsBoolean(); });
  c.Property<R>("Units", [](R& r, const DfmValue& v) {
    // Only records the unit. Page.Values and Size.Values go into Tenths unchanged whichever unit
    // is named, so nothing is rescaled here.
    r.Units = Enum<TQRUnit>(v, {{"MM", TQRUnit::MM},
                                {"Inches", TQRUnit::Inches},
                                {"Pixels", TQRUnit::Pixels},
                                {"Characters", TQRUnit::Characters},
                                {"Native", TQRUnit::Native}});
  });
  c.Property<R>("Zoom", [](R& r, const DfmValue& v) {
    r.Zoom = static_cast<int>(v.AsInteger());
    // Zoom is a percentage and must be positive, because ToScreenPixels multiplies by it: at 96
    // pixels per inch, 2540 tenths are 960 pixels at 100 and 480 at 50, but at 0 every length
    // would shrink to nothing. The check stands before UpdateScreenSize for that reason.
    if (r.Zoom <= 0) Invalid(std::to_string(r.Zoom), v);
    r.UpdateScreenSize();
  });
}

void RegisterBand(ComponentClass& c) {
  using B = TQRBand;
  c.Property<B>("AlignToBottom", [](B& b, const DfmValue& v) { b.AlignToBottom = v.AsBoolean(); });
  c.Property<B>("ForceNewColumn",
                [](B& b, const DfmValue& v) { b.ForceNewColumn = v.AsBoolean(); });
  c.Property<B>("ForceNewPage", [](B& b, const DfmValue& v) { b.ForceNewPage = v.AsBoolean(); });
  c.Property<B>("Size.Values", [](B& b, const DfmValue& v) {
    // Height comes first: (400, 1900) is a band 40 mm high and 190 mm wide. A band has no position
    // here, since the layout stacks bands one below the other.
    const auto values = Values(v, 2);
    b.Size.Height = values[0];
    b.Size.Width = values[1];
  });
  c.Property<B>("BandType", [](B& b, const DfmValue& v) {
    using T = TQRBandType;
    b.BandType = Enum<T>(v, {{"rbTitle", T::rbTitle},
                             {"rbPageHeader", T::rbPageHeader},
                             {"rbDetail", T::rbDetail},
                             {"rbPageFooter", T::rbPageFooter},
                             {"rbSummary", T::rbSummary},
                             {"rbGroupHeader", T::rbGroupHeader},
                             {"rbGroupFooter", T::rbGroupFooter},
                             {"rbSubDetail", T::rbSubDetail},
                             {"rbColumnHeader", T::rbColumnHeader},
                             {"rbOverlay", T::rbOverlay},
                             {"rbChild", T::rbChild}});
  });
}

void RegisterLabel(ComponentClass& c) {
  using L = TQRLabel;
  forms::RegisterFontProperties<L>(c, &L::Font);
  c.Property<L>("Size.Values", [](L& l, const DfmValue& v) {
    // Four values here against a band's two, in the order height, left, top, width. (50, 100, 20,
    // 300) is a label 5 mm high and 30 mm wide, placed 10 mm from the left and 2 mm from the top
    // of its band.
    const auto values = Values(v, 4);
    l.Size.Height = values[0];
    l.Size.Left = values[1];
    l.Size.Top = values[2];
    l.Size.Width = values[3];
  });
  c.Property<L>("Alignment", [](L& l, const DfmValue& v) {
    l.Alignment = Enum<TAlignment>(v, {{"taLeftJustify", TAlignment::taLeftJustify},
                                       {"taRightJustify", TAlignment::taRightJustify},
                                       {"taCenter", TAlignment::taCenter}});
  });
  c.Property<L>("AlignToBand", [](L& l, const DfmValue& v) { l.AlignToBand = v.AsBoolean(); });
  c.Property<L>("AutoSize", [](L& l, const DfmValue& v) { l.AutoSize = v.AsBoolean(); });
  c.Property<L>("AutoStretch", [](L& l, const DfmValue& v) { l.AutoStretch = v.AsBoolean(); });
  // Goes through SetCaption instead of writing a field, so a caption from a definition takes the
  // same path as one set by a call.
  c.Property<L>("Caption", [](L& l, const DfmValue& v) { l.SetCaption(v.AsString()); });
  c.Property<L>("FontSize",
                [](L& l, const DfmValue& v) { l.FontSize = static_cast<int>(v.AsInteger()); });
  c.Property<L>("ParentFont", [](L& l, const DfmValue& v) { l.ParentFont = v.AsBoolean(); });
  c.Property<L>("Transparent", [](L& l, const DfmValue& v) { l.Transparent = v.AsBoolean(); });
  c.Property<L>("WordWrap", [](L& l, const DfmValue& v) { l.WordWrap = v.AsBoolean(); });
}

}  // namespace

// The work sits in the initializer of a static local, so it runs once even if several threads call
// at the same time; later calls just return true. If a registration throws, the static stays
// uninitialized and the next call starts over.
bool RegisterReportClasses() {
  static const bool done = [] {
    auto& registry = forms::ClassRegistry::Instance();
    // TControl (with the pixel bounds) is the form library's, registered before any other class.
    ComponentClass& control = registry.Register("TQRControl", "TControl", nullptr);
    // TQRControl is registered ahead of TQRBand and TQRLabel, which name it as their parent, and
    // has nullptr where they pass a factory. Frame and Color are added here because neither
    // RegisterBand nor RegisterLabel adds them.
    FrameProperties<TQRControl>(control);
    control.Property<TQRControl>(
        "Color", [](TQRControl& x, const DfmValue& v) { x.Color = forms::ColorValue(v); });

    // The parent is TControl, not TQRControl, which is why RegisterQuickRep adds the frame
    // properties itself.
    RegisterQuickRep(registry.Register(
        "TQuickRep", "TControl", [](forms::TComponent* owner) { return new TQuickRep(owner); }));
    RegisterBand(registry.Register("TQRBand", "TQRControl",
                                   [](forms::TComponent* owner) { return new TQRBand(owner); }));
    RegisterLabel(registry.Register("TQRLabel", "TQRControl",
                                    [](forms::TComponent* owner) { return new TQRLabel(owner); }));
    return true;
  }();
  return done;
}

}  // namespace report
