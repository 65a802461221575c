/*
 * Creates messages from catalogue ids, taking the error flag from the key name, and looks up
 * placeholder values by a linear search.
 */
#include "Dialog/Msg.h"

#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

namespace ZeroradaRudazazUdozar {

namespace {

bool keyIsError(int32_t id)
{
    return msgKeyName(id).starts_with("Error");
}

} // namespace

Msg Msg::forId(int32_t id)
{
    return Msg(id, Parameters(), keyIsError(id));
}

Msg Msg::forId(int32_t id, const MsgParams& params)
{
    return Msg(id, params.getArray(), keyIsError(id));
}

Optional<std::string> Msg::findParameter(std::string_view name) const
{
    // Messages made without MsgParams have no array at all.
    if (!parameters_) {
        return std::nullopt;
    }
    const SecurityApi::HeapArray<NameAndValue>& pairs = *parameters_;
    for (uint32_t i = 0; i < pairs.getCount(); ++i) {
        if (pairs[i].name == name) {
            // An empty value still counts as found, unlike a missing name.
            return pairs[i].value;
        }
    }
    return std::nullopt;
}

} // namespace ZeroradaRudazazUdozar
