/*
 * Checks PIN entry, MACs, message keys and bank records of a DesTyp1 card through pcscd. The
 * results are compared with independent sources: HBCI4Java working on the same card, the openssl
 * program, and the MAC routine of the simulated applet. The fixture's start() builds the card from
 * the options and leaves a started factory that the test works with. When HBCI4Java takes its
 * turn, the reader has to be released first, and the same factory is used again afterwards.
 */
#include "KeypadRig.h"
#include "VpcdRig.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/Media.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "DesTyp1Card/DesTyp1CardFactory.h"

#include "desapplet/DesTyp1Applet.h"
#include "pcscd/PcscDaemon.h"
#include "support/DesTyp1CardImage.h"
#include "support/DesTyp1Scenarios.h"
#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"
#include "support/OpensslCli.h"
#include "support/TraceSecrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::DesTyp1Image;

CardSim::Bytes bytesOf(const ByteArray& bytes)
{
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Two-key Triple-DES-ECB by the openssl program.
ByteArray opensslDesEde(const ByteArray& key, const ByteArray& data)
{
    // The cipher name without a mode means ECB. Padding is off, so the data must be a multiple of
    // 8 bytes and the result has the same length.
    return ByteArray(ZsTest::opensslOutput({"enc", "-des-ede", "-K", key.toHexString(), "-nopad"},
                                           data.toStdString()));
}

// ISO/IEC 9797-1 algorithm 3 over the zero-padded data, by the openssl
// program (single DES from its legacy provider).
ByteArray opensslRetailMac(const ByteArray& key, const ByteArray& data)
{
    // Takes the arguments by value, as it appends the provider options to its own copy.
    const auto des = [](std::vector<std::string> arguments, const std::string& input) {
        // The default provider has to be named as well: once one provider is given explicitly,
        // openssl no longer loads the default one by itself.
        for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
            arguments.emplace_back(a);
        }
        return ZsTest::opensslOutput(arguments, input);
    };
    ByteArray padded(data);
    // Rounds up to whole blocks of 8: a hash of 20 bytes becomes 24, while data that already fits
    // gets no extra block.
    padded.padRight((data.size() + 7) / 8 * 8, 0);
    const std::string k1 = key.subArray(0, 8).toHexString();
    const std::string k2 = key.subArray(8, 8).toHexString();
    // The whole message is chained under the first half of the key with a zero start value; only
    // the last block of the result is used further.
    const std::string chained =
        des({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded.toStdString());
    // The inner call runs first: the last block is decrypted with the second key half and then
    // encrypted again with the first, which gives the 8-byte MAC.
    return ByteArray(des({"enc", "-des-ecb", "-K", k1}, des({"enc", "-d", "-des-ecb", "-K", k2},
                                                            chained.substr(chained.size() - 8))));
}

class DesTyp1CardPcsc : public ::testing::Test {
protected:
    // The options are read here, so a test has to change them before this call. The host keeps
    // answering the PIN, so later operations may ask for it again.
    void start(ZsTest::CardReaderRig& rig)
    {
        made = Image::make(options);
        rig.insert(made.card);
        host.alwaysAnswerPin(options.pin);
        factory = makeHeapObject<DesTyp1CardFactory>(rig.reader(), host.container());
        factory->getMedia()->start();
    }

    Image::Options options;
    ZsTest::ScriptedCallbacks host;
    Image::Card made;
    HeapObjectPtr<DesTyp1CardFactory> factory;
    const HeapObjectPtr<KeyIdentifier> key = KeyIdentifier::create(KeyType::UserSigning, {});
};

// HBCI4Java's DDVCardService1 and we read and write the same card through
// pcscd: the id, bank records both ways, the counter, the MAC and the
// message keys agree with each other and with the openssl program.
TEST_F(DesTyp1CardPcsc, Hbci4JavaReadsWhatWeWroteAndWeReadWhatItWrote)
{
    ZsTest::VpcdRig rig(true);
    start(rig);
    BankManager& banks = *factory->getBankManager();
    BankingAccount ours;
    ours.setBankName("Volksbank Test");
    ours.setBankCode("10020030");
    ours.setCountryCode("280");
    ours.setCommunicationService(2);
    ours.setCommunicationAddress("hbci.vb.de");
    ours.setUserId("KUNDE7");
    banks.addBank(ours);
    const ByteArray hash = ripemd160(ByteArray(std::string("Auftrag an die Bank")));
    // This signature raises the card's counter by one, which the checks of counter + 1 below rely
    // on.
    const ByteArray ourMac = factory->getSigner()->signHashValueDefault(*key, hash);
    const ByteArray plain = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const ByteArray ourEncrypted = factory->getHybridEncrypter()->encryptMessageKey(*key, plain);

    // The peer takes the card for itself meanwhile: we let it go.
    rig.reader()->ctExit();
    const std::string reader = PcscFixture::PcscDaemon::readerName(0);
    // The commands name entries from 0, so bank:0 is our first record and writebank:2 fills the
    // one we later read as number 3. The counter is queried before the peer signs.
    const HbciPeer::DdvRun peer = HbciPeer::ddvCard1(
        reader, options.pin,
        {"cid", "bank:0", "sigid", "sign:" + hash.toHexString(), "decrypt:3:" + plain.toHexString(),
         "enckeys:3", "writebank:2:Sparkasse Peer:50010060:2:hbci.spk.de:01:280:PEER9"});
    // Stops here if the peer failed, as its output is taken apart below.
    ASSERT_EQ(peer.run.exitCode, 0) << peer.run.output;
    EXPECT_EQ(peer.values.at("cid"), arrayOf(Image::mediumId()).toHexString());
    // The empty field between the address and the country is the address suffix, which was not set
    // above.
    EXPECT_EQ(peer.values.at("bank 0"), "Volksbank Test|10020030|2|hbci.vb.de||280|KUNDE7");
    EXPECT_EQ(peer.values.at("sigid"), std::to_string(options.counter + 1));
    const ByteArray signingKey = arrayOf(options.signingKey);
    const ByteArray cipherKey = arrayOf(options.cipherKey);
    // The peer's MAC, ours and that of openssl all have to match for the same hash and key.
    EXPECT_EQ(peer.values.at("sign"), ourMac.toHexString());
    EXPECT_EQ(ourMac, opensslRetailMac(signingKey, hash));
    // The peer decrypted the same plain bytes that we encrypted, and both results must be equal:
    // for this card both directions apply the same forward Triple-DES.
    EXPECT_EQ(peer.values.at("decrypt"), ourEncrypted.toHexString());
    EXPECT_EQ(ourEncrypted, opensslDesEde(cipherKey, plain));
    // The peer chose this message key itself, so its report supplies both the input and the result
    // to compare.
    const ByteArray peerPlain = ByteArray::fromHex(peer.values.at("plain"));
    const ByteArray peerEncrypted = ByteArray::fromHex(peer.values.at("encrypted"));
    EXPECT_EQ(peerEncrypted, opensslDesEde(cipherKey, peerPlain));

    // Back on our side: the card again, its bank entry and our operations.
    EXPECT_EQ(factory->getHybridEncrypter()->encryptMessageKey(*key, peerPlain), peerEncrypted);
    // Decrypting the plain key gives the encrypted one, just as on the peer's side.
    EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*key, peerPlain),
              peerEncrypted);
    const BankingAccount theirs = banks.getBankingAccount(3);
    EXPECT_EQ(theirs.getBankName(), "Sparkasse Peer");
    EXPECT_EQ(theirs.getBankCode(), "50010060");
    EXPECT_EQ(theirs.getCommunicationService(), 2);
    EXPECT_EQ(theirs.getCommunicationAddress(), "hbci.spk.de");
    EXPECT_EQ(theirs.getCommunicationAddressAddOn(), "01");
    EXPECT_EQ(theirs.getUserId(), "PEER9");
    // Still only one above the start value: the peer's own MAC must not have moved the counter.
    EXPECT_EQ(factory->getSignatureCountManager()->getSignatureCounter(*key), options.counter + 1);
}

