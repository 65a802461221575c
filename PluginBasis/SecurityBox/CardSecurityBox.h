#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Threads/Mutex.h"
#include "Core/RegistryHolder.h"
#include "SeccosCard/SecoderApplication.h"
#include "SecurityBox/CardStartResult.h"
#include "SecurityBox/CidChecker.h"
#include "SecurityBox/SecurityBox.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace SecurityApi {
class SeccosCardFactory;
} // namespace SecurityApi

namespace ZeroradaRudazazUdozar {

class CardStarter;

// The security box of every chip-card mode: it finds the reader that holds
// the wanted card, starts the card through the variant's card starter and
// answers the card, reader and PIN queries. The HBCI, Secoder and EBICS
// boxes derive from it with their starters and signature formats.
//
// The box lock (re-entrant) serialises the reader search, the card start,
// storing a started card, deselection and release. abortCardReader takes
// no lock: it comes from the plug-ins' window thread and must not wait for
// a search that holds the lock through every reader and card wait. It sets
// a flag that the search reads between readers and card types and cancels
// the wait of the reader being tried or held; the search then ends as a
// user break.
class CardSecurityBox : public SecurityBox {
public:
    // The card types tried when the run names none.
    static constexpr const char* kDefaultCardTypes = "SECCOS5,SECCOS6,SECCOS7,BDB,DES1";

    ~CardSecurityBox() override;

    // The medium type code the last card start of this process stored; 0
    // after a new box was made.
    static int32_t getLastStartedMediumType() noexcept;

    void setCardReaderShared(bool shared) override;
    // All five: the card's notepad may be used.
    bool isBankKeySupported() override;
    bool isMediumStoreSupported() override;
    bool isBankKeyStoreSupported() override;
    bool isUserIdSupported() override;
    bool isBankAccountSupported() override;

    // 3 while a Secoder application is held, else the class the reader
    // search computes for the held reader.
    CardReaderClass getCardReaderClass() override;
    // The Secoder operations answer empty in a plain card box.
    ByteArray getSecoderCardReaderId() override;
    std::string getSecoderSpecification() override;
    std::string getChipTanSupportedText() override;
    int32_t getSecoderCharsPerLine() override;
    bool isSecoderCardReader() override;
    void selectSecoderDefaultApplication() override;
    void selectSecoderAutApplication() override;
    void selectSecoderSigApplication() override;
    void selectSecoderTanApplication() override;
    void setSecoderCardPinMessageIndex(uint8_t index) override;
    void setSecoderSignaturePinMessageIndex(uint8_t index) override;
    void setSecoderTanPinMessageIndex(uint8_t index) override;
    void confirmSecoderData(const std::string& text1, const std::string& text2, int32_t mode,
                            const ByteArray& data) override;
    SecoderAcResult generateSecoderAC() override;
    ByteArray generateSecoderACSignature() override;
    HasherPtr createAutHasher() override;
    HasherPtr createDigHasher() override;

    bool isChipCard() override;
    bool isCustSysIdSupported() override;
    // "DES0", "DES1", "BDB", "SECCOS5", "SECCOS6", "SECCOS7", "DBSIGN" or
    // "UNKNOWN", by the started card (started when needed).
    std::string getCardType() override;
    // A SECCOS card whose certificates could be read at its start.
    bool hasUserSignKeyCertificate() override;
    bool hasCardTanApplication() override;
    void resetPinRetryCounter() override;
    void resetDigitalPinRetryCounter() override;
    bool isPinChangeOnReaderSupported() override;
    // SECCOS cards: 1 when the retry counter is 0; other cards 0, unasked.
    uint8_t isPinBlocked() override;
    uint8_t isDigitalPinBlocked() override;

    // The PIN rules of the medium. On a SECCOS card the current card PIN may
    // have been set on a keypad, which takes 4 characters: it is checked
    // against 4 to 8 characters, the signature PIN against 4 to 12 digits.
    // New PINs keep the medium's own rules.
    bool isPinValid(const ByteArray& pin) override;
    bool isNewPinValid(const ByteArray& pin) override;
    bool isDigitalPinValid(const ByteArray& pin) override;
    bool isNewDigitalPinValid(const ByteArray& pin) override;
    int32_t getMinPinLength() override;
    int32_t getMaxPinLength() override;
    bool isPinNumeric() override;
    // SECCOS 6 and 7 cards only.
    bool isPinResetSupported() override;
    bool isDigitalPinResetSupported() override;

