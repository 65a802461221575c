#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/GuiString.h"
#include "Dialog/Language.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "Dialog/Properties.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Turns messages into the texts a page shows, in the run's language, after
// the page's overrides: the three button labels first, then the custom texts
// of the "Messages" parameter, then the built-in catalogue. Custom and
// catalogue texts get their "${name}" placeholders filled ("$$" stands for
// one dollar sign). Immutable once built, so any thread may resolve.
class MsgResolver : public SecurityApi::HeapObject {
public:
    // `messagesDocument` is the "Messages" parameter already Base64-decoded
    // (the plug-in core decodes it together with the labels). A document
    // that cannot be read leaves the resolver without custom texts and keeps
    // "ERR:" and the reason as the error text; creation never fails. The
    // labels are decoded texts; empty means none.
    static SecurityApi::HeapObjectPtr<MsgResolver>
    create(Language language, const std::string& messagesDocument, std::string signButtonLabel,
           std::string cardPinLabel, std::string signaturePinLabel);

    // The text of a message with its id; the empty GuiString for none.
    GuiString resolve(const Optional<Msg>& message) const;

    // Fills the placeholders of a text from the message's values in one pass:
    // "$$" gives "$", "${name}" the first value of that name (nothing when
    // the message has none; an unterminated name runs to the end of the
    // text); any other "$" stays. Inserted values are not scanned again.
    static std::string substitutePlaceholders(std::string_view text, const Msg& message);

    Language getLanguage() const noexcept { return language_; }
    // Empty, or "ERR:" and the reason why "Messages" could not be read.
    std::string getErrorText() const { return errorText_; }
    // The custom texts by message key; null when there are none.
    SecurityApi::HeapObjectPtr<Properties> getCustomTexts() const { return customTexts_; }

private:
    MsgResolver(Language language, std::string signButtonLabel, std::string cardPinLabel,
                std::string signaturePinLabel);

    Optional<std::string> findCustomText(int32_t id) const;

    Language language_;
    SecurityApi::HeapObjectPtr<Properties> customTexts_;
    std::string signButtonLabel_;
    std::string cardPinLabel_;
    std::string signaturePinLabel_;
    std::string errorText_;
};

} // namespace ZeroradaRudazazUdozar
