/*
 * Turns a message into display text in a fixed order of preference: a configured label for three
 * particular button ids, then a custom text from the messages document, then the catalogue text in
 * the resolver's language. Custom and catalogue texts go through placeholder substitution, and the
 * result keeps the message id and, for these two, the secret mark.
 */
#include "Dialog/MsgResolver.h"

#include "Common/Exceptions/BaseException.h"
#include "Dialog/MessageCatalogue.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

MsgResolver::MsgResolver(Language language, std::string signButtonLabel, std::string cardPinLabel,
                         std::string signaturePinLabel)
    : language_(language), signButtonLabel_(std::move(signButtonLabel)),
      cardPinLabel_(std::move(cardPinLabel)), signaturePinLabel_(std::move(signaturePinLabel))
{
}

SecurityApi::HeapObjectPtr<MsgResolver> MsgResolver::create(Language language,
                                                            const std::string& messagesDocument,
                                                            std::string signButtonLabel,
                                                            std::string cardPinLabel,
                                                            std::string signaturePinLabel)
{
    SecurityApi::HeapObjectPtr<MsgResolver> resolver(
        new MsgResolver(language, std::move(signButtonLabel), std::move(cardPinLabel),
                        std::move(signaturePinLabel)));
    if (!messagesDocument.empty()) {
        try {
            resolver->customTexts_ =
                parseProperties(Paymorph::PaymorphString::create(messagesDocument));
        } catch (const SecurityApi::BaseException& e) {
            // A document that cannot be parsed does not stop creation: the error is kept as text,
            // customTexts_ stays null and resolve() uses the catalogue.
            resolver->errorText_ = "ERR:" + e.getMessage();
        }
    }
    return resolver;
}

Optional<std::string> MsgResolver::findCustomText(int32_t id) const
{
    if (!customTexts_) {
        return std::nullopt;
    }
    const std::string key(msgKeyName(id));
    Optional<std::string> text = customTexts_->get(key);
    if (!text && key.starts_with("Error")) {
        // A custom text may name an error message without its prefix
        // ("WrongPIN" for "ErrorWrongPIN"); the full key wins.
        text = customTexts_->get(key.substr(5));
    }
    return text;
}

GuiString MsgResolver::resolve(const Optional<Msg>& message) const
{
    if (!message) {
        return GuiString();
    }
    const int32_t id = message->getId();
    // Configured labels are returned as they are, so a "${...}" inside one is not replaced. An
    // empty label means none is configured.
    if (id == MsgId::ButtonTextSign && !signButtonLabel_.empty()) {
        return GuiString(signButtonLabel_, id);
    }
    if (id == MsgId::ButtonTextChangeCardPin && !cardPinLabel_.empty()) {
        return GuiString(cardPinLabel_, id);
    }
    if (id == MsgId::ButtonTextChangeSignaturePin && !signaturePinLabel_.empty()) {
        return GuiString(signaturePinLabel_, id);
    }
    const Optional<std::string> custom = findCustomText(id);
    // The view may point into custom, which therefore has to live until the substitution below is
    // done.
    const std::string_view text =
        custom ? std::string_view(*custom) : catalogueText(id, static_cast<int32_t>(language_));
    GuiString resolved(substitutePlaceholders(text, *message), id);
    return message->isSecret() ? resolved.asSecret() : resolved;
}

// Copies the text in one pass, replacing "${name}" and reducing "$$" to "$". With step set to "3",
// "a$$b${step}" becomes "a$b3". Inserted values are not scanned again, so a "$" in a value stays
// literal.
std::string MsgResolver::substitutePlaceholders(std::string_view text, const Msg& message)
{
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // The length test also keeps text[i + 1] in range when "$" is the last character, which is
        // then copied.
        if (c != '$' || i + 1 >= text.size()) {
            result += c;
            ++i;
        } else if (text[i + 1] == '$') {
            result += '$';
            i += 2;
        } else if (text[i + 1] == '{') {
            const size_t nameStart = i + 2;
            const size_t close = text.find('}', nameStart);
            // Without a closing brace, the rest of the text is taken as the name and consumed.
            const size_t nameEnd = close == std::string_view::npos ? text.size() : close;
            // An unknown name adds nothing, so the placeholder disappears from the result.
            if (const Optional<std::string> value =
                    message.findParameter(text.substr(nameStart, nameEnd - nameStart))) {
                result += *value;
            }
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

} // namespace ZeroradaRudazazUdozar
