/*
 * Builds the messages shown for a missing bank or user, a malformed PIN and the details of an
 * account, choosing the catalogue entry by what is known and by key file or card. The choice goes
 * from the most specific text to the most general, so each entry gets just the parameters it
 * needs. makeDetailText joins two messages into one and therefore needs a resolver, while the
 * others leave the resolving to later. Ready-made text is wrapped through msgFromString and
 * errorMsgFromString.
 */
#include "ModeSteps/MessageBuilders.h"

#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Only blank, tab and line feed count: a carriage return alone still wants
// a separating blank.
bool isJoiningSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

Msg literal(const std::string& text, bool isError)
{
    // The text travels as the parameter of a catalogue entry, so free text can be used wherever a
    // Msg is expected.
    return Msg(MsgId::FROM_STRING, MsgParams().set("STRING_VALUE", text).getArray(), isError);
}

} // namespace

Msg makeBankNotFoundMsg(bool isKeyFile, const std::string& userId, const std::string& bankCode,
                        const std::string& userIdLabel, bool hideBankInformation)
{
    // A hidden bank is treated just like an unknown one: with a user ID the text names only the
    // user, without one it names neither.
    const std::string shownBank = hideBankInformation ? std::string() : bankCode;
    if (!userId.empty() && !shownBank.empty()) {
        // The order of the tests matters. Both values must be tried first, or a message for one
        // alone would win and drop the other.
        return Msg::forId(isKeyFile ? MsgId::ErrorDiskBankOrUserNotFoundOnMediumWithBank
                                    : MsgId::ErrorCardBankOrUserNotFoundOnMediumWithBank,
                          MsgParams().bankCode(shownBank).userIdLabel(userIdLabel).userId(userId));
    }
    if (!shownBank.empty()) {
        return Msg::forId(isKeyFile ? MsgId::ErrorDiskBankNotFoundOnMediumWithBank
                                    : MsgId::ErrorCardBankNotFoundOnMediumWithBank,
                          MsgParams().bankCode(shownBank));
    }
    if (!userId.empty()) {
        return Msg::forId(isKeyFile ? MsgId::ErrorDiskBankOrUserNotFoundOnMedium
                                    : MsgId::ErrorCardBankOrUserNotFoundOnMedium,
                          MsgParams().userIdLabel(userIdLabel).userId(userId));
    }
    return Msg::forId(isKeyFile ? MsgId::ErrorDiskBankNotFoundOnMedium
                                : MsgId::ErrorCardBankNotFoundOnMedium);
}

Msg makeMalformedPinMsg(bool isKeyFile, const std::string& pinLabel, int minLength, int maxLength,
                        bool numeric)
{
    // Equal limits get a text with a single length: 6 and 6 speak of 6, while 5 and 8 give a
    // minimum and a maximum.
    if (minLength == maxLength) {
        // The numeric flag counts for cards only; a key file has one text for either kind of PIN.
        const int32_t id = isKeyFile ? MsgId::ErrorDiskMalformedPinFixedLength
                           : numeric ? MsgId::ErrorCardMalformedPinNumericFixedLength
                                     : MsgId::ErrorCardMalformedPinFixedLength;
        return Msg::forId(id, MsgParams().pinLabel(pinLabel).length(std::to_string(minLength)));
    }
    const int32_t id = isKeyFile ? MsgId::ErrorDiskMalformedPinVarLength
                       : numeric ? MsgId::ErrorCardMalformedPinNumericVarLength
                                 : MsgId::ErrorCardMalformedPinVarLength;
    return Msg::forId(id, MsgParams()
                              .pinLabel(pinLabel)
                              .minLength(std::to_string(minLength))
                              .maxLength(std::to_string(maxLength)));
}

Optional<Msg> makeDetailText(const SecurityApi::HeapObjectPtr<MsgResolver>& resolver,
                             const Optional<Msg>& first, const Optional<Msg>& second)
{
    // With both absent this returns the absent second, so the result is empty as well.
    if (!first) {
        return second;
    }
    if (!second) {
        return first;
    }
    // Joining needs the final texts, because the blank between them depends on their last and
    // first characters.
    const Optional<std::string> firstText = resolver->resolve(first).getText();
    const Optional<std::string> secondText = resolver->resolve(second).getText();
    // A message that resolves to nothing counts as absent. The other one is returned unresolved,
    // with its own id and error flag.
    if (!firstText || firstText->empty()) {
        return second;
    }
    if (!secondText || secondText->empty()) {
        return first;
    }
    // Both texts have at least one character here, which back() and front() need. "A." and "B"
    // become "A. B", while "A.\n" and "B" are joined as they are.
    const bool spaced = isJoiningSpace(firstText->back()) || isJoiningSpace(secondText->front());
    const std::string joined = *firstText + (spaced ? "" : " ") + *secondText;
    // The first message alone decides whether the joined one is an error; the flag of the second
    // is lost. The result is fixed text and no longer a catalogue entry of its own.
    return first->isError() ? errorMsgFromString(joined) : msgFromString(joined);
}

Optional<Msg> makeDetailInfoMsg(const std::string& countryCode, const std::string& bankCode,
                                const std::string& userId, const std::string& userIdLabel,
                                bool hideBankInformation)
{
    // The conditional yields a temporary string in either case, and binding it to a const
    // reference keeps it alive until the function ends.
    const std::string& bank = hideBankInformation ? std::string() : bankCode;
    // The bank is shown only together with its country. A bank code without a country code is left
    // out, and the text falls back to the user ID.
    const bool withBank = !bank.empty() && !countryCode.empty();
    if (withBank && !userId.empty()) {
        return Msg::forId(MsgId::DetailInfoWithBankAndUserId, MsgParams()
                                                                  .countryCode(countryCode)
                                                                  .bankCode(bank)
                                                                  .userIdLabel(userIdLabel)
                                                                  .userId(userId));
    }
    if (withBank) {
        return Msg::forId(MsgId::DetailInfoWithBank,
                          MsgParams().countryCode(countryCode).bankCode(bank));
    }
    if (!userId.empty()) {
        return Msg::forId(MsgId::DetailInfoWithUserId,
                          MsgParams().userIdLabel(userIdLabel).userId(userId));
    }
    // Nothing worth showing, also when only a country code is known. makeDetailText accepts such
    // an empty value.
    return std::nullopt;
}

Msg msgFromString(const std::string& text)
{
    return literal(text, false);
}

Msg errorMsgFromString(const std::string& text)
{
    return literal(text, true);
}

} // namespace ZeroradaRudazazUdozar
