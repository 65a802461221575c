/*
 * The life of the signing key is followed from search through generation to use in a signature.
 * The card has two key places, and the search prefers key 0; generation happens through the public
 * key store and needs a verified PIN. Expected command logs show when a key is read again, deleted
 * or created, and the host's status list shows that generation is announced and closed. The last
 * tests fix which requests are refused before anything is signed.
 */
#include "DbSignCardTestBase.h"

#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace ZsTest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The third byte selects the key and the fourth the part, 01 for the modulus and 02 for the
// exponent. The final byte is Le, where 00 stands for 256 bytes.
constexpr const char* kKey0Mod = "803A000100";
constexpr const char* kKey0Exp = "803A000203";
constexpr const char* kKey1Mod = "803A010100";
constexpr const char* kKey1Exp = "803A010203";
// The data part is 0x15 = 21 bytes of tag, length and value items. The first, 20 02 0800, holds
// 0x0800 = 2048, the bit length that the generation test reads back afterwards.
constexpr const char* kCreate = "80380000152002080021010F0605010302010307050103020103";

// The key-generation statuses among those the host got from `first` on.
std::vector<int32_t> generationStatuses(const ScriptedCallbacks& host, size_t first)
{
    std::vector<int32_t> statuses;
    // Starting at `first` lets a caller skip what the host received earlier, for example during
    // PIN verification.
    for (size_t i = first; i < host.statuses().size(); ++i) {
        const int32_t status = host.statuses()[i];
        if (status == SecurityApi::MediaStatus::KeyGenerationBegin ||
            status == SecurityApi::MediaStatus::KeyGenerationEnd) {
            statuses.push_back(status);
        }
    }
    return statuses;
}

bool logHasPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    // rfind with position 0 can match at the start of the line only, so the same digits inside a
    // command's data do not count.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST_F(DbSignCardTest, FindKeyTakesKey0At2048BitsAndKey1BesideAShorterOne)
{
    struct Case {
        unsigned key0;
        unsigned key1;
        unsigned char keyId;
        uint32_t bits;
        std::vector<std::string> sent;
    };
    // Key 1 is tried when key 0 exists but is shorter than 2048 bits. In the third row key 1 has
    // no modulus, so its exponent is not asked for and nothing is found, though the current id
    // stays at 1. In the last row key 0 is missing, which ends the search at once: the 2048-bit
    // key 1 is never looked at.
    const Case cases[] = {
        {2048, 1024, 0, 2048, {kKey0Mod, kKey0Exp}},
        {1024, 2048, 1, 2048, {kKey0Mod, kKey0Exp, kKey1Mod, kKey1Exp}},
        {1024, 0, 1, 0, {kKey0Mod, kKey0Exp, kKey1Mod}},
        {0, 2048, 0, 0, {kKey0Mod}},
    };
    for (const Case& c : cases) {
        DbSignImage::Options options;
        options.key0Bits = c.key0;
        options.key1Bits = c.key1;
        startOn(options);
        EXPECT_EQ(c.bits != 0, card().findKey());
        EXPECT_EQ(c.keyId, card().getCurrentKeyId()) << c.key0 << "/" << c.key1;
        EXPECT_EQ(c.sent, log()) << c.key0 << "/" << c.key1;
        // A found key is kept; a missing one is looked for again.
        made.card->clearLog();
        // With false no key is generated, so a missing one is returned as a key of 0 bits after a
        // new search.
        EXPECT_EQ(c.bits, card().getPublicKey(false).getModulusBitLength());
        EXPECT_EQ(c.bits != 0, log().empty()) << c.key0 << "/" << c.key1;
        rig.remove();
    }
}

TEST_F(DbSignCardTest, AModulusWithALeadingZeroCountsItsBitsWithoutIt)
{
    DbSignImage::Options options;
    // Key 1 is too short to serve as a substitute, so if the bits of key 0 were miscounted, the
    // search could not succeed by way of key 1.
    options.key1Bits = 1024;
    makeOn(options);
    made.applet->setModulusLeadingZero(true);
    factory->getMedia()->start();
    EXPECT_TRUE(card().findKey());
    EXPECT_EQ(0, card().getCurrentKeyId());
    EXPECT_EQ(256u, card().getPublicKey(false).getModulus().size());
}

