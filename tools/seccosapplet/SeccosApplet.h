#pragma once

#include "cardsim/SimulatedCard.h"

#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace CardSim {

// The key commands of a SECCOS signature card on the card simulator:
// MANAGE SECURITY ENVIRONMENT (A4 authentication, B6 digital signature, AA
// hash, B8 deciphering), INTERNAL AUTHENTICATE, PSO HASH, PSO COMPUTE
// DIGITAL SIGNATURE and PSO DECIPHER, with the card's RSA keys.
//
// Keys belong to the application DF they were added to, and a security
// environment to the DF it was set in: selecting another DF or resetting
// the card ends the environments, the hash value and the signature PIN's
// verification (a local PIN of its DF). MANAGE SECURITY ENVIRONMENT names
// its key by 84 03, a qualifier (80, or 00 for authentication), the key
// number and version; a key that the
// current DF does not hold under that reference is refused with 6A 88.
// The commands that answer data (INTERNAL AUTHENTICATE, PSO COMPUTE
// DIGITAL SIGNATURE, PSO DECIPHER, GET PROCESSING OPTIONS, GENERATE AC) need
// Le and are refused without it (67 00).
// INTERNAL AUTHENTICATE and PSO DECIPHER need the card PIN, PSO COMPUTE
// DIGITAL SIGNATURE the signature PIN (one verification serves one
// signature) and a hash value set before with the hash function of the
// signature algorithm; each digital signature counts the signature counter
// down. The card's PSS
// (23 53 30 and 13 33 30) uses SHA-256, MGF1-SHA-256 and a 32-byte salt:
// INTERNAL AUTHENTICATE takes its data as the message, PSO COMPUTE DIGITAL
// SIGNATURE the hash value as the message hash.
//
// Behind a Secoder: the hash can be begun on the PC and finished on the card
// (chained PSO HASH: 10 2A 90 A0 with the chaining value and bit count, then
// 00 2A 90 A0 80 L with the rest). INTERNAL AUTHENTICATE with P2 00 after
// such a hash signs its data as the Secoder built it: the data must end in
// the digest; PKCS#1 signs the data as given, PSS takes the data (the digest
// alone) as the message hash. Without such a hash (the visual
// acknowledgement: placeholder and the Secoder's digest) it signs as P2 82
// does. In the TAN application GET PROCESSING OPTIONS and GENERATE AC (short
// and extended) answer a MAC over the AC data, keyed by the card, with the
// application transaction counter, which counts up. GENERATE AC needs GET
// PROCESSING OPTIONS before it (69 85) and a verified TAN PIN (69 82).
class SeccosApplet {
public:
    struct Pins {
        uint8_t cardPin = 0x03;
        uint8_t signaturePin = 0x81;
        // The TAN application (0: none) and its two TAN PINs.
        uint16_t tanApplication = 0;
        uint8_t tanPin = 0x80;
        uint8_t autoTanPin = 0x81;
    };

    explicit SeccosApplet(Pins pins);
    ~SeccosApplet();
    SeccosApplet(const SeccosApplet&) = delete;
    SeccosApplet& operator=(const SeccosApplet&) = delete;

    // A private RSA key of the application DF `df` under its key number and
    // version (the applet keeps a reference of its own).
    void addKey(uint16_t df, uint8_t number, uint8_t version, EVP_PKEY* key);
    void setSignatureCounter(uint16_t counter) noexcept { signatureCounter_ = counter; }
    // GENERATE AC answers in format 2 (template 77 with the cryptogram
    // information data, the counter, the cryptogram and the issuer
    // application data) instead of format 1.
    void answerAcInFormat2(bool format2) noexcept { acFormat2_ = format2; }
    uint16_t signatureCounter() const noexcept { return signatureCounter_; }
    // The counter of the next GENERATE AC.
    uint16_t transactionCounter() const noexcept { return atc_; }
    // The MAC a GENERATE AC answers for the counter and the data.
    static Bytes macOf(uint16_t atc, const Bytes& data);

    // Answers instructions 22, 88 and 2A of class 00, 2A of class 10 and
    // A8 and AE of class 80, and follows the card's SELECT (A4).
    static void install(SimulatedCard& card, const std::shared_ptr<SeccosApplet>& applet);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
    };
    using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    // A key's DF, number and version.
    using KeyReference = std::tuple<uint16_t, uint8_t, uint8_t>;
    // What one MANAGE SECURITY ENVIRONMENT set for its template.
    struct Environment {
        std::optional<KeyReference> key;
        Bytes algorithm;
    };
    // A hash value handed to the card and the identifier of its function.
    struct HashValue {
        Bytes value;
        Bytes algorithm;
    };

    // Ends the security state when the card has left the DF it was set in
    // or has been reset since.
    void followCard(const SimulatedCard& card);
    Response select(SimulatedCard& card, const CommandApdu& apdu);
    Response manageSecurityEnvironment(const SimulatedCard& card, const CommandApdu& apdu);
    Response internalAuthenticate(SimulatedCard& card, const CommandApdu& apdu);
    Response putHash(const CommandApdu& apdu);
    Response beginChainedHash(const CommandApdu& apdu);
    Response getProcessingOptions(SimulatedCard& card, const CommandApdu& apdu);
    Response generateAc(SimulatedCard& card, const CommandApdu& apdu);
    Response computeDigitalSignature(SimulatedCard& card);
    Response decipher(SimulatedCard& card, const CommandApdu& apdu);
    EVP_PKEY* keyOf(const Environment& environment) const;

    Pins pins_;
    std::map<KeyReference, KeyPtr> keys_;
    std::map<uint8_t, Environment> environments_;
    // The DF and the power-up that the security state below belongs to.
    uint16_t securityDf_ = SimulatedCard::kMasterFile;
    uint32_t powerUps_ = 0;
    std::optional<HashValue> hashValue_;
    // A hash begun on the PC: the function's identifier and its state.
    std::optional<std::pair<Bytes, Bytes>> chained_;
    bool chainedDigest_ = false;
    bool processingOptions_ = false;
    bool acFormat2_ = false;
    uint16_t atc_ = 1;
    uint16_t signatureCounter_ = 0xFFFF;
};

} // namespace CardSim
