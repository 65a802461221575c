#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "CardCommon/CardBinaryFile.h"
#include "CardCommon/CardHybridEncrypter.h"
#include "CardCommon/CardMedia.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZsTest {

// The card that TestCardMedia works with, on the simulated card: the
// identity file under the MF, the standard application with a plain file of
// 300 counting bytes, a file guarded by the card PIN, a record file, the
// card PIN (plain, `kTestCardPin`) and a format-2 PIN (`kTestCardDigitPin`).
namespace TestCard {
inline constexpr uint16_t kIdentityFile = 0x2F02;
inline constexpr uint16_t kApplication = 0xA600;
inline constexpr uint16_t kPlainFile = 0xA601;
inline constexpr uint16_t kGuardedFile = 0xA602;
inline constexpr uint16_t kRecordFile = 0xA603;
inline constexpr uint8_t kPlainFileSfi = 1;
inline constexpr uint8_t kGuardedFileSfi = 2;
inline constexpr uint8_t kRecordFileSfi = 3;
inline constexpr uint8_t kCardPinReference = 0x81;
inline constexpr uint8_t kDigitPinReference = 0x82;
inline constexpr const char* kCardPin = "4711";
inline constexpr const char* kCardPuk = "99887766";
inline constexpr const char* kDigitPin = "246813";
inline constexpr const char* kGuardedContent = "guarded";
inline constexpr uint32_t kPlainFileLength = 300;
inline constexpr uint32_t kIdentityLength = 16;

// The application identifier of the standard application.
SecurityApi::ByteArray applicationId();
// A card of this layout whose identity file holds `identity` (cut or
// filled with blanks to 16 bytes); `seed` fixes its challenges.
std::shared_ptr<CardSim::SimulatedCard> make(const std::string& identity, uint32_t seed = 1);
// What the medium reads as the identity of such a card.
SecurityApi::ByteArray identityOf(const std::string& identity);
} // namespace TestCard

// A chip-card medium on the card above, over any reader: the smallest card
// type the medium base needs. The card PIN is asked through the callbacks,
// or typed on the reader's keypad when the reader is set to take it.
class TestCardMedia : public SecurityApi::CardMedia {
public:
    static constexpr int32_t kMediaType = 98;

    TestCardMedia(SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader,
                  const SecurityApi::CallBackContainer& callbacks);

    int32_t getMediaType() const override { return kMediaType; }
    bool isPinChangeSupported() const override { return false; }
    void changePin() override;
    int32_t getMaxPinLength() const override { return 8; }
    int32_t getMinPinLength() const override { return 4; }
    bool isPinNumeric() const override { return true; }
    bool isPinValid(const SecurityApi::ByteArray& pin) const override;
    std::string getFileName() const override;
    SecurityApi::ByteArray readMediaId() override;
    void verifyMediaPassword(int32_t request) override;

    void selectStdApplication() override;
    void selectMF() override;
    void checkCard() override;

    using CardMedia::isApplicationSelected;
    using CardMedia::isMfSelected;
};

// A transparent file of the test card's standard application (or of any
// card medium's), addressed by its short EF identifier; the application is
// selected first.
class TestCardApplicationFile : public SecurityApi::CardBinaryFile {
public:
    TestCardApplicationFile(SecurityApi::CardMedia* card, unsigned char shortId, std::string name);

    void selectParent() override;

private:
    SecurityApi::CardMedia* card_;
};

// The card hybrid encrypter of the test card; it encrypts nothing for a
// bank.
class TestCardHybridEncrypter : public SecurityApi::CardHybridEncrypter {
public:
    using CardHybridEncrypter::CardHybridEncrypter;

    SecurityApi::ByteArray encryptMessageKey(const SecurityApi::KeyIdentifier& key,
                                             const SecurityApi::ByteArray& messageKey) override;
};

} // namespace ZsTest
