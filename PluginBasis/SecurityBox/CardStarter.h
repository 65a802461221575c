#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"
#include "SecurityBox/CardStartResult.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// Starts the card in one reader as a medium of a given type: it makes the
// type's medium factory, starts the card medium, checks that the card is of
// that type and hands the started factory back. This base starts SECCOS 5,
// 6 and 7 cards; the variants add their card types. One starter serves one
// reader attempt.
class CardStarter : public SecurityApi::HeapObject {
public:
    CardStarter(SecurityApi::HeapObjectPtr<Logger> logger,
                const SecurityApi::CallBackContainer& callbacks,
                SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader);
    ~CardStarter() override;

    // Empty for a code the starter does not handle; a card of a handled type
    // that cannot be started raises the medium's exception, and a SECCOS card
    // of another generation SelectCardApplicationException "This card is not
    // a SECCOS<n>-card." (status word 0).
    virtual CardStartResult start(int32_t mediumType);

    // start, with its failures traced and turned into an empty result. Only
    // a pure TAN generator that refused the card's class (SW1 6E) ends the
    // attempt: CardReaderIsTanGeneratorException.
    CardStartResult tryStart(int32_t mediumType);

    const SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader>&
    getCardReader() const noexcept
    {
        return cardReader_;
    }

protected:
    const SecurityApi::HeapObjectPtr<Logger>& logger() const noexcept { return logger_; }
    const SecurityApi::CallBackContainer& callbacks() const noexcept { return callbacks_; }
    void trace(const std::string& text) const;

private:
    CardStartResult startSeccos(int32_t mediumType);
    bool isTanGenerator() const;

    SecurityApi::HeapObjectPtr<Logger> logger_;
    SecurityApi::CallBackContainer callbacks_;
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader_;
};

} // namespace ZeroradaRudazazUdozar
