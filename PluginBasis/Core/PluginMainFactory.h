#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/ModeTable.h"
#include "Dialog/Optional.h"

#include <span>
#include <string_view>

namespace ZeroradaRudazazUdozar {

class PluginMain;

// The main factory of this deliverable: the mode object of a run, chosen
// by "Type" (the MIME type), "MediumType" and "Mode", each lower-cased and
// trimmed, constructed with a new security-box factory of its plug-in type,
// the parameters and the logger. Null when the MIME type is none of the
// plug-in types, or when the chosen mode class is not part of the program.
// The native host knows every plug-in type; a plug-in deliverable is built
// for one (the compile definition ZS_PLUGIN_TYPE names it) and does not
// read "Type". Never raises anything but a failure to obtain memory.
SecurityApi::HeapObjectPtr<PluginMain>
createPluginMain(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                 const SecurityApi::HeapObjectPtr<Logger>& logger);

// The plug-in type text of this deliverable as every result reports it:
// "NativeMessagingHost" in the native host, the deliverable's identity
// (such as "SealkitEBICSChipcard") in a plug-in deliverable.
std::string_view pluginTypeText();

// The plug-in type of a "Type" value, already lower-cased and trimmed: one
// of the MIME types, alone or followed by "-" and this program's version.
Optional<PluginType> pluginTypeOfMime(std::string_view type);

// The row of `rows` for the plug-in type, "MediumType" and "Mode" (raw
// values): the first row whose mode equals the mode, else the type's row for
// every other mode. Null when the rows have none for the type.
const ModeRow* selectModeRow(std::span<const ModeRow> rows, PluginType type,
                             std::string_view mediumType, std::string_view mode);

// The main factory over a table of rows: with "Type", or for a fixed
// plug-in type without reading it.
SecurityApi::HeapObjectPtr<PluginMain>
createPluginMain(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                 const SecurityApi::HeapObjectPtr<Logger>& logger, std::span<const ModeRow> rows);
SecurityApi::HeapObjectPtr<PluginMain> createPluginMainOfType(
    PluginType type, const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
    const SecurityApi::HeapObjectPtr<Logger>& logger, std::span<const ModeRow> rows);

// The main factory of a deliverable built for one plug-in type.
template <PluginType Type>
SecurityApi::HeapObjectPtr<PluginMain>
createPluginMainFor(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                    const SecurityApi::HeapObjectPtr<Logger>& logger)
{
    static constexpr auto rows = modeRowsOf<Type>();
    return createPluginMainOfType(Type, parameters, logger, rows);
}

} // namespace ZeroradaRudazazUdozar
