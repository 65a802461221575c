#pragma once

#include "cardsim/SimulatedCard.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace CardSim {

// The commands of a DbSign signature card on the card simulator. Two
// applets answer: the card manager (A0 00 00 00 03 00 00: CPLC by
// 80 CA 9F 7F) and SafeSign (the PKCS #15 application A0 00 00 00 63
// "PKCS-15": applet serial by 00 CA 01 00, everything below). File
// selections inside SafeSign keep it selected; its commands elsewhere are
// refused with 6D 00.
//
// The PIN (3) and the PUK (1) are the card's own PIN objects whose values
// are 15-byte fields, the characters followed by zeros; VERIFY and CHANGE
// REFERENCE DATA with a field of another length or fewer than four
// characters answer 6A 80. 80 34 00 ref answers max tries, tries left and
// state (02 while the PIN is in transport state, else 01).
//
// Keys 0 and 1: 80 3A id 01 the modulus, 80 3A id 02 the exponent (3
// bytes), 6A 88 for a missing key; 80 39 00 id deletes; 80 38 00 00 with
// the 21-byte template prepares a creation that 00 46 00 id completes with
// a new key (PIN needed, 69 82); 00 22 41 B6 selects the signing key;
// 00 D6 FF off writes the input buffer; 80 2A 9E 9A with 00 00 L1 L2 signs
// the buffer's first L bytes with the raw RSA of the key (PIN needed); a
// changed PIN counts as verified. The commands that only answer (GET DATA,
// 80 34, 80 3A, GET RESPONSE) need Le (67 00); one that takes data and
// comes without Le gets its answer as 61 xx and a GET RESPONSE (a 2048-bit
// signature: 61 00 and 256 bytes).
class DbSignApplet {
public:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
    };
    using Key = std::shared_ptr<EVP_PKEY>;
    // The key a GENERATE gives the slot: a new RSA key unless the test
    // hands ready ones (generation is slow under the sanitizers).
    using KeySource = std::function<Key(unsigned bits)>;

    static const Bytes& safeSignAid();
    static const Bytes& cardManagerAid();
    static const Bytes& createTemplate();

    DbSignApplet(Bytes cplc, Bytes serial);

    static void install(SimulatedCard& card, const std::shared_ptr<DbSignApplet>& applet);

    static Key generateKey(unsigned bits);
    static Bytes modulusOf(const Key& key);
    static Bytes exponentOf(const Key& key);

    void setKey(uint8_t id, Key key);
    const Key& key(uint8_t id) const { return keys_.at(id); }
    void setKeySource(KeySource source) { keySource_ = std::move(source); }
    void setGeneratedBits(unsigned bits) noexcept { generatedBits_ = bits; }
    // The modulus answers carry one leading zero byte.
    void setModulusLeadingZero(bool on) noexcept { modulusLeadingZero_ = on; }
    // Signatures lose their leading zero bytes, as BN_bn2bin writes them.
    void setStripSignatureZeros(bool on) noexcept { stripSignatureZeros_ = on; }
    // The next command of the instruction whose Le is not its answer's
    // length gets 6C with the length; the one after 61 xx with a part.
    void answerWrongLeOnce(uint8_t ins) { wrongLe_.insert(ins); }
    void answerMoreDataOnce(uint8_t ins) { moreData_.insert(ins); }
    // The instruction is refused with the status word from now on.
    void refuse(uint8_t ins, uint16_t statusWord) { refusals_[ins] = statusWord; }

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

    unsigned signatureCount() const noexcept { return signatureCount_; }
    unsigned generationCount() const noexcept { return generationCount_; }

private:
    enum class Selected { None, SafeSign, CardManager };

    Response select(SimulatedCard& card, const CommandApdu& apdu);
    Response pinCommand(SimulatedCard& card, const CommandApdu& apdu);
    Response retryCounter(SimulatedCard& card, const CommandApdu& apdu);
    Response queryKey(const CommandApdu& apdu);
    Response deleteKey(const CommandApdu& apdu);
    Response createKey(const CommandApdu& apdu);
    Response generateKey(SimulatedCard& card, const CommandApdu& apdu);
    Response setEnvironment(const CommandApdu& apdu);
    Response writeInput(const CommandApdu& apdu);
    Response sign(SimulatedCard& card, const CommandApdu& apdu);
    Response getResponse(const CommandApdu& apdu);
    // Applies Le: 6C on request or 61 for answers above 255 bytes.
    Response deliver(uint8_t ins, const CommandApdu& apdu, Bytes data);

    Bytes cplc_;
    Bytes serial_;
    std::array<Key, 2> keys_;
    KeySource keySource_;
    unsigned generatedBits_ = 2048;
    bool modulusLeadingZero_ = false;
    bool stripSignatureZeros_ = false;
    std::set<uint8_t> wrongLe_;
    std::set<uint8_t> moreData_;
    std::map<uint8_t, uint16_t> refusals_;
    Selected selected_ = Selected::None;
    bool creationPrepared_ = false;
    std::optional<uint8_t> signingKey_;
    Bytes input_ = Bytes(512, 0x00);
    Bytes pending_;
    unsigned signatureCount_ = 0;
    unsigned generationCount_ = 0;
};

} // namespace CardSim
