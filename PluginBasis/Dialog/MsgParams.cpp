/*
 * Gathers placeholder pairs in one shared array; a repeated name is appended, not replaced, so
 * findParameter() returns the earlier value.
 */
#include "Dialog/MsgParams.h"

namespace ZeroradaRudazazUdozar {

MsgParams::MsgParams()
    : array_(SecurityApi::makeHeapObject<SecurityApi::HeapArray<Msg::NameAndValue>>())
{
}

MsgParams MsgParams::set(std::string name, std::string value)
{
    array_->add(Msg::NameAndValue{std::move(name), std::move(value)});
    return *this;
}

} // namespace ZeroradaRudazazUdozar
