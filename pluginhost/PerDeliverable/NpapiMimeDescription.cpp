// Compiled into each deliverable with ZS_PLUGIN_TYPE naming its type, as the
// main factory is.
#include "NpapiMimeDescription.h"

#include <string>

namespace ZeroradaRudazazUdozar {

const char* npapiMimeDescription()
{
    static const std::string description =
        unixMimeDescription(npapiTypeDeclaration(PluginType::ZS_PLUGIN_TYPE));
    return description.c_str();
}

} // namespace ZeroradaRudazazUdozar
