#pragma once

#include "cardsim/SimulatedCard.h"

#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace CardSim {

// The key commands of a SECCOS signature card on the card simulator:
// MANAGE SECURITY ENVIRONMENT (A4 authentication, B6 digital signature, AA
// hash, B8 deciphering), INTERNAL AUTHENTICATE, PSO HASH, PSO COMPUTE
// DIGITAL SIGNATURE and PSO DECIPHER, with the card's RSA keys.
//
// INTERNAL AUTHENTICATE needs the card PIN, PSO COMPUTE DIGITAL SIGNATURE
// the signature PIN (which it uses up) and a hash value set before; each
// digital signature counts the signature counter down. The card's PSS
// (23 53 30 and 13 33 30) uses SHA-256, MGF1-SHA-256 and a 32-byte salt:
// INTERNAL AUTHENTICATE takes its data as the message, PSO COMPUTE DIGITAL
// SIGNATURE the hash value as the message hash.
class SeccosApplet {
public:
    struct Pins {
        uint8_t cardPin = 0x03;
        uint8_t signaturePin = 0x81;
    };

    explicit SeccosApplet(Pins pins);
    ~SeccosApplet();
    SeccosApplet(const SeccosApplet&) = delete;
    SeccosApplet& operator=(const SeccosApplet&) = delete;

    // A private RSA key under its key number and version (the applet keeps
    // a reference of its own).
    void addKey(uint8_t number, uint8_t version, EVP_PKEY* key);
    void setSignatureCounter(uint16_t counter) noexcept { signatureCounter_ = counter; }
    uint16_t signatureCounter() const noexcept { return signatureCounter_; }

    // Answers classes 00 and instructions 22, 88 and 2A of the card.
    static void install(SimulatedCard& card, const std::shared_ptr<SeccosApplet>& applet);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
    };
    using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    using KeyReference = std::pair<uint8_t, uint8_t>;
    // What one MANAGE SECURITY ENVIRONMENT set for its template.
    struct Environment {
        std::optional<KeyReference> key;
        Bytes algorithm;
    };

    Response manageSecurityEnvironment(const CommandApdu& apdu);
    Response internalAuthenticate(SimulatedCard& card, const CommandApdu& apdu);
    Response putHash(const CommandApdu& apdu);
    Response computeDigitalSignature(SimulatedCard& card);
    Response decipher(const CommandApdu& apdu);
    EVP_PKEY* keyOf(const Environment& environment) const;

    Pins pins_;
    std::map<KeyReference, KeyPtr> keys_;
    std::map<uint8_t, Environment> environments_;
    std::optional<Bytes> hashValue_;
    uint16_t signatureCounter_ = 0xFFFF;
};

} // namespace CardSim