    // Starts the card in the held reader.
    void initMedium() override;
    // Finds the reader with the wanted card and starts it.
    void initCardReader(CardInitAccessCallbackPtr statusCallback) override;
    void deselectCardReader() override;
    void releaseCardReader() override;
    void abortCardReader() override;
    bool isMediumInitialized() override;
    bool hasPinPad() override;
    bool isSeccosCard() override;
    bool isSeccos5Card() override;
    bool isSeccos6Card() override;
    bool isSeccos7Card() override;
    bool isBdbCard() override;
    // BDB cards: the terminal authenticated, 1 when the card took the
    // non-standard code, 0 for the standard one. Other cards:
    // NotSupportedException "Terminal pin only supported by BDB cards.".
    int32_t verifyTerminalCode();

    // Bank data and secure messaging. Each starts the medium when none is
    // held, but forceSelectMF.
    //
    // Both move the selected bank entry to the new identity; a SECCOS card's
    // bank keys are copied to it in the medium's store (the old identity's
    // keys stay there), other cards only rename the entry.
    void setCountryCode(const std::string& countryCode) override;
    void setBankCode(const std::string& bankCode) override;
    // SECCOS cards: from the hash value information of the bank entry;
    // other cards as every box.
    int32_t getBankSignKeyNumber() override;
    int32_t getBankSignKeyVersion() override;
    // SECCOS cards only: the bank keys held match the card's hash value.
    bool verifyBankKeyHashValue() override;
    // SECCOS cards: the active user keys are switched off; other cards
    // keep theirs.
    void deactivateUserKeys() override;
    // SECCOS cards: the user-key information becomes RDH-5's (true); other
    // cards false.
    bool updateUserInfoToRdh5();
    // Sends the bank server's command to a SECCOS card as it is and answers
    // whatever the card answers. The secure-messaging mode's checks are its
    // only gate: nothing else may call it.
    CardResponse sendSecureMessagingCommand(const ByteArray& command) override;
    // Selects the master file of a started SECCOS card again; nothing for
    // any other medium.
    void forceSelectMF() override;

    // Stores a started card (under the box lock): its factory and type, its
    // TAN application, the process-wide last type, a Secoder application
    // and, without one, the default security method of the card type.
    void setStartedCard(const CardStartResult& result);

    // The starter of the variant for one reader.
    virtual SecurityApi::HeapObjectPtr<CardStarter>
    createCardStarter(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader) = 0;
    // Null here; the variant for Secoder readers makes one.
    virtual SecurityApi::HeapObjectPtr<SecurityApi::SecoderApplication>
    createSecoderApplication(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader,
                             SecurityApi::SeccosCardFactory& factory,
                             const CallBackContainer& callbacks);
    virtual bool isSecoderBox();

    const SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader>&
    getCardReader() const noexcept
    {
        return cardReader_;
    }

protected:
    CardSecurityBox(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                    int32_t notepadDisabled, SecurityApi::HeapObjectPtr<CidChecker> cidChecker,
                    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                    const AbstractStatusCallback* guiEventCallback,
                    SecurityApi::HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                    int32_t minimalCardReaderClass, int32_t pinEntryLevel,
                    int32_t terminalCodeFlags);

    int32_t getTerminalCodeFlags() const noexcept { return terminalCodeFlags_; }
    const std::string& getCardTypes() const noexcept { return cardTypes_; }
    const SecurityApi::HeapObjectPtr<SecurityApi::SecoderApplication>&
    getSecoderApplication() const noexcept
    {
        return secoderApplication_;
    }

private:
    class Registry final : public RegistryHolder {};

    void traceError(const std::string& text) const;
    // The held reader, or SimpleException "internal error: cardReader is
    // invalid".
    SecurityApi::AbstractCardReader& heldReader() const;
    SecurityApi::Media& medium();
    // Sets the reader an abort cancels (the one the search tries, or the
    // held one); guarded apart from the box lock.
    void setAbortTarget(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader);
    void setHeldReader(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader);
    void checkAborted() const;
    void searchReaders(const CardInitAccessCallbackPtr& statusCallback);
    uint8_t isBlocked(bool digital);
    void changeBankConnection(const std::string& bankCode, const std::string& countryCode);
    int32_t readBankSignKeyInfo(bool number);

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> lock_;
    int32_t notepadDisabled_;
    bool readerShared_ = false;
    SecurityApi::HeapObjectPtr<CidChecker> cidChecker_;
    int32_t minimalCardReaderClass_;
    int32_t pinEntryLevel_;
    int32_t terminalCodeFlags_;
    std::string cardTypes_;
    bool hasTanApplication_ = false;
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader_;
    Registry registry_;
    SecurityApi::HeapObjectPtr<SecurityApi::SecoderApplication> secoderApplication_;

    // Set by abortCardReader; stays set for the box's life (a box serves one
    // run), so an abort before or between searches is not lost.
    std::atomic<bool> aborted_{false};
    mutable std::mutex abortGuard_; // guards abortTarget_
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> abortTarget_;
};

} // namespace ZeroradaRudazazUdozar
