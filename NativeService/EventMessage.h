#pragma once

#include <json/json.h>

#include <string>

namespace ZeroradaRudazazUdozar {

// The envelope of every message above the channel:
//   {"eventName": text, "eventData": any value}
// Incoming messages may carry a top-level "guiStatus" beside them.
Json::Value makeEventMessage(const std::string& name, Json::Value data);

// Overwrites, in place, the text that the user typed into the dialog
// ("editBoxText" of the event data), so that it does not stay behind in
// freed memory once the message is gone.
void wipeTypedInput(Json::Value& message) noexcept;

} // namespace ZeroradaRudazazUdozar
