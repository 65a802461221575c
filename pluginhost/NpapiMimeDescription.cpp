/*
 * Builds the texts by which a browser learns what the library handles. A plug-in type leads to its
 * description and MIME type, npapiTypeDeclaration joins these into two lists split by "|", and
 * unixMimeDescription pairs the lists entry by entry.
 */
#include "NpapiMimeDescription.h"

#include "Core/PluginVersion.h"

namespace ZeroradaRudazazUdozar {

std::string_view npapiTypeDescription(PluginType type)
{
    switch (type) {
    case PluginType::EbicsChipcard:
        return "Enables smartcard support for EBICS";
    case PluginType::EbicsSoftware:
        return "Enables security software medium support for EBICS";
    case PluginType::Secoder:
        return "Enables smartcard support for HBCI and Secoder card terminals";
    case PluginType::HbciChipcard:
        return "Enables smartcard support for HBCI";
    default:
        // The empty text marks a type without a deliverable; npapiTypeDeclaration relies on it, so
        // a new type needs a case here.
        return "";
    }
}

namespace {

std::string_view mimeTypeOf(PluginType type)
{
    for (const MimeType& mime : kMimeTypes) {
        if (mime.pluginType == type) {
            return mime.name;
        }
    }
    return "";
}

// Returns at least one part: "a|b" gives "a" and "b", "a|" gives "a" and an empty part, and an
// empty text gives one empty part.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        parts.push_back(
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            return parts;
        }
        start = bar + 1;
    }
}

} // namespace

NpapiTypeDeclaration npapiTypeDeclaration(PluginType type)
{
    const std::string description(npapiTypeDescription(type));
    if (description.empty()) {
        return {};
    }
    const std::string mime(mimeTypeOf(type));
    return {mime + "|" + mime + "-" + std::string(kPluginVersion), description + "|" + description};
}

std::string unixMimeDescription(const NpapiTypeDeclaration& declaration)
{
    // Without this, the single empty part from split would come out as "::".
    if (declaration.mimeTypes.empty()) {
        return {};
    }
    const std::vector<std::string> types = split(declaration.mimeTypes);
    const std::vector<std::string> names = split(declaration.fileOpenNames);
    std::string text;
    for (size_t i = 0; i < types.size(); ++i) {
        if (!text.empty()) {
            text += ";";
        }
        // A type without a name keeps an empty description: "a|b" with "x" gives "a::x;b::".
        text += types[i] + "::" + (i < names.size() ? names[i] : std::string());
    }
    return text;
}

} // namespace ZeroradaRudazazUdozar
