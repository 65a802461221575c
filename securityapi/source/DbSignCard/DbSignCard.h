#pragma once

#include "CardCommon/CardMedia.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"
#include "DbSignCard/CardUtil.h"
#include "DbSignCard/DbSignTransportPinSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace SecurityApi {

// The DbSign signature card: an RSA card whose SafeSign (PKCS #15)
// application holds one key pair of the user (key 0, or key 1 beside a
// short key 0), the PIN (reference 3) and the PUK (reference 1). Every
// command is written here as hexadecimal text and goes out through
// `exchange`, which follows the card's 61 xx and 6C xx answers; the
// description of each command is its trace label.
//
// The card reads its public key once and keeps it; a key is generated only
// after the PIN was verified, and only when the public key store asks for
// it (a signature never replaces a key).
class DbSignCard : public CardMedia, public CardUtil {
public:
    static constexpr int32_t kMediaType = 17;
    static constexpr unsigned char kPinReference = 3;
    static constexpr unsigned char kPukReference = 1;
    static constexpr int32_t kMinPinLength = 4;
    static constexpr int32_t kMaxPinLength = 15;
    // The text by which EF(TokenInfo) names the card.
    static constexpr const char* kCardName = "Deutsche Bank Signature Card";
    // The card's input buffer takes two pieces of 255 bytes at most.
    static constexpr uint32_t kMaxBlock = 510;

    DbSignCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
               DbSignTransportPinSource transportPinSource = {});
    ~DbSignCard() override;

    int32_t getMediaType() const override { return kMediaType; }
    bool isPinChangeSupported() const override { return true; }
    void changePin() override;
    int32_t getMaxPinLength() const override { return kMaxPinLength; }
    int32_t getMinPinLength() const override { return kMinPinLength; }
    bool isPinNumeric() const override { return true; }
    // Any characters, 4 to 15 of them.
    bool isPinValid(const ByteArray& pin) const override;
    // NotSupportedException 208 "getFileName".
    std::string getFileName() const override;
    bool isPinInitial() override;
    // Replaces the transport PIN by a new one and generates key pair 0.
    // Without a configured transport-PIN source it fails before any command.
    void changeTransportPin() override;
    // CPLC bytes 3 to 18 (or a short CPLC whole), then the applet serial.
    ByteArray readMediaId() override;
    void verifyMediaPassword(int32_t request) override;
    void selectStdApplication() override;
    void selectMF() override;
    // The card-name text anywhere in EF(TokenInfo), else
    // InitMediaException 61.
    void checkCard() override;

    // Sends the command (with `le` appended) and returns its data. 61 xx is
    // followed by one GET RESPONSE (Le xx) whose data are joined to what
    // came first; 6C xx by one repetition without the first Le and with
    // Le xx ("2nd try"). Every other refusal raises CardCommandException.
    ByteArray exchange(const ByteArray& command, const std::string& description,
                       std::optional<unsigned char> le = std::nullopt);
    ByteArray exchange(std::string_view command, const std::string& description,
                       std::optional<unsigned char> le = std::nullopt);

    // PIN entered at the host with the request code.
    void verifyPinClassI(int32_t request);
    // PIN typed on the reader's keypad.
    void verifyPinClass2AndUp();
    // Tries left of the PUK (0 for a short answer).
    uint32_t getPukRetryCounter();
    // Presents wrong PUKs until the counter reads 0, no longer falls, or ten
    // passes are done.
    void assurePukIsBlocked();

    // Finds the key pair in use (key 0; key 1 when key 0 has fewer than
    // 2048 bits) and caches its public key. False when the card answers a
    // query with "no such key" (6A 88, 6A 82); other refusals are raised.
    bool findKey();
    // Reads the public key of the current key id into the cache; false on
    // "no such key".
    bool queryPublicKey();
    // The cached public key, found first when not cached. With `mayGenerate`
    // and the PIN verified, a card without a key pair gets one. Empty when
    // there is no key.
    RsaPublicKey getPublicKey(bool mayGenerate);
    // DELETE, CREATE and GENERATE of the current key id, between statuses
    // 3800006 and 3800007; the cache stays empty.
    void generateKeyPair();
    // The card's raw RSA over a block as long as the modulus.
    // NotSupportedException 493 before anything is written for a block of
    // more than 510 bytes.
    ByteArray computeSignature(const ByteArray& block);

    unsigned char getCurrentKeyId() const noexcept { return currentKeyId_; }
    bool isPinVerified() const noexcept { return pinVerified_; }

private:
    void clearKeyCache() noexcept;
    // Modulus and exponent of the current key id; false on "no such key".
    bool queryCurrentKey();
    // The 15-byte field of a PIN, zeros after it (sensitive).
    static ByteArray pinField(const ByteArray& pin);

    HeapObjectPtr<AbstractCardReader> cardReader_;
    std::string cardName_;
    bool pinVerified_ = false;
    unsigned char currentKeyId_ = 0;
    std::optional<ByteArray> modulus_;
    std::optional<ByteArray> exponent_;
    DbSignTransportPinSource transportPinSource_;
};

} // namespace SecurityApi
