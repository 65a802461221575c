/*
 * Runs a DbSign card through pcscd with PIN entry at the host or on a driver's keypad, and
 * compares the command bytes that reached the simulated card with the expected ones. The fixture
 * shares options, host, card and factory; a test that needs other options must set them before
 * start(), which builds the card from them. onKeypad() comes after start(), as it asks the
 * factory's medium. Signatures are checked by a command-line tool against the public key held in
 * the simulated card, and each test also searches the rig's trace for PIN or PUK bytes.
 */
#include "KeypadRig.h"
#include "VpcdRig.h"

#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Media/Media.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/MediaCodes.h"
#include "DbSignCard/DbSignCard.h"
#include "DbSignCard/DbSignCardFactory.h"

#include "support/CardSignatureCli.h"
#include "support/DbSignCardImage.h"
#include "support/ExceptionMessage.h"
#include "support/ScriptedCallbacks.h"
#include "support/TraceSecrets.h"

#include "Common/Crypto/HashFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::DbSignImage;

ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Gives the PIN field as it stands in the commands: 15 bytes, or 30 digits, with the ASCII
// characters first and zeros behind. For 24680135 it begins 3234363830313335. The trace searches
// use its first 8 digits, which stand for the first four characters, here 32343638.
std::string fieldHex(const std::string& pin)
{
    return arrayOf(Image::pinField(pin)).toHexString();
}

// The driver's keypads type digits only.
Image::Options digitPin()
{
    Image::Options options;
    options.pin = "24680135";
    return options;
}

class DbSignCardPcsc : public ::testing::Test {
protected:
    // Builds, inserts and starts a card in that order, so changes to the options after this call
    // no longer reach the card. The host answers PIN requests at any time from here on. The log is
    // cleared last, so that a test sees only the commands sent after the start.
    void start(ZsTest::CardReaderRig& rig, DbSignTransportPinSource source = {})
    {
        made = Image::make(options);
        rig.insert(made.card);
        host.alwaysAnswerPin(options.pin);
        factory =
            makeHeapObject<DbSignCardFactory>(rig.reader(), host.container(), std::move(source));
        factory->getMedia()->start();
        made.card->clearLog();
    }
    void onKeypad(ZsTest::CardReaderRig& rig, bool display = false)
    {
        rig.reader()->setPinEntryMode(display ? AbstractCardReader::kPinOnKeypadWithDisplay
                                              : AbstractCardReader::kPinOnKeypad);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(factory->getMedia()->isPinEntryOnKeypad());
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const CardSim::Bytes& command : made.card->log()) {
            lines.push_back(arrayOf(command).toHexString());
        }
        return lines;
    }
    // Reads the key out of the applet at the time of the call, so after a key generation it
    // returns the new public key.
    RsaPublicKey cardKey(uint8_t id) const
    {
        return RsaPublicKey(arrayOf(CardSim::DbSignApplet::modulusOf(made.applet->key(id))),
                            arrayOf(CardSim::DbSignApplet::exponentOf(made.applet->key(id))));
    }

    Image::Options options = digitPin();
    ZsTest::ScriptedCallbacks host;
    Image::Card made;
    HeapObjectPtr<DbSignCardFactory> factory;
    const HeapObjectPtr<KeyIdentifier> key = KeyIdentifier::create(KeyType::UserSigning, {});
};

// Through pcscd the card starts, takes the PIN at the host and signs a
// 2048-bit PSS signature that comes behind 61 00.
TEST_F(DbSignCardPcsc, StartsTakesTheHostPinAndSigns)
{
    ZsTest::VpcdRig rig(false);
    start(rig);
    EXPECT_EQ(factory->getMedia()->getMediaId(), arrayOf(Image::mediumId(options)));
    factory->getMedia()->verify();
    const ByteArray hash = sha256(ByteArray(std::string("pcscd")));
    EXPECT_TRUE(
        ZsTest::signatureVerifiesByCli(cardKey(0), ZsTest::SignatureCheck::PssOverHash, hash,
                                       factory->getSigner()->signHashValueDefault(*key, hash)));
    const std::vector<std::string> sent = log();
    // The first command after the start must be the VERIFY with the PIN. Its length byte 0F is 15,
    // the size of the field.
    EXPECT_EQ(sent.front(), "002000030F" + fieldHex(options.pin));
    // A GET RESPONSE with length 00 asks for 256 bytes, exactly the size of a 2048-bit signature,
    // and nothing may follow it.
    EXPECT_EQ(sent.back(), "00C0000000");
    EXPECT_FALSE(ZsTest::traceShows(rig.traceLines(), fieldHex(options.pin).substr(0, 8)));
}

