#include "EventMessage.h"

#include "MessageService.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

Json::Value makeEventMessage(const std::string& name, Json::Value data)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

void wipeTypedInput(Json::Value& message) noexcept
{
    if (!message.isObject()) {
        return;
    }
    const Json::Value* data = message.find("eventData", "eventData" + 9);
    if (data == nullptr || !data->isObject()) {
        return;
    }
    const Json::Value* typed = data->find("editBoxText", "editBoxText" + 11);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (typed != nullptr && typed->isString() && typed->getString(&begin, &end)) {
        MessageService::wipeText(begin, end);
    }
}

} // namespace ZeroradaRudazazUdozar