TEST_F(DbSignCardTest, OnlyTheStoreGeneratesAKeyAndOnlyAfterThePin)
{
    DbSignImage::Options options;
    options.key0Bits = 0;
    startOn(options);
    SecurityApi::PublicKeyStore& store = *factory->getPublicKeyStore();
    // Before the PIN is verified, even the store just looks: it returns an empty key, and the log
    // shows a single modulus query.
    EXPECT_EQ(0u, store.getRsaPublicKey(*keyOfType(0)).getModulusBitLength());
    EXPECT_THAT(log(), ElementsAre(kKey0Mod));

    factory->getMedia()->verify();
    made.card->clearLog();
    // A signature does not make a key of its own.
    EXPECT_THROW(
        factory->getSigner()->signHashValueDefault(*keyOfType(0), SecurityApi::ByteArray(32, 0x11)),
        SecurityApi::PaddingException);
    // 8039 begins the delete command that opens a generation, so its absence shows that none was
    // started.
    EXPECT_FALSE(logHasPrefix(log(), "8039"));
    made.card->clearLog();

    const size_t statusesBefore = host.statuses().size();
    const SecurityApi::RsaPublicKey key = store.getRsaPublicKey(*keyOfType(0));
    EXPECT_EQ(2048u, key.getModulusBitLength());
    EXPECT_EQ(dbSignHex(CardSim::DbSignApplet::modulusOf(made.applet->key(0))),
              key.getModulus().toHexString());
    // The modulus query finds no key, then the old key object is deleted, a new one created and
    // the pair generated by 0046. The key is read back from the card at the end, which is where
    // the returned modulus comes from.
    EXPECT_THAT(log(), ElementsAre(kKey0Mod, "80390000", kCreate, "00460000", kKey0Mod, kKey0Exp));
    EXPECT_THAT(generationStatuses(host, statusesBefore),
                ElementsAre(SecurityApi::MediaStatus::KeyGenerationBegin,
                            SecurityApi::MediaStatus::KeyGenerationEnd));
}

TEST_F(DbSignCardTest, AFailedGenerationReportsTheEndAndLeavesNoKey)
{
    DbSignImage::Options options;
    options.key0Bits = 0;
    startVerified(options);
    // Generation itself (instruction 46) is refused, after the begin status has gone out. The end
    // status must still follow, or the host would be left waiting on an operation that is over.
    made.applet->refuse(0x46, 0x6A84);
    EXPECT_THROW(factory->getPublicKeyStore()->getRsaPublicKey(*keyOfType(0)),
                 SecurityApi::CardCommandException);
    EXPECT_THAT(generationStatuses(host, 0),
                ElementsAre(SecurityApi::MediaStatus::KeyGenerationBegin,
                            SecurityApi::MediaStatus::KeyGenerationEnd));
    EXPECT_EQ(0u, card().getPublicKey(false).getModulusBitLength());
}

TEST_F(DbSignCardTest, AKeyQueryTheCardRefusesOtherwiseDeletesNothing)
{
    startVerified();
    // A general error is not proof that the key is absent. Treating 6F00 like a missing key would
    // delete a working key and generate another in its place.
    made.applet->refuse(0x3A, 0x6F00);
    try {
        factory->getPublicKeyStore()->getRsaPublicKey(*keyOfType(0));
        FAIL() << "answered";
    } catch (const SecurityApi::CardCommandException& e) {
        EXPECT_EQ(0x6F00, e.getCardResponse().getStatusWord());
    }
    EXPECT_FALSE(logHasPrefix(log(), "8039"));
    EXPECT_TRUE(made.applet->key(0) != nullptr);
}

