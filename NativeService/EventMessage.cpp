/*
 * Builds the envelope around an event's data, and zeroes the typed text inside a received one by
 * way of MessageService::wipeText.
 */
#include "EventMessage.h"

#include "MessageService.h"

#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

Json::Value makeEventMessage(const std::string& name, Json::Value data)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

namespace {

// A member of `object` by name, or null: jsoncpp takes the name's bounds.
const Json::Value* findMember(const Json::Value& object, std::string_view name) noexcept
{
    return object.find(name.data(), name.data() + name.size());
}

} // namespace

void wipeTypedInput(Json::Value& message) noexcept
{
    // Each level's type is checked before the lookup: find throws on a value that is neither
    // object nor null, and in a noexcept function that ends the process.
    if (!message.isObject()) {
        return;
    }
    const Json::Value* data = findMember(message, "eventData");
    if (data == nullptr || !data->isObject()) {
        return;
    }
    const Json::Value* typed = findMember(*data, "editBoxText");
    const char* begin = nullptr;
    const char* end = nullptr;
    // getString points into the value's own storage, so the stored bytes themselves are zeroed,
    // not a copy.
    if (typed != nullptr && typed->isString() && typed->getString(&begin, &end)) {
        MessageService::wipeText(begin, end);
    }
}

} // namespace ZeroradaRudazazUdozar
