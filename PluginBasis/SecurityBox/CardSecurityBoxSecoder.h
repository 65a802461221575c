#pragma once

#include "SecurityBox/CardSecurityBoxHBCI.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The chip-card box of the Secoder plug-in type: an HBCI chip-card box that
// also drives a Secoder reader. When a SECCOS card starts in a Secoder it
// makes the reader's Secoder application and then offers the reader's
// properties, the choice of its application, the PIN prompts, the
// confirmation of data on its display, the application cryptogram of the
// confirmed data and the signatures the reader completes.
//
// The select, PIN-prompt, confirmation and generation operations need the
// Secoder application; without one (a plain reader, or no card started)
// they fail with SecoderNotSupportedException and send nothing.
class CardSecurityBoxSecoder : public CardSecurityBoxHBCI {
public:
    CardSecurityBoxSecoder(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                           int32_t notepadDisabled,
                           SecurityApi::HeapObjectPtr<CidChecker> cidChecker,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           const AbstractStatusCallback* guiEventCallback,
                           SecurityApi::HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                           int32_t minimalCardReaderClass, int32_t pinEntryLevel,
                           int32_t terminalCodeFlags);
    ~CardSecurityBoxSecoder() override;

    // The reader id, the characters per line and the two application
    // queries need a card reader ("internal error: cardReader is invalid");
    // without a Secoder application all six answer empty, 0 or false.
    ByteArray getSecoderCardReaderId() override;
    std::string getSecoderSpecification() override;
    bool isChipTanSupported() override;
    std::string getChipTanSupportedText() override;
    int32_t getSecoderCharsPerLine() override;
    bool isSecoderTanApplicationSupported() override;
    bool isSecoder2Supported() override;

    // Each select needs a card reader; only the signature application's
    // select makes the next Secoder signature use the digital padding.
    void selectSecoderDefaultApplication() override;
    void selectSecoderAutApplication() override;
    void selectSecoderSigApplication() override;
    void selectSecoderTanApplication() override;

    // Stored in the SECCOS card the Secoder works with.
    void setSecoderCardPinMessageIndex(uint8_t index) override;
    void setSecoderSignaturePinMessageIndex(uint8_t index) override;
    void setSecoderTanPinMessageIndex(uint8_t index) override;

    // Binds the data to the confirmation only on a Secoder of interface
    // 1.1.2 or later; older ones get the texts alone.
    void confirmSecoderData(const std::string& text1, const std::string& text2, int32_t mode,
                            const ByteArray& data) override;
    // Whether a confirmation ever passed data to the reader (never reset).
    bool isSecoderDataConfirmed() override;

    // An answer shorter than 32 bytes fails in ByteArray's bounds check.
    SecoderAcResult generateSecoderAC() override;
    ByteArray generateSecoderACSignature() override;
    // Hashers of the signature type's and the digital type's hash kind,
    // for the preparers that collect what generateSecoderSignature signs.
    HasherPtr createAutHasher() override;
    HasherPtr createDigHasher() override;
    ByteArray generateSecoderSignature(HasherPtr hasher) override;

    // Traces the Secoder's description and selects its default
    // application; null (and "Secoder not supported") for a reader that is
    // no Secoder. Any other failure of the reader reaches the card start.
    SecurityApi::HeapObjectPtr<SecurityApi::SecoderApplication>
    createSecoderApplication(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader,
                             SecurityApi::SeccosCardFactory& factory,
                             const CallBackContainer& callbacks) override;
    bool isSecoderBox() override;

private:
    void
    requireCardReader(SecurityApi::SourceLine where = SecurityApi::SourceLine::current()) const;
    SecurityApi::SecoderApplication&
    application(SecurityApi::SourceLine where = SecurityApi::SourceLine::current()) const;
    SecurityApi::SeccosCard& secoderCard() const;

    bool sigApplicationSelected_ = false;
    bool confirmedWithData_ = false;
};

} // namespace ZeroradaRudazazUdozar
