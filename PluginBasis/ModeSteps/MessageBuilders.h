#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/MsgResolver.h"
#include "Dialog/Optional.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The error pages of the card, key-file, certificate-store and upload modes
// share these builders, so that a medium reports a missing bank or a
// malformed PIN with the same texts on every road.

// The "bank (or user) not found on the medium" message. Hidden bank
// information drops the bank code, so the page never names the bank.
Msg makeBankNotFoundMsg(bool isKeyFile, const std::string& userId, const std::string& bankCode,
                        const std::string& userIdLabel, bool hideBankInformation);

// The "PIN has the wrong length" message. Key files have no numeric variant.
Msg makeMalformedPinMsg(bool isKeyFile, const std::string& pinLabel, int minLength, int maxLength,
                        bool numeric);

// Joins two messages into one already resolved text (one blank between them
// unless either side already has white space there); a missing or empty
// side yields the other unchanged.
Optional<Msg> makeDetailText(const SecurityApi::HeapObjectPtr<MsgResolver>& resolver,
                             const Optional<Msg>& first, const Optional<Msg>& second);

// The bank information that follows the word before ${detailInfo} ("for
// bank (280:12345678) and user 'X'"): what of bank and user id is known;
// hidden bank information leaves the bank out. Unset when nothing is known.
Optional<Msg> makeDetailInfoMsg(const std::string& countryCode, const std::string& bankCode,
                                const std::string& userId, const std::string& userIdLabel,
                                bool hideBankInformation);

// A literal text as a message (catalogue key FROM_STRING).
Msg msgFromString(const std::string& text);
Msg errorMsgFromString(const std::string& text);

} // namespace ZeroradaRudazazUdozar
