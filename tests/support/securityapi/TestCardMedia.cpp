/*
 * Sets up the files and PINs of a simulated chip card and drives such a card through a card
 * medium. make() and the medium use the same constants, so the layout and the commands change
 * together. The medium tracks the selected directory in two flags of its base class: each select
 * method returns early if its own flag is set, clears the other one before it sends, and sets its
 * own only after an OK status. The file classes reach these methods through selectParent().
 * Operations this card does not offer raise NotSupportedException.
 */
#include "support/TestCardMedia.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardBinaryFile.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"

#include <string_view>
#include <utility>

using namespace SecurityApi;

namespace ZsTest {

namespace {

constexpr ErrorSource kSource{"TestCardMedia"};
constexpr int32_t kPinFormatAscii = 2;

CardSim::Bytes bytesOf(std::string_view text)
{
    return CardSim::Bytes(text.begin(), text.end());
}

std::string paddedIdentity(const std::string& identity)
{
    // substr() cuts a long identity and resize() fills a short one, so the result has 16 bytes in
    // every case: "CARD-A" becomes six characters and ten blanks.
    std::string padded = identity.substr(0, TestCard::kIdentityLength);
    padded.resize(TestCard::kIdentityLength, ' ');
    return padded;
}

// The identity file under the MF.
class IdentityFile : public CardBinaryFile {
public:
    explicit IdentityFile(TestCardMedia* card)
        : CardBinaryFile(card, ByteArray::fromHex("2F02"), "EF_ID"), card_(card)
    {
    }

    void selectParent() override { card_->selectMF(); }

private:
    // Kept under its own type so that selectParent() can call selectMF(). The pointer is not
    // owned, so the card must outlive the file object.
    TestCardMedia* card_;
};

} // namespace

namespace TestCard {

ByteArray applicationId()
{
    return ByteArray::fromHex("D27600000101");
}

std::shared_ptr<CardSim::SimulatedCard> make(const std::string& identity, uint32_t seed)
{
    auto card = std::make_shared<CardSim::SimulatedCard>(identity, seed);
    card->addTransparentFile(CardSim::SimulatedCard::kMasterFile, kIdentityFile, 2,
                             bytesOf(paddedIdentity(identity)));
    const ByteArray aid = applicationId();
    card->addDedicatedFile(CardSim::SimulatedCard::kMasterFile, kApplication,
                           CardSim::Bytes(aid.get(), aid.get() + aid.size()));
    // Each byte holds its offset modulo 256: byte 255 is 0xFF, byte 256 is 0x00 again and byte 299
    // is 0x2B. Data read from a wrong offset therefore differs, unless it is off by exactly 256.
    CardSim::Bytes counting(kPlainFileLength);
    for (size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<uint8_t>(i);
    }
    card->addTransparentFile(kApplication, kPlainFile, kPlainFileSfi, counting);
    // The last argument ties the file to the card PIN, which is added below under the same
    // reference.
    card->addTransparentFile(kApplication, kGuardedFile, kGuardedFileSfi, bytesOf(kGuardedContent),
                             kCardPinReference);
    card->addRecordFile(kApplication, kRecordFile, kRecordFileSfi,
                        {bytesOf("first"), bytesOf("second"), bytesOf("third")});
    card->addPin(kCardPinReference, {bytesOf(kCardPin), false, 3, 3, bytesOf(kCardPuk)});
    card->addPin(kDigitPinReference, {bytesOf(kDigitPin), true, 3, 3, bytesOf(kCardPuk)});
    return card;
}

ByteArray identityOf(const std::string& identity)
{
    // Shares the padding with make(), so the expected value follows the file's content.
    return ByteArray(paddedIdentity(identity));
}

} // namespace TestCard

TestCardMedia::TestCardMedia(HeapObjectPtr<AbstractCardReader> reader,
                             const CallBackContainer& callbacks)
    : CardMedia(std::move(reader), callbacks, "card PIN", "signature PIN", "TAN PIN", "card PUK",
                "signature PUK")
{
}

void TestCardMedia::changePin()
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNotSupported);
}

bool TestCardMedia::isPinValid(const ByteArray& pin) const
{
    // Both bounds are inclusive and repeat getMinPinLength() and getMaxPinLength(); change them
    // together.
    return pin.size() >= 4 && pin.size() <= 8;
}

std::string TestCardMedia::getFileName() const
{
    raise<NotSupportedException>(kSource, MessageId::GetFileNameNotSupportedChipcards);
}

ByteArray TestCardMedia::readMediaId()
{
    IdentityFile file(this);
    // Reads the padded length, so the blanks of a short identity are part of the result, just as
    // in identityOf().
    return file.read(0, TestCard::kIdentityLength);
}

void TestCardMedia::verifyMediaPassword(int32_t request)
{
    // The template carries no PIN, because on the keypad path the reader puts in the digits typed
    // there. The other path builds its own command with the PIN from getPin().
    const ByteArray commandTemplate =
        CardBaseFunctions::verifyApdu(TestCard::kCardPinReference, ByteArray());
    CardResponse response;
    if (isPinEntryOnKeypad()) {
        response =
            verifyPinOnReader(commandTemplate, 4, 8, 0, kPinFormatAscii, getCardPinPrompt(), 0);
    } else {
        response =
            sendCommand(CardBaseFunctions::verifyApdu(TestCard::kCardPinReference, getPin(request)),
                        "TestCardMedia::verifyMediaPassword");
    }
    // Both paths end here: a status other than OK becomes an exception that carries the whole
    // response.
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::VerificationError, response.getStatusWord()),
            response, __LINE__, kSource.text());
    }
}

void TestCardMedia::selectStdApplication()
{
    if (isApplicationSelected()) {
        return;
    }
    // Cleared before sending, so that neither directory counts as selected if the command throws
    // or is refused. A later selectMF() then sends its command again.
    setMfSelected(false);
    const CardResponse response =
        sendCommand(CardBaseFunctions::selectApplicationApdu(TestCard::applicationId()),
                    "TestCardMedia::selectStdApplication");
    // A refusal raises nothing here; the flag just stays false, and checkCard() turns that into an
    // exception.
    if (response.getStatusWord() == StatusWords::kOk) {
        setApplicationSelected(true);
    }
}

void TestCardMedia::selectMF()
{
    if (isMfSelected()) {
        return;
    }
    // Same order as in selectStdApplication(): the old selection is given up before the card is
    // asked.
    setApplicationSelected(false);
    const CardResponse response =
        sendCommand(CardBaseFunctions::selectMfApdu(), "TestCardMedia::selectMF");
    if (response.getStatusWord() == StatusWords::kOk) {
        setMfSelected(true);
    }
}

void TestCardMedia::checkCard()
{
    // Without this, a flag still set from earlier would let selectStdApplication() return without
    // asking the card.
    clearSelection();
    selectStdApplication();
    if (!isApplicationSelected()) {
        throw SelectCardApplicationException(formatMessage(MessageId::SelectingMfFailed), 0x6A82,
                                             __LINE__, kSource.text());
    }
}

TestCardApplicationFile::TestCardApplicationFile(CardMedia* card, unsigned char shortId,
                                                 std::string name)
    : CardBinaryFile(card, shortId, std::move(name)), card_(card)
{
}

void TestCardApplicationFile::selectParent()
{
    card_->selectStdApplication();
}

ByteArray TestCardHybridEncrypter::encryptMessageKey(const KeyIdentifier& /*key*/,
                                                     const ByteArray& /*messageKey*/)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNotSupported);
}

} // namespace ZsTest
