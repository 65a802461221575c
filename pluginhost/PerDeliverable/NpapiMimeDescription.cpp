// Compiled into each deliverable with ZS_PLUGIN_TYPE naming its type, as the
// main factory is.
#include "NpapiMimeDescription.h"

#include "Core/PluginMainFactory.h"

#include <string>

namespace ZeroradaRudazazUdozar {

const char* npapiMimeDescription()
{
    static const std::string description =
        unixMimeDescription(npapiTypeDeclaration(PluginType::ZS_PLUGIN_TYPE));
    return description.c_str();
}

const char* npapiPluginName()
{
    static const std::string name(pluginTypeText());
    return name.c_str();
}

const char* npapiPluginDescription()
{
    static const std::string description(npapiTypeDescription(PluginType::ZS_PLUGIN_TYPE));
    return description.c_str();
}

} // namespace ZeroradaRudazazUdozar
