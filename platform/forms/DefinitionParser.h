#pragma once
// The tree of a text form definition: "object Name: TClass", its properties in the order written
// and its nested objects. Parsing checks only the syntax; which classes and properties exist is
// the loader's business.

#include <string>
#include <string_view>
#include <vector>

#include "forms/ClassRegistry.h"

namespace forms {

struct DfmProperty {
  std::string name;  // dotted path: "Font.Height"
  DfmValue value;
  int line = 0;
  int column = 0;
};

struct DfmObject {
  std::string name;
  std::string className;
  std::vector<DfmProperty> properties;
  std::vector<DfmObject> children;
  int line = 0;
  int column = 0;

  const DfmProperty* FindProperty(const std::string& name) const;  // case-insensitive
  const DfmObject* FindChild(const std::string& name) const;
};

// Parses a whole definition (one root object); raises DefinitionError with line and column.
DfmObject ParseDefinition(std::string_view text);

}  // namespace forms