TEST(DesTyp1CardPcscTrace, VpcdHidesPinAndMessageKeys)
{
    // Only the rig is chosen here; the check itself is a shared scenario that takes the rig as its
    // argument.
    ZsTest::VpcdRig rig(false);
    ZsTest::expectDesTyp1TracesHideSecrets(rig);
}

// The driver's keypad builds the format-2 block; a reader that cannot tell
// the PIN's length makes the card answer 6A 80.
TEST_F(DesTyp1CardPcsc, TheDriversKeypadTakesThePin)
{
    ZsTest::KeypadRig rig("direct");
    start(rig);
    rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    ASSERT_TRUE(factory->getMedia()->isPinEntryOnKeypad());
    rig.scriptKeypad({options.pin, "", 0});
    // Clears away the commands of the start, so that exactly one command, the VERIFY, may be
    // logged.
    made.card->clearLog();
    factory->getMedia()->verifyMediaPassword(0);
    ASSERT_EQ(made.card->log().size(), 1u);
    // The 8-byte block starts with 2 for the format and 5 for the PIN length, followed by the
    // digits 24680 and nine F digits as filling.
    EXPECT_EQ(arrayOf(made.card->log()[0]).toHexString(), "00200081082524680FFFFFFFFF");
    // The PIN typed next is correct; the scripted 6A80 alone has to bring up the exception about
    // the length.
    made.card->scriptAnswer({0x00, 0x20, 0x00, 0x81}, {{}, 0x6A80});
    rig.scriptKeypad({options.pin, "", 0});
    EXPECT_EQ(ZsTest::exactMessageOf<PasswordLengthException>(
                  [&] { factory->getMedia()->verifyMediaPassword(0); }),
              formatMessageWithStatusText(MessageId::PinLengthMayInvalidClass3Readers, 0x6A80));
    // A signature then asks the keypad again (69 82 behind the MAC command).
    made.card->forgetVerification(Image::kPinReference);
    // Scripted before the signature is asked for, because the keypad entry takes place inside that
    // call.
    rig.scriptKeypad({options.pin, "", 0});
    const ByteArray hash = ripemd160(ByteArray(std::string("keypad")));
    // The applet's routine computes the expected MAC from the signing key in the options, so no
    // second card operation is needed.
    EXPECT_EQ(bytesOf(factory->getSigner()->signHashValueDefault(*key, hash)),
              CardSim::DesTyp1Applet::retailMac(options.signingKey, bytesOf(hash)));
    // Fetched last, to cover all three entries; the pattern is the PIN block without its command
    // header.
    const std::vector<std::string> lines = rig.traceLines();
    EXPECT_FALSE(ZsTest::traceShows(lines, "2524680FFFFFFFFF"));
}

} // namespace
