#pragma once
// Reads a parsed form definition into a form under construction: the root object's properties
// apply to the form; every nested object is created by class name, owned by the form, parented to
// the enclosing object, stored in the published field of its name and given its properties; each
// component read gets Loaded() once the whole definition is through.

#include "forms/DefinitionParser.h"
#include "forms/Published.h"

namespace forms {

class TForm;

void LoadDefinition(TForm& form, const DfmObject& root, const PublishedTable& published);

}  // namespace forms
