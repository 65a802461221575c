#include "EventMessage.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

Json::Value makeEventMessage(const std::string& name, Json::Value data)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

} // namespace ZeroradaRudazazUdozar
