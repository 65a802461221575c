// The main factory of one deliverable. The library holds the native host's
// variant, which carries every plug-in type and chooses by "Type". A
// plug-in deliverable compiles this file again into its own target with
// ZS_PLUGIN_TYPE set to its type (for example
// -DZS_PLUGIN_TYPE=EbicsChipcard); its definitions then take the place of
// the library's, and the deliverable refers to that type's modes and
// factories only.
#include "Core/PluginMain.h"
#include "Core/PluginMainFactory.h"

namespace ZeroradaRudazazUdozar {

#ifdef ZS_PLUGIN_TYPE

static_assert(
    !deliverableName(PluginType::ZS_PLUGIN_TYPE).empty(),
    "only the EBICS chip-card, EBICS key-file, Secoder and HBCI chip-card types are built as plug-in deliverables");

SecurityApi::HeapObjectPtr<PluginMain>
createPluginMain(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                 const SecurityApi::HeapObjectPtr<Logger>& logger)
{
    return createPluginMainFor<PluginType::ZS_PLUGIN_TYPE>(parameters, logger);
}

std::string_view pluginTypeText()
{
    return deliverableName(PluginType::ZS_PLUGIN_TYPE);
}

#else

SecurityApi::HeapObjectPtr<PluginMain>
createPluginMain(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                 const SecurityApi::HeapObjectPtr<Logger>& logger)
{
    return createPluginMain(parameters, logger, kModeTable);
}

std::string_view pluginTypeText()
{
    return "NativeMessagingHost";
}

#endif

} // namespace ZeroradaRudazazUdozar
