#pragma once

#include "Core/ModeTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZeroradaRudazazUdozar {

// What a deliverable declares of its type: the MIME types ("MIMEType", the
// plain type and the type with the version, split by "|") and their
// descriptions ("FileOpenName", one per type, split by "|").
struct NpapiTypeDeclaration {
    std::string mimeTypes;
    std::string fileOpenNames;
};

// Of a type a plug-in deliverable is built for; empty for the others.
NpapiTypeDeclaration npapiTypeDeclaration(PluginType type);

// The Unix form of the declaration: "type:extensions:description" per MIME
// type, joined by ";" (no extensions).
std::string unixMimeDescription(const NpapiTypeDeclaration& declaration);

// The description of a type a plug-in deliverable is built for; empty for
// the others.
std::string_view npapiTypeDescription(PluginType type);

// Of this library, for NP_GetMIMEDescription and NP_GetValue; they live as
// long as the library.
const char* npapiMimeDescription();
const char* npapiPluginName();
const char* npapiPluginDescription();

} // namespace ZeroradaRudazazUdozar
