#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Messages/MessageId.h"
#include "SeccosCard/SecoderBaseApplication.h"
#include "SeccosCard/SecoderDisplayData.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

class SeccosCard;

// A Secoder with the SECCOS card in it. Every Secoder command goes through
// the card medium, so that a lost card, the reader's time-outs and the
// user's cancel end it as they end any card command. It selects one of the
// Secoder's applications, has the user confirm up to two display lines
// (optionally bound to data the Secoder uses later), and signs through the
// Secoder: the system prepares the card, the Secoder finishes the hash over
// what it showed and hands the final command to the card.
class SecoderApplication : public SecoderBaseApplication {
public:
    enum Application : int32_t { Default = 0, Aut = 1, Sig = 2, Tan = 3 };
    // Signature schemes.
    enum Scheme : int32_t { Pss = 0, Pkcs1 = 1, Iso9796 = 2 };

    // What the last signature through the Secoder used.
    struct LastSignature {
        bool made = false;
        int32_t hashAlgorithm = HashAlgorithmRipemd160;
        int32_t digestLength = 0;
    };

    // With an empty owner; `card` may be null for a reader test.
    static HeapObjectPtr<SecoderApplication> create(HeapObjectPtr<AbstractCardReader> reader,
                                                    SeccosCard* card,
                                                    const CallBackContainer& callbacks);
    // `cardOwner` keeps the card alive as long as the application lives.
    SecoderApplication(HeapObjectPtr<AbstractCardReader> reader,
                       HeapObjectPtr<HeapObject> cardOwner, SeccosCard* card,
                       const CallBackContainer& callbacks);
    ~SecoderApplication() override;

    // Whether the reader offers the TAN application, or aut and sig.
    static bool isSecoderReader(HeapObjectPtr<AbstractCardReader> reader,
                                const CallBackContainer& callbacks);

    // Through the card: a lost card is asked for again (request 10) and the
    // command repeated within the card's retry bound. 6F 0A and 6F 0B give
    // CardCommandException 59, 6F 0D ActionNotAllowedException 366; any
    // other answer 6E xx or 6F xx puts the selection back to "def".
    CardResponse sendSecoderCommand(const ByteArray& command, const std::string& caller) override;

    void selectDefaultApplication();
    // SecoderCommandException 451 on a Secoder without aut and sig.
    void selectAutApplication();
    void selectSigApplication();
    void selectTanApplication();
    int32_t getSelectedApplication() const noexcept { return selectedApplication_; }

    // Shows the texts right-aligned. Id mode bit 1 includes the reader id,
    // bit 0 the card id. Needs aut, sig or tan selected.
    void dataConfirmation(const std::string& displayText1, const std::string& displayText2,
                          int32_t idMode, const ByteArray& boundData);
    void dataConfirmation(const SecoderDisplayData& displayData1,
                          const SecoderDisplayData& displayData2, int32_t idMode,
                          const ByteArray& boundData);

    // With the key of the selected aut or sig application; the hasher holds
    // the data so far (null: the card's default hash) and is consumed.
    ByteArray computeSignature(int32_t scheme, HeapObjectPtr<Hasher> hasher);
    ByteArray computeSignatureWithAutKey(int32_t scheme, HeapObjectPtr<Hasher> hasher);
    ByteArray computeSignatureWithSigKey(int32_t scheme, HeapObjectPtr<Hasher> hasher);
    // The EMV MAC of the visual acknowledgement with the card's hash.
    ByteArray computeVisualAckEmvMacForCard();
    // The card's answer to GENERATE AC; needs tan selected.
    ByteArray computeVisualAckEmvMac(int32_t hashAlgorithm);
    // Over what the Secoder showed, with the hash of the last signature.
    ByteArray computeVisualAckSignature(int32_t scheme, bool withReaderId);
    // The automatic TAN PIN while the user's TAN PIN has tries left, else
    // the user's.
    void presentTanPin();
    // A card of media type 3 or 8.
    bool isPreSeccos6Card() const;

    const LastSignature& getLastSignature() const noexcept { return lastSignature_; }

private:
    void selectApplication(const std::string& name, unsigned char mode, const char* caller);
    void requireInitialised();
    SeccosCard& card() const;
    // A Secoder command 20 INS 00 00 00 00 L with the data, and Le 00 00
    // when `le`; ParameterException `tooLong` for data of 256 bytes or more.
    static ByteArray secoderCommand(unsigned char ins, const ByteArray& data, bool le,
                                    MessageId tooLong);
    // The MSE for the hash and the chained hash start, the hasher first
    // completed to a block boundary.
    void startChainedHash(Hasher& hasher, const std::string& operation);
    // 20 74 with the card command and the hash position (none when empty);
    // 91 00 puts the selection back to "def", any other answer than 90 00
    // gives 452.
    ByteArray transmit(const ByteArray& cardCommand, const ByteArray& hashPosition,
                       const std::string& operation);
    HeapObjectPtr<Hasher> hasherOr(HeapObjectPtr<Hasher> hasher, int32_t seccos5, int32_t other);

    HeapObjectPtr<HeapObject> cardOwner_;
    SeccosCard* card_;
    int32_t selectedApplication_ = Default;
    LastSignature lastSignature_;
};

} // namespace SecurityApi
