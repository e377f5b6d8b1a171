# Writes a C++ file that registers the form definition IN under the resource name RESOURCE.
file(READ ${IN} text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${text}")
file(WRITE ${OUT}
  "// Generated from ${IN}; do not edit.\n"
  "#include \"forms/ClassRegistry.h\"\n"
  "namespace {\n"
  "const char kText[] = {${bytes} 0};\n"
  "const bool kRegistered = (forms::RegisterFormDefinition(\"${RESOURCE}\", kText), true);\n"
  "}  // namespace\n")
