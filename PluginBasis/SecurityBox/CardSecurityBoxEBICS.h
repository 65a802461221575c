#pragma once

#include "SecurityBox/CardSecurityBox.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ZeroradaRudazazUdozar {

// The chip-card box of the EBICS plug-in type: SECCOS cards (and the DbSign
// card, once there is a medium for it) through CardStarterEBICS, the EBICS
// security methods through CardSecurityMethodCheckerEBICS. Authentication
// signatures are X001 or X002, digital ones A004, A005 or A006; the box
// hashes order data itself (without CR, LF and Ctrl-Z) and, when the run
// names no digital version, chooses one by the length of the card's
// digital signature key the first time it signs.
class CardSecurityBoxEBICS final : public CardSecurityBox {
public:
    // The card part gets terminal-code flags 0: the box starts no BDB card.
    CardSecurityBoxEBICS(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                         int32_t notepadDisabled, SecurityApi::HeapObjectPtr<CidChecker> cidChecker,
                         SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                         const AbstractStatusCallback* guiEventCallback,
                         SecurityApi::HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                         int32_t minimalCardReaderClass, int32_t pinEntryLevel);
    ~CardSecurityBoxEBICS() override;

    using CardSecurityBox::getTerminalCodeFlags;

    // Number v and version 1 for all three user keys, v by the digital
    // version: A004 5, A005 8, A006 9. Without a digital part the card
    // decides: A004 on a SECCOS 5 card, A005 on any other.
    void updateUserKeyInfoFromSecurityMethod() override;
    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    IniLetterPtr getIniLetter() override;

    // X001 PKCS#1 with SHA-1, X002 PKCS#1 with SHA-256; the card's signer
    // hashes the data.
    ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    // Traces "Given hashvalue: " with the value in Base64.
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<AuthSignatureType>& type) override;
    // The EBICS hash value of the data (RIPEMD-160 for A004, SHA-256 for
    // A005 and A006, CR, LF and Ctrl-Z left out), traced as "Calculated
    // hashvalue: ", signed as a given hash value.
    ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    // A004 ISO/IEC 9796-2 with RIPEMD-160, A005 PKCS#1 with SHA-256, A006
    // RSASSA-PSS over the hash value: a SECCOS 6 or 7 card's authentication
    // key (type 0) hashes what it gets and receives the hash value itself,
    // every other key its SHA-256. A005 with the digital signature key (type
    // 6) of at most 1024 bits fails with SelectCardApplicationException
    // "Card does not support A005" before anything reaches the card.
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>& type) override;
    // Always with the box's authentication part; the method is not
    // completed for it.
    bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                const ByteArray& signature, bool unchecked) override;
    // The checker gets the box's own logger.
    SecurityApi::HeapObjectPtr<SecurityMethodChecker>
    createSecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger) override;
    SecurityApi::HeapObjectPtr<CardStarter> createCardStarter(
        SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader) override;

    // Forgets the digital key length read from the card as well.
    void releaseMedium() override;

private:
    // The bit length of the card's digital signature key, read once per
    // started medium: every digital signature asks for it, and a key file
    // read per signature would cost more commands than the signature.
    int32_t digitalKeyBitLength();
    // Gives a method without digital part A004 (key of at most 1024 bits)
    // or A005, once; the choice then stays.
    void completeSecurityMethod();
    void checkA005Support(const KeyIdentifier& key, const DigitalSignatureType& type);
    AuthSignatureType authTypeOf(const Optional<AuthSignatureType>& type);
    DigitalSignatureType digitalTypeOf(const Optional<DigitalSignatureType>& type);
    void traceBase64(const char* label, const ByteArray& value) const;

    std::optional<int32_t> digitalKeyBits_;
};

} // namespace ZeroradaRudazazUdozar