// The driver's keypads put the ASCII PIN into the zero-filled field; a
// reader without a display has the host tell the user first (getMedia 0).
TEST_F(DbSignCardPcsc, TheDriversKeypadsTakeThePin)
{
    // askedFirst marks the profile that is driven without a display.
    struct Case {
        const char* profile;
        bool askedFirst;
    };
    for (const Case c : {Case{"direct", false}, Case{"kobil", true}}) {
        SCOPED_TRACE(c.profile);
        ZsTest::KeypadRig rig(c.profile);
        start(rig);
        onKeypad(rig, !c.askedFirst);
        EXPECT_EQ(factory->getMedia()->isDisplayUsed(), !c.askedFirst);
        // Requests may already have been made by now, so only the growth of the list is compared.
        const size_t asked = host.mediaRequests().size();
        rig.scriptKeypad({options.pin, "", 0});
        factory->getMedia()->verifyMediaPassword(PinRequest::CurrentPin);
        EXPECT_TRUE(factory->getCard()->isPinVerified());
        EXPECT_EQ(host.mediaRequests().size() - asked, c.askedFirst ? 1u : 0u);
        if (c.askedFirst) {
            EXPECT_EQ(host.mediaRequests().back(), 0);
        }
        // Guards the back() in the next line, which needs at least one command.
        ASSERT_FALSE(made.card->log().empty());
        EXPECT_EQ(log().back(), "002000030F" + fieldHex(options.pin));

        // The same correct PIN is typed again, so the failure comes from the scripted status
        // alone, and the message has to show 6A80.
        made.card->scriptAnswer({0x00, 0x20, 0x00, 0x03}, {{}, 0x6A80});
        rig.scriptKeypad({options.pin, "", 0});
        EXPECT_EQ(ZsTest::exactMessageOf<PasswordInvalidException>(
                      [&] { factory->getMedia()->verifyMediaPassword(PinRequest::CurrentPin); }),
                  formatMessageWithStatusText(MessageId::VerificationPinFailed, 0x6A80));
        EXPECT_FALSE(ZsTest::traceShows(rig.traceLines(), fieldHex(options.pin).substr(0, 8)));
        rig.remove();
    }
}

TEST_F(DbSignCardPcsc, TheKeypadChangesThePin)
{
    ZsTest::KeypadRig rig("direct");
    start(rig);
    onKeypad(rig);
    // Both PINs are scripted together, as the change takes the old and the new one in a single
    // keypad operation.
    rig.scriptKeypad({options.pin, "13572468", 0});
    factory->getMedia()->changePin();
    // The length byte 1E is 30: two fields of 15 bytes, the old PIN first.
    EXPECT_EQ(log().back(), "002400031E" + fieldHex(options.pin) + fieldHex("13572468"));
    EXPECT_TRUE(factory->getCard()->isPinVerified());
    // Typing the new PIN proves that the card stored it; a successful change alone already counts
    // as verified.
    rig.scriptKeypad({"13572468", "", 0});
    factory->getMedia()->verifyMediaPassword(PinRequest::CurrentPin);
    EXPECT_FALSE(ZsTest::traceShows(rig.traceLines(), fieldHex("13572468").substr(0, 8)));
}