TEST_F(DbSignCardTest, A256ByteBlockGoesInTwoPiecesAndTheSignatureComesBehind61)
{
    startVerified();
    factory->getSigner()->signHashValueDefault(*keyOfType(0), SecurityApi::ByteArray(32, 0x5A));
    const std::vector<std::string> sent = log();
    // The seven are two key queries, the key selection, two input pieces, the signature command
    // and GET RESPONSE. The assertion must stop the test on another count, since the lines below
    // index into the list.
    ASSERT_EQ(7u, sent.size());
    EXPECT_EQ("002241B606840100800100", sent[2]);
    // The log is hex text with two characters per byte, so a 5-byte header and 255 data bytes make
    // 520 characters. The second piece has P2 FF, which is offset 255, and carries the remaining
    // byte of the 256.
    EXPECT_EQ(2 * (5 + 255u), sent[3].size());
    EXPECT_EQ("00D6FF00FF", sent[3].substr(0, 10));
    EXPECT_EQ(2 * (5 + 1u), sent[4].size());
    EXPECT_EQ("00D6FFFF01", sent[4].substr(0, 10));
    EXPECT_EQ("802A9E9A0400000100", sent[5]);
    EXPECT_EQ("00C0000000", sent[6]);
}

TEST_F(DbSignCardTest, ABlockOver510BytesIsRefusedBeforeAnyPieceIsWritten)
{
    startVerified();
    // The key is loaded first so that the refusal can come from the length alone, and the log is
    // cleared because the search itself sends commands.
    card().findKey();
    made.card->clearLog();
    try {
        // Two pieces of 255 bytes hold 510, so 511 is the first length that would need a third.
        card().computeSignature(SecurityApi::ByteArray(511, 0x01));
        FAIL() << "signed";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(SecurityApi::formatMessage(SecurityApi::MessageId::InvalidParameterSignature),
                  e.getMessage());
    }
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(DbSignCardTest, ASignatureWithoutAKeyIsAnInternalError)
{
    startVerified();
    // Verifying the PIN does not look for a key, and computeSignature() does not start a search
    // itself; it fails before sending anything.
    EXPECT_THROW(card().computeSignature(SecurityApi::ByteArray(256, 0x01)),
                 SecurityApi::SimpleException);
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(DbSignCardTest, TheSignerRefusesOtherKeysKindsAndHashes)
{
    startVerified();
    SecurityApi::Signer& signer = *factory->getSigner();
    const SecurityApi::ByteArray hash(20, 0x22);
    struct Case {
        const char* name;
        std::function<void()> call;
        SecurityApi::MessageId message;
    };
    // The last two arguments are the padding kind and the hash kind. Padding 1 and hash 2 are
    // refused as a pair with the same message as the unknown hash kind 3, while padding 4 is
    // reported as a function the medium lacks. The key-type rows go through three different entry
    // points, so each has to make the check.
    const Case cases[] = {
        {"key type 1", [&] { signer.signHashValue(*keyOfType(1), hash, 0, 1); },
         SecurityApi::MessageId::InvalidKeyTypePassed},
        {"short form, key type 6", [&] { signer.signDataDefault(*keyOfType(6), hash); },
         SecurityApi::MessageId::InvalidKeyTypePassed},
        {"hash data, key type 3", [&] { signer.hashData(*keyOfType(3), hash); },
         SecurityApi::MessageId::InvalidKeyTypePassed},
        {"PKCS #1 with RIPEMD-160", [&] { signer.signHashValue(*keyOfType(0), hash, 1, 2); },
         SecurityApi::MessageId::InvalidParameterSignature},
        {"hash kind 3", [&] { signer.signData(*keyOfType(0), hash, 0, 3); },
         SecurityApi::MessageId::InvalidParameterSignature},
        {"padding kind 4", [&] { signer.signHashValue(*keyOfType(0), hash, 4, 1); },
         SecurityApi::MessageId::FunctionNotSupportedMedium},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " signed";
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(SecurityApi::formatMessage(c.message), e.getMessage()) << c.name;
        }
    }
    // Whatever commands the refused calls may have sent, none of them produced a signature on the
    // card.
    EXPECT_EQ(0u, made.applet->signatureCount());
}

} // namespace
} // namespace ZsTest
