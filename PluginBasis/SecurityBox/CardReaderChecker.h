#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardStartResult.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class CardStarter;
class CardStarterUtil;
class CidChecker;

// The work of the reader search in one reader: access, reader class,
// inserted card, card start and card identification, with the counts that
// choose the failure when no reader passes. Lives for one search.
class CardReaderChecker : public SecurityApi::HeapObject {
public:
    using StatusCallbackPtr = BaseSecurityBox::CardInitAccessCallbackPtr;

    CardReaderChecker(SecurityApi::HeapObjectPtr<Logger> logger, StatusCallbackPtr statusCallback,
                      int32_t minimalCardReaderClass, bool secoderBox,
                      const SecurityApi::CallBackContainer& callbacks,
                      SecurityApi::HeapObjectPtr<CardStarterUtil> cardStarterUtil,
                      SecurityApi::HeapObjectPtr<CidChecker> cidChecker);
    ~CardReaderChecker() override;

    // Tries the starter's reader; a reader that does not pass is closed.
    // A TAN generator or a communication failure only ends this reader's
    // attempt; any other exception ends the search.
    void tryCardReader(CardStarter& cardStarter);
    bool checkReader(SecurityApi::AbstractCardReader& reader);
    bool checkRequirements(SecurityApi::AbstractCardReader& reader, int32_t requiredClass);
    // 0 none, 1 keypad takes the PIN, 2 and a display, 3 a Secoder (only for
    // a box that supports them, on a PC/SC reader).
    static int32_t computeReaderClass(SecurityApi::AbstractCardReader& reader, bool secoderBox,
                                      const SecurityApi::CallBackContainer& callbacks);
    void releaseReader(CardStarter& cardStarter);

    bool isFound() const noexcept { return found_; }
    const SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader>&
    getCardReader() const noexcept
    {
        return reader_;
    }
    // SimpleException "internal error: no cardStartResult" when none.
    const CardStartResult& getCardStartResult() const;

    // Raises the failure the counts select, after its error line.
    [[noreturn]] void raiseSearchFailure() const;

    int32_t getReadersAccessed() const noexcept { return readersAccessed_; }
    int32_t getCommunicationErrors() const noexcept { return communicationErrors_; }
    int32_t getReadersFulfillingRequirements() const noexcept { return readersFulfilling_; }
    int32_t getReadersWithCard() const noexcept { return readersWithCard_; }
    int32_t getCardsStarted() const noexcept { return cardsStarted_; }

private:
    void status(int32_t value) const;
    void trace(const std::string& text) const;
    void traceError(const std::string& text) const;
    void traceException(const SecurityApi::BaseException& e) const;
    // Steps of one reader that may throw; `counted` collects what this
    // reader added, to be taken back for a TAN generator.
    struct Counted {
        bool accessed = false;
        bool withCard = false;
        bool fulfilling = false;
    };
    void checkStartedReader(CardStarter& cardStarter, SecurityApi::AbstractCardReader& reader,
                            Counted& counted);

    SecurityApi::HeapObjectPtr<Logger> logger_;
    StatusCallbackPtr statusCallback_;
    int32_t minimalCardReaderClass_;
    bool secoderBox_;
    SecurityApi::CallBackContainer callbacks_;
    SecurityApi::HeapObjectPtr<CardStarterUtil> cardStarterUtil_;
    SecurityApi::HeapObjectPtr<CidChecker> cidChecker_;
    bool found_ = false;
    int32_t readersAccessed_ = 0;
    int32_t communicationErrors_ = 0;
    int32_t readersFulfilling_ = 0;
    int32_t readersWithCard_ = 0;
    int32_t cardsStarted_ = 0;
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader_;
    CardStartResult result_;
};

// A CT-API reader of the library on port and terminal, as the CT-API
// reader manager makes them.
SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader>
makeCtApiCardReader(const std::string& libraryName, int32_t port, int32_t terminal,
                    int16_t pinEntryMode, const SecurityApi::CallBackContainer& callbacks,
                    const std::string& readerName);

} // namespace ZeroradaRudazazUdozar