// The transport PIN goes into the command, the keypad adds the new one;
// then key pair 0 is replaced between statuses 3800006 and 3800007.
TEST_F(DbSignCardPcsc, TheKeypadReplacesTheTransportPinAndTheCardGetsANewKeyPair)
{
    ZsTest::KeypadRig rig("direct");
    // The transport state and its PIN have to be set before start(), which builds the card from
    // them.
    options.transport = true;
    options.pin = "5642";
    // The text behind the colon is 5A617472 in hexadecimal, the third pattern of the trace search
    // at the end.
    start(rig, *DbSignTransportPinSource::parse("0,1,2,3:Zatr"));
    onKeypad(rig);
    EXPECT_TRUE(factory->getMedia()->isPinInitial());
    // A copy of the key, kept to compare with after the change.
    const CardSim::DbSignApplet::Key before = made.applet->key(0);
    // Cleared a second time, so that the count below covers just the commands of the PIN change
    // and the key generation.
    made.card->clearLog();
    // The first entry stays empty because the old PIN is not typed here; only the new one comes
    // from the keypad.
    rig.scriptKeypad({"", "86427531", 0});
    factory->getMedia()->changeTransportPin();
    const std::vector<std::string> sent = log();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "002400031E" + fieldHex("5642") + fieldHex("86427531"));
    EXPECT_EQ(sent[1], "80390000");
    // Only the five header bytes are compared. The length 15 is hexadecimal for 21 data bytes,
    // whose content is left open.
    EXPECT_EQ(sent[2].substr(0, 10), "8038000015");
    EXPECT_EQ(sent[3], "00460000");
    std::vector<int32_t> generation;
    // Other statuses may have been reported as well, so the two of interest are filtered out and
    // their order and number are compared.
    std::copy_if(host.statuses().begin(), host.statuses().end(), std::back_inserter(generation),
                 [](int32_t s) {
                     return s == MediaStatus::KeyGenerationBegin ||
                            s == MediaStatus::KeyGenerationEnd;
                 });
    EXPECT_EQ(generation, (std::vector<int32_t>{MediaStatus::KeyGenerationBegin,
                                                MediaStatus::KeyGenerationEnd}));
    EXPECT_NE(made.applet->key(0), before);
    EXPECT_FALSE(factory->getMedia()->isPinInitial());
    // The signature is made after the generation and checked against the key now in the applet, so
    // signing with the old key would fail here.
    const ByteArray hash = sha256(ByteArray(std::string("new key")));
    EXPECT_TRUE(
        ZsTest::signatureVerifiesByCli(cardKey(0), ZsTest::SignatureCheck::PssOverHash, hash,
                                       factory->getSigner()->signHashValueDefault(*key, hash)));
    for (const std::string& secret : {fieldHex("5642").substr(0, 8),
                                      fieldHex("86427531").substr(0, 8), std::string("5A617472")}) {
        EXPECT_FALSE(ZsTest::traceShows(rig.traceLines(), secret)) << secret;
    }
}

TEST_F(DbSignCardPcsc, BlockingThePukTakesThreeWrongPuks)
{
    ZsTest::VpcdRig rig(false);
    start(rig);
    factory->getCard()->assurePukIsBlocked();
    // No tries left is the proof that the PUK is blocked; the commands below show how it came to
    // that.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 0);
    std::vector<std::string> puks;
    for (const std::string& line : log()) {
        // rfind() from position 0 tests whether the line starts with the header. The header is
        // five bytes, so cutting 10 digits leaves the 30 digits of the PUK field; other commands
        // are passed over.
        if (line.rfind("002000010F", 0) == 0) {
            puks.push_back(line.substr(10));
        }
    }
    // Each guess is 15 equal digits and fills the field without any zeros. The comparison also
    // fixes the order and that there is no fourth try.
    EXPECT_EQ(puks, (std::vector<std::string>{fieldHex(std::string(15, '1')),
                                              fieldHex(std::string(15, '2')),
                                              fieldHex(std::string(15, '3'))}));
    EXPECT_FALSE(ZsTest::traceShows(rig.traceLines(), fieldHex(std::string(15, '1')).substr(0, 8)));
}

} // namespace
