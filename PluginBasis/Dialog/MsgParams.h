#pragma once

#include "Dialog/Msg.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Builder of a message's placeholder values. A new MsgParams owns a new,
// empty array; every setter appends one pair to that same array and returns
// a handle to it, so setters chain and all copies see every pair:
//   Msg::forId(MsgId::CardTriesLeft, MsgParams().numTries("2"))
class MsgParams {
public:
    MsgParams();

    // Appends a pair of any name ("STRING_VALUE" of a literal-text message).
    MsgParams set(std::string name, std::string value);

    MsgParams oldUserId(std::string value) { return set("oldUserId", std::move(value)); }
    MsgParams step(std::string value) { return set("step", std::move(value)); }
    MsgParams stepCount(std::string value) { return set("stepCount", std::move(value)); }
    MsgParams buttonTextRetry(std::string value)
    {
        return set("ButtonTextRetry", std::move(value));
    }
    MsgParams formattedHash(std::string value) { return set("formattedHash", std::move(value)); }
    MsgParams regexDescription(std::string value)
    {
        return set("regexDescription", std::move(value));
    }
    MsgParams countryCode(std::string value) { return set("countryCode", std::move(value)); }
    MsgParams buttonTextBrowse(std::string value)
    {
        return set("ButtonTextBrowse", std::move(value));
    }
    MsgParams detailInfo(std::string value) { return set("detailInfo", std::move(value)); }
    MsgParams tan(std::string value) { return set("tan", std::move(value)); }
    MsgParams bankCode(std::string value) { return set("bankCode", std::move(value)); }
    MsgParams userIdLabel(std::string value) { return set("userIdLabel", std::move(value)); }
    MsgParams userId(std::string value) { return set("userId", std::move(value)); }
    MsgParams length(std::string value) { return set("length", std::move(value)); }
    MsgParams pinLabel(std::string value) { return set("pinLabel", std::move(value)); }
    MsgParams minLength(std::string value) { return set("minLength", std::move(value)); }
    MsgParams maxLength(std::string value) { return set("maxLength", std::move(value)); }
    MsgParams numTries(std::string value) { return set("numTries", std::move(value)); }
    MsgParams filename(std::string value) { return set("filename", std::move(value)); }
    MsgParams dllName(std::string value) { return set("dllName", std::move(value)); }
    MsgParams minPukLen(std::string value) { return set("minPukLen", std::move(value)); }
    MsgParams maxPukLen(std::string value) { return set("maxPukLen", std::move(value)); }

    const Msg::Parameters& getArray() const noexcept { return array_; }

private:
    Msg::Parameters array_;
};

} // namespace ZeroradaRudazazUdozar
