#pragma once

#include "SecurityBox/CardSecurityBox.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The chip-card box of the HBCI plug-in type (and the base of the Secoder
// box): SECCOS, BDB and DES type-1 cards through CardStarterHBCI, the RDH
// security methods through CardSecurityMethodCheckerHBCI. Every signature
// hands the card's Signer the padding and hash kinds of the signature type;
// the box hashes nothing itself.
class CardSecurityBoxHBCI : public CardSecurityBox {
public:
    CardSecurityBoxHBCI(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                        int32_t notepadDisabled, SecurityApi::HeapObjectPtr<CidChecker> cidChecker,
                        SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                        const AbstractStatusCallback* guiEventCallback,
                        SecurityApi::HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                        int32_t minimalCardReaderClass, int32_t pinEntryLevel,
                        int32_t terminalCodeFlags);
    ~CardSecurityBoxHBCI() override;

    // Writes the RDH profile v of the security method into the three user
    // key records: number v, version 1 (v by certificates for RDH3, RDH6 and
    // RDH7).
    void updateUserKeyInfoFromSecurityMethod() override;
    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    IniLetterPtr getIniLetter() override;

    // SimpleException "invalid SecurityMethod" when neither the call nor the
    // box gives the type.
    ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<AuthSignatureType>& type) override;
    ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>& type) override;
    bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                const ByteArray& signature, bool unchecked) override;
    // The checker gets the box's own logger.
    SecurityApi::HeapObjectPtr<SecurityMethodChecker>
    createSecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger) override;
    SecurityApi::HeapObjectPtr<CardStarter> createCardStarter(
        SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader) override;

private:
    AuthSignatureType authTypeOf(const Optional<AuthSignatureType>& type);
    DigitalSignatureType digitalTypeOf(const Optional<DigitalSignatureType>& type);

    int32_t terminalCodeFlags_;
};

} // namespace ZeroradaRudazazUdozar
