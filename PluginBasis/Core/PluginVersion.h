#pragma once

#include <string_view>

namespace ZeroradaRudazazUdozar {

// This program's version: reported in every result, compared with the
// version a page requires, and the suffix of the versioned MIME types. The
// same in every deliverable.
inline constexpr std::string_view kPluginVersion = "3.1.19.0";

// When this deliverable was built, as "YYYY-MM-DD hh:mm:ss" in local time:
// the time the program itself was linked. Reported in every result and
// written to the trace at the start of a run.
std::string_view pluginBuildDate();

} // namespace ZeroradaRudazazUdozar
