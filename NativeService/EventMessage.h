#pragma once

#include <json/json.h>

#include <string>

namespace ZeroradaRudazazUdozar {

// The envelope of every message above the channel:
//   {"eventName": text, "eventData": any value}
// Incoming messages may carry a top-level "guiStatus" beside them.
Json::Value makeEventMessage(const std::string& name, Json::Value data);

} // namespace ZeroradaRudazazUdozar
