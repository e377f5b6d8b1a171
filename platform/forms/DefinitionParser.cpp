/*
 * Turns definition text into a tree of DfmObject by recursive descent with one token of lookahead.
 * Root reads one object and demands the end of the text after it; Object reads a header and then
 * properties and nested objects up to "end"; Value reads one value and calls itself for the items
 * of a list. The first syntax error ends the parse with a DefinitionError at the token concerned,
 * so no partial tree is returned.
 */
#include "forms/DefinitionParser.h"

#include "forms/DefinitionLexer.h"
#include "rtl/Ascii.h"

namespace forms {

namespace {

using Kind = DfmToken::Kind;

// Keywords have no token kind of their own: they arrive as identifiers and match in either case,
// so "END" closes an object too.
bool IsWord(const DfmToken& t, const char* word) {
  return t.kind == Kind::Identifier && rtl::EqualsIgnoringAsciiCase(t.text, word);
}
bool IsSymbol(const DfmToken& t, char symbol) {
  return t.kind == Kind::Symbol && t.text.size() == 1 && t.text[0] == symbol;
}

// Strings and binary values are named by kind only, which keeps their contents out of messages.
std::string Describe(const DfmToken& t) {
  switch (t.kind) {
    case Kind::End:
      return "end of text";
    case Kind::String:
      return "string";
    case Kind::Binary:
      return "binary value";
    default:
      return "'" + t.text + "'";
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) {}

  DfmObject Root() {
    DfmObject root = Object();
    const DfmToken& t = lexer_.Peek();
    if (t.kind != Kind::End) Fail("end of text expected but " + Describe(t) + " found", t);
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message, const DfmToken& t) {
    throw DefinitionError(message, t.line, t.column);
  }

  DfmToken Expect(Kind kind, const char* what) {
    DfmToken t = lexer_.Next();
    if (t.kind != kind) Fail(std::string(what) + " expected but " + Describe(t) + " found", t);
    return t;
  }
  void ExpectSymbol(char symbol) {
    DfmToken t = lexer_.Next();
    if (!IsSymbol(t, symbol))
      Fail(std::string("'") + symbol + "' expected but " + Describe(t) + " found", t);
  }

  // Identifier ("." Identifier)*
  std::string DottedName(const DfmToken& first) {
    std::string name = first.text;
    // The lexer gives Font.Height as three tokens, so white space around the point is accepted and
    // dropped from the name.
    while (IsSymbol(lexer_.Peek(), '.')) {
      lexer_.Next();
      name += '.';
      name += Expect(Kind::Identifier, "Identifier").text;
    }
    return name;
  }

  DfmObject Object() {
    DfmToken start = lexer_.Next();
    // The three opening words are treated alike, and the tree does not keep which one was written.
    if (!IsWord(start, "object") && !IsWord(start, "inherited") && !IsWord(start, "inline"))
      Fail("'object' expected but " + Describe(start) + " found", start);
    DfmObject object;
    object.line = start.line;
    object.column = start.column;
    DfmToken first = Expect(Kind::Identifier, "Identifier");
    // The first identifier is the name only if a colon follows; without one it is the class and
    // the name stays empty.
    if (IsSymbol(lexer_.Peek(), ':')) {
      lexer_.Next();
      object.name = first.text;
      object.className = Expect(Kind::Identifier, "Class name").text;
    } else {
      object.className = first.text;  // an object without a name
    }
    for (;;) {
      // This refers to the lexer's peeked token, which a nested Object call overwrites, so each
      // turn must peek afresh.
      const DfmToken& t = lexer_.Peek();
      if (IsWord(t, "end")) {
        lexer_.Next();
        return object;
      }
      // Children and properties may be mixed in the text; each list keeps its own order.
      if (IsWord(t, "object") || IsWord(t, "inherited") || IsWord(t, "inline")) {
        object.children.push_back(Object());
        continue;
      }
      DfmToken nameToken = lexer_.Next();
      // A missing "end" shows up here, as the end of the text is no property name.
      if (nameToken.kind != Kind::Identifier)
        Fail("Property name expected but " + Describe(nameToken) + " found", nameToken);
      DfmProperty property;
      property.line = nameToken.line;
      property.column = nameToken.column;
      property.name = DottedName(nameToken);
      ExpectSymbol('=');
      property.value = Value();
      object.properties.push_back(std::move(property));
    }
  }

  DfmValue Value() {
    DfmToken t = lexer_.Next();
    DfmValue v;
    v.line = t.line;
    v.column = t.column;
    // The lexer leaves signs to the parser. For -11 the value becomes integer -11 and number
    // -11.0, while its position stays that of the sign. A sign before anything but a number is an
    // error.
    if (IsSymbol(t, '-') || IsSymbol(t, '+')) {
      const bool negative = IsSymbol(t, '-');
      DfmToken n = lexer_.Next();
      if (n.kind != Kind::Integer && n.kind != Kind::Float)
        Fail("Number expected but " + Describe(n) + " found", n);
      t = n;
      if (negative) {
        t.integer = -t.integer;
        t.number = -t.number;
      }
    }
    switch (t.kind) {
      case Kind::Integer:
        v.kind = DfmValue::Kind::Integer;
        v.integer = t.integer;
        v.number = t.number;
        return v;
      case Kind::Float:
        v.kind = DfmValue::Kind::Float;
        v.number = t.number;
        return v;
      case Kind::String:
        v.kind = DfmValue::Kind::String;
        v.text = t.text;
        // Joins 'ab' + 'cd' into abcd, which lets a long string go on over several lines.
        while (IsSymbol(lexer_.Peek(), '+')) {
          lexer_.Next();
          v.text += Expect(Kind::String, "String").text;
        }
        return v;
      case Kind::Identifier:
        v.kind = DfmValue::Kind::Identifier;
        v.text = DottedName(t);
        return v;
      case Kind::Binary:
        v.kind = DfmValue::Kind::Binary;
        v.text = t.text;
        return v;
      case Kind::Symbol:
        if (IsSymbol(t, '[')) {
          v.kind = DfmValue::Kind::Set;
          // The empty set is taken first because the loop below wants an element at each turn. For
          // the same reason [a,] fails at the bracket.
          if (IsSymbol(lexer_.Peek(), ']')) {
            lexer_.Next();
            return v;
          }
          for (;;) {
            DfmToken item = lexer_.Next();
            if (item.kind != Kind::Identifier && item.kind != Kind::Integer)
              Fail("Set element expected but " + Describe(item) + " found", item);
            // Elements are kept as text, numbers included, so $1F stays "$1F".
            v.set.push_back(item.text);
            DfmToken sep = lexer_.Next();
            if (IsSymbol(sep, ']')) return v;
            if (!IsSymbol(sep, ','))
              Fail("',' or ']' expected but " + Describe(sep) + " found", sep);
          }
        }
        if (IsSymbol(t, '(')) {
          v.kind = DfmValue::Kind::List;
          // Items are separated by white space alone: (1 2 3) gives three values, while a comma
          // would reach Value and fail there. An item may itself be a list.
          while (!IsSymbol(lexer_.Peek(), ')')) {
            // Without this test Value would still fail at the end of the text, but the message
            // would not name the missing bracket.
            if (lexer_.Peek().kind == Kind::End)
              Fail("')' expected but end of text found", lexer_.Peek());
            v.list.push_back(Value());
          }
          lexer_.Next();
          return v;
        }
        break;
      case Kind::End:
        break;
    }
    Fail("Value expected but " + Describe(t) + " found", t);
  }

  DefinitionLexer lexer_;
};

}  // namespace

// Gives the first match, or null. The pointer is into the properties vector and lasts only until
// that vector changes or goes away.
const DfmProperty* DfmObject::FindProperty(const std::string& name) const {
  for (const DfmProperty& p : properties)
    if (rtl::EqualsIgnoringAsciiCase(p.name, name)) return &p;
  return nullptr;
}

// Searches the direct children only, not deeper levels; the pointer lasts as long as the children
// vector is unchanged.
const DfmObject* DfmObject::FindChild(const std::string& name) const {
  for (const DfmObject& c : children)
    if (rtl::EqualsIgnoringAsciiCase(c.name, name)) return &c;
  return nullptr;
}

DfmObject ParseDefinition(std::string_view text) {
  return Parser(text).Root();
}

}  // namespace forms
