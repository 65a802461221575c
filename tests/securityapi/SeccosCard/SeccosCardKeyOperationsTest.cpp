/*
 * Drives the key operations of SeccosCard against a simulated card, checking results with OpenSSL
 * and command bytes with the card's log. The algorithm id functions are static and are tested
 * without a card; the other tests use a fixture whose medium is started before the test body runs.
 * PIN answers have to be queued on host before the operation that asks for them, and the log is
 * cleared before an operation whose commands are compared. Image::keys() gives OpenSSL
 * counterparts of the card's keys, so card signatures can be verified outside the card and
 * cryptograms made outside can be deciphered on it.
 */
#include "support/CardSignatureCheck.h"
#include "support/ExceptionMessage.h"

#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCard.h"

#include "SeccosCardTestBase.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Built during static initialisation, so the message texts have to be available before main runs.
const std::string kInvalidParameter = formatMessage(MessageId::InvalidParameterSignature);

// The identifier or prefix a static function gives, or "493" when it
// refuses with message 493.
std::string outcome(const std::function<ByteArray()>& call)
{
    try {
        return call().toHexString();
    } catch (const NotSupportedException& e) {
        // A NotSupportedException with another text returns that text, so the failed comparison
        // shows it; other exception types pass through and fail the test. An empty array gives an
        // empty string, which keeps "no prefix" apart from a refusal.
        return e.getMessage() == kInvalidParameter ? "493" : e.getMessage();
    }
}

CardSim::Bytes bytesOf(const ByteArray& array)
{
    return CardSim::Bytes(array.get(), array.get() + array.size());
}

// Byte i is first + 5 * i modulo 256: pattern(61, 4) starts 04, 09, 0E and ends with 30 hex,
// because 4 + 300 = 304 wraps to 48. As 5 is odd, no value repeats within 256 bytes, so lost or
// swapped bytes show in a comparison.
ByteArray pattern(uint32_t length, unsigned char first)
{
    ByteArray bytes;
    for (uint32_t i = 0; i < length; ++i) {
        bytes.append(static_cast<unsigned char>(first + i * 5));
    }
    return bytes;
}

} // namespace

// The first argument is 0 for PSS, 1 for PKCS#1 and 2 for ISO 9796; the hash argument is 0 for
// SHA-1, 1 for SHA-256 and 2 for RIPEMD. Of the three paddings PKCS#1 alone has a DigestInfo
// prefix, so the others give an empty array and no refusal. A prefix ends with the length of the
// hash to follow: 14 hex is 20 bytes, 20 hex is 32.
TEST(SeccosCardAlgorithms, IdentifiersAndPrefixesOfEveryCombination)
{
    const struct {
        const char* name;
        // Wrapped in a function so that a refusal is thrown inside outcome(), where it is caught,
        // and not while the table is built.
        std::function<ByteArray()> call;
        std::string expected;
    } cases[] = {
        {"aut PKCS#1 SHA-1", [] { return SeccosCard::getAuthenticationAlgorithmId(1, 0); }, "2313"},
        {"aut PKCS#1 RIPEMD", [] { return SeccosCard::getAuthenticationAlgorithmId(1, 2); },
         "2313"},
        {"aut PSS SHA-256", [] { return SeccosCard::getAuthenticationAlgorithmId(0, 1); },
         "235330"},
        {"aut PSS RIPEMD", [] { return SeccosCard::getAuthenticationAlgorithmId(0, 2); }, "493"},
        {"aut 9796", [] { return SeccosCard::getAuthenticationAlgorithmId(2, 2); }, "493"},
        {"sig PSS SHA-256", [] { return SeccosCard::getSignatureAlgorithmId(0, 1); }, "133330"},
        {"sig PSS SHA-1", [] { return SeccosCard::getSignatureAlgorithmId(0, 0); }, "493"},
        {"sig PKCS#1 SHA-256", [] { return SeccosCard::getSignatureAlgorithmId(1, 1); }, "132330"},
        {"sig PKCS#1 SHA-1", [] { return SeccosCard::getSignatureAlgorithmId(1, 0); }, "493"},
        {"sig 9796 RIPEMD", [] { return SeccosCard::getSignatureAlgorithmId(2, 2); }, "131320"},
        {"sig 9796 SHA-256", [] { return SeccosCard::getSignatureAlgorithmId(2, 1); }, "493"},
        {"hash SHA-1", [] { return SeccosCard::getHashAlgorithmId(0); }, "1410"},
        {"hash SHA-256", [] { return SeccosCard::getHashAlgorithmId(1); }, "1430"},
        {"hash RIPEMD", [] { return SeccosCard::getHashAlgorithmId(2); }, "1420"},
        {"hash 3", [] { return SeccosCard::getHashAlgorithmId(3); }, "493"},
        {"prefix SHA-1", [] { return SeccosCard::getDigestInfoPrefix(1, 0); },
         "3021300906052B0E03021A05000414"},
        {"prefix SHA-256", [] { return SeccosCard::getDigestInfoPrefix(1, 1); },
         "3031300D060960864801650304020105000420"},
        {"prefix PKCS#1 RIPEMD", [] { return SeccosCard::getDigestInfoPrefix(1, 2); }, "493"},
        {"prefix PSS", [] { return SeccosCard::getDigestInfoPrefix(0, 1); }, ""},
        {"prefix 9796", [] { return SeccosCard::getDigestInfoPrefix(2, 2); }, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.call), c.expected) << c.name;
    }
}

namespace {

class SeccosCardKeys : public SeccosCardTest {
protected:
    void SetUp() override { medium = startOn(); }
    // The card PIN is queued first and then one signature PIN for each expected digital signature;
    // answerPins(0) therefore leaves the card PIN alone in the queue.
    void answerPins(int signatures)
    {
        host.answerPin("card1234");
        for (int i = 0; i < signatures; ++i) {
            host.answerPin("246810");
        }
    }

    // As a member of the derived fixture it is destroyed before the members inherited from
    // SeccosCardTest.
    std::unique_ptr<SeccosCard> medium;
};

} // namespace

TEST_F(SeccosCardKeys, SignaturesOfEveryFormVerifyWithOpenssl)
{
    const Image::Keys keys = Image::keys();
    const ByteArray sha1Hash = pattern(20, 1);
    const ByteArray sha256Hash = pattern(32, 2);
    const ByteArray ripemdHash = pattern(20, 3);
    // computeAutSignature pads the bytes it is given and adds no DigestInfo for PKCS#1, so the
    // caller puts the prefix in front: 15 + 20 = 35 bytes here and 19 + 32 = 51 for SHA-256.
    // computeDigSignature takes the bare hash instead.
    ByteArray pkcs1Sha1 = SeccosCard::getDigestInfoPrefix(1, 0);
    pkcs1Sha1.append(sha1Hash);
    ByteArray pkcs1Sha256 = SeccosCard::getDigestInfoPrefix(1, 1);
    pkcs1Sha256.append(sha256Hash);
    const ByteArray message = pattern(61, 4);
    const struct {
        const char* name;
        std::function<ByteArray(SeccosCard&)> sign;
        const TestRsaKey* key;
        ByteArray signed_;
        SignatureCheck check;
        // The MSE SET command expected before the signature. Tag 84 carries three bytes with the
        // key number and version, tag 89 the algorithm id. The length byte follows the id: 2 + 3 +
        // 2 + 2 = 09 for a two-byte id such as 2313, 0A for a three-byte one.
        std::string mse;
    } cases[] = {
        {"aut default (35 bytes, 15 + 20)",
         [&](SeccosCard& m) { return m.computeAutSignature(0x02, 0xFF, pkcs1Sha1); }, keys.aut,
         pkcs1Sha1, SignatureCheck::Pkcs1Raw,
         "002241A409840300"
         "02FF"
         "89022313"},
        {"aut PKCS#1 SHA-256",
         [&](SeccosCard& m) { return m.computeAutSignature(0x02, 0xFF, pkcs1Sha256, 1, 1); },
         keys.aut, pkcs1Sha256, SignatureCheck::Pkcs1Raw,
         "002241A409840300"
         "02FF"
         "89022313"},
        {"aut PSS over the data",
         [&](SeccosCard& m) { return m.computeAutSignature(0x02, 0xFF, message, 0, 1); }, keys.aut,
         message, SignatureCheck::PssOverData,
         "002241A40A840300"
         "02FF"
         "8903235330"},
        {"ds default RIPEMD-160 9796-2",
         [&](SeccosCard& m) { return m.computeDigSignature(0x04, 0xFF, ripemdHash); }, keys.ds,
         ripemdHash, SignatureCheck::Iso9796Ripemd,
         "002241B60A840380"
         "04FF"
         "8903131320"},
        {"ds PSS over the bare hash",
         [&](SeccosCard& m) { return m.computeDigSignature(0x04, 0xFF, sha256Hash, 0, 1); },
         keys.ds, sha256Hash, SignatureCheck::PssOverHash,
         "002241B60A840380"
         "04FF"
         "8903133330"},
        {"ds PKCS#1 SHA-256",
         [&](SeccosCard& m) { return m.computeDigSignature(0x04, 0xFF, sha256Hash, 1, 1); },
         keys.ds, sha256Hash, SignatureCheck::Pkcs1Sha256,
         "002241B60A840380"
         "04FF"
         "8903132330"},
    };
    answerPins(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases expect the same MSE command, so without clearing the log the second
        // could pass on the command left by the first.
        card->clearLog();
        const ByteArray signature = c.sign(*medium);
        EXPECT_TRUE(signatureVerifies(c.key->openssl.get(), c.check, bytesOf(c.signed_),
                                      bytesOf(signature)));
        const std::vector<std::string> sent = log();
        // Searched for anywhere in the log because selection and PIN commands may surround it.
        EXPECT_NE(std::find(sent.begin(), sent.end(), c.mse), sent.end());
    }
}

TEST_F(SeccosCardKeys, UnsupportedCombinationsSendNothing)
{
    const ByteArray data = pattern(32, 1);
    // Starting the card may already have reported statuses, so the count is compared with this
    // value and not with zero.
    const size_t statusesBefore = host.statuses().size();
    const std::function<void()> calls[] = {
        [&] { medium->computeAutSignature(0x02, 0xFF, data, 0, 2); },
        [&] { medium->computeAutSignature(0x02, 0xFF, data, 2, 2); },
        [&] { medium->computeDigSignature(0x04, 0xFF, data, 0, 0); },
        [&] { medium->computeDigSignature(0x04, 0xFF, data, 1, 2); },
        [&] { medium->putHashValue(data, 5); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(messageOf<NotSupportedException>(call), kInvalidParameter);
    }
    // The refusal has to come before any selection, PIN prompt or MSE command. The log is not
    // cleared in this test, so this also relies on startOn leaving it empty.
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(host.statuses().size(), statusesBefore);
}

TEST_F(SeccosCardKeys, EachDigitalSignatureVerifiesTheSignaturePinAgain)
{
    answerPins(2);
    const ByteArray hash = pattern(20, 7);
    medium->computeDigSignature(0x04, 0xFF, hash);
    medium->computeDigSignature(0x04, 0xFF, hash);
    std::vector<int32_t> pinStatuses;
    // Other statuses are left out, so further progress reports do not disturb the comparison. Each
    // signature has to add its own pair, 3800008 then 3800009; a PIN verification reused from the
    // first signature would leave a single pair.
    for (const int32_t status : host.statuses()) {
        if (status == 3800008 || status == 3800009) {
            pinStatuses.push_back(status);
        }
    }
    EXPECT_EQ(pinStatuses, (std::vector<int32_t>{3800008, 3800009, 3800008, 3800009}));
    // EF_KEYD record 1 counts down by one for each signature.
    card->transmit(hex("00A4020C020013"));
    // P2 = 04 reads record 1 of the currently selected file, so the SELECT above has to come
    // first.
    const CardSim::Response record = card->transmit(hex("00B2010400"));
    ASSERT_GE(record.data.size(), 9u);
    const Image::Options options;
    // The counter is stored high byte first in bytes 7 and 8, hence the check for nine bytes
    // above. Default options give the starting value because SetUp starts the card with the
    // defaults too; two signatures take two off it.
    EXPECT_EQ(record.data[7] << 8 | record.data[8], options.dsCounterStored - 2);
}

TEST_F(SeccosCardKeys, WithDfSigCurrentAnAuthenticationSignatureIsTwoCommands)
{
    answerPins(0);
    const ByteArray data = pattern(35, 1);
    // The first signature verifies the card PIN and leaves DF_SIG selected. Its commands are then
    // dropped from the log, so the second signature shows just the MSE command and the INTERNAL
    // AUTHENTICATE.
    medium->computeAutSignature(0x02, 0xFF, data);
    card->clearLog();
    medium->computeAutSignature(0x02, 0xFF, data);
    EXPECT_EQ(log().size(), 2u);
    // Twelve hex digits cover the five header bytes and the first data byte; the length byte 23
    // hex is the 35 bytes of data.
    EXPECT_EQ(log().at(1).substr(0, 12), "0088008223" + data.toHexString().substr(0, 2));
}

namespace {

// Encrypts with PKCS#1 padding, which is random, so two calls give different cryptograms and tests
// compare the deciphered message. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
ByteArray opensslEncrypted(EVP_PKEY* key, const ByteArray& message)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    size_t length = 0;
    EXPECT_GT(EVP_PKEY_encrypt_init(context.get()), 0);
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING), 0);
    // With a null output this call reports the buffer size needed; the second call writes the
    // cryptogram and sets length to the bytes used.
    EXPECT_GT(EVP_PKEY_encrypt(context.get(), nullptr, &length, message.get(), message.size()), 0);
    CardSim::Bytes out(length);
    EXPECT_GT(EVP_PKEY_encrypt(context.get(), out.data(), &length, message.get(), message.size()),
              0);
    return ByteArray(out.data(), static_cast<uint32_t>(length));
}

} // namespace

// The keys and their security environments live in DF_SIG: whatever the
// card had selected before, each key operation reaches its key.
TEST_F(SeccosCardKeys, KeyOperationsSelectDfSigWhereverTheCardStands)
{
    const Image::Keys keys = Image::keys();
    const ByteArray messageKey = pattern(16, 9);
    const ByteArray data = pattern(35, 1);
    const ByteArray hash = pattern(20, 7);
    const struct {
        const char* name;
        // Moves the card's selection away from DF_SIG before the operation runs, so an operation
        // that trusted the previous selection would miss its key.
        void (SeccosCard::*before)();
        std::function<void()> operation;
    } cases[] = {
        {"authentication after the MF", &SeccosCard::selectMF,
         [&] {
             EXPECT_TRUE(signatureVerifies(keys.aut->openssl.get(), SignatureCheck::Pkcs1Raw,
                                           bytesOf(data),
                                           bytesOf(medium->computeAutSignature(0x02, 0xFF, data))));
         }},
        {"authentication after the standard application", &SeccosCard::selectStdApplication,
         [&] { medium->computeAutSignature(0x02, 0xFF, data); }},
        {"deciphering after the MF", &SeccosCard::selectMF,
         [&] {
             EXPECT_EQ(
                 medium->decypher(0x03, 0xFF, opensslEncrypted(keys.ke->openssl.get(), messageKey)),
                 messageKey);
         }},
        {"deciphering after the TAN application", &SeccosCard::selectDF_TAN,
         [&] {
             EXPECT_EQ(
                 medium->decypher(0x03, 0xFF, opensslEncrypted(keys.ke->openssl.get(), messageKey)),
                 messageKey);
         }},
        {"digital signature after the MF", &SeccosCard::selectMF,
         [&] {
             EXPECT_TRUE(signatureVerifies(keys.ds->openssl.get(), SignatureCheck::Iso9796Ripemd,
                                           bytesOf(hash),
                                           bytesOf(medium->computeDigSignature(0x04, 0xFF, hash))));
         }},
    };
    answerPins(1);
    // Verifying here uses up the queued card PIN, so the one answer left is the signature PIN for
    // the last case.
    medium->verify();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ((*medium).*c.before)();
        c.operation();
    }
}

TEST_F(SeccosCardKeys, CardRefusalsCarryTheOperationsText)
{
    // PSO DECIPHER asks for the card PIN first.
    answerPins(0);
    // Each row fails at a different step: key 07 is refused when the MSE command selects it, 19
    // bytes are no SHA-256 hash, and key 04 takes 128-byte cryptograms, so there the length is
    // right and the padding is what fails.
    const struct {
        const char* name;
        std::function<void()> call;
        MessageId message;
    } cases[] = {
        {"unknown authentication key",
         [&] { medium->computeAutSignature(0x07, 0xFF, pattern(35, 1)); },
         MessageId::SelectingMseSignatureFailed},
        {"unknown deciphering key", [&] { medium->decypher(0x07, 0xFF, pattern(128, 1)); },
         MessageId::SelectingMseDecryptionFailed},
        {"hash of the wrong length", [&] { medium->putHashValue(pattern(19, 1), 1); },
         MessageId::ErrorSettingHashValue},
        {"bad padding", [&] { medium->decypher(0x04, 0xFF, pattern(128, 1)); },
         MessageId::DecryptionNotPossible},
    };
    for (const auto& c : cases) {
        const std::string text = messageOf<CardCommandException>(c.call);
        // The exception's text goes on after the operation's message, so just the start is
        // compared. The added space makes sure that the message ends there and that something
        // follows it.
        const std::string expected = formatMessage(c.message) + " ";
        EXPECT_EQ(text.substr(0, expected.size()), expected) << c.name << ": " << text;
    }
}

TEST_F(SeccosCardKeys, DeciphersInTheShortAndTheExtendedForm)
{
    // PSO DECIPHER needs the card PIN.
    answerPins(0);
    medium->verify();
    const Image::Keys keys = Image::keys();
    const ByteArray messageKey = pattern(16, 9);
    const struct {
        const char* name;
        unsigned char key;
        const TestRsaKey* made;
        // The data field is one indicator byte 81 plus the cryptogram, and a short command carries
        // at most 255 bytes. So 128 + 1 gives length 81 hex and 192 + 1 gives C1, while 256 + 1 =
        // 257 needs the extended form 00 01 01.
        std::string command;
    } cases[] = {
        {"128 bytes", 0x04, keys.ds,
         "002A808681"
         "81"},
        {"192 bytes", 0x03, keys.ke,
         "002A8086C1"
         "81"},
        {"256 bytes", 0x02, keys.aut,
         "002A8086000101"
         "81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card->clearLog();
        EXPECT_EQ(
            medium->decypher(c.key, 0xFF, opensslEncrypted(c.made->openssl.get(), messageKey)),
            messageKey);
        const std::vector<std::string> sent = log();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().substr(0, c.command.size()), c.command);
        // The MSE command comes directly before the deciphering. With one logged command the index
        // would wrap round, and at() then throws instead of reading outside the vector.
        EXPECT_EQ(sent.at(sent.size() - 2), "002241B809840380" + hexOf({c.key, 0xFF}) + "89021130");
    }
    // 255 bytes take the extended form too (the card refuses the length).
    card->clearLog();
    (void)messageOf<CardCommandException>([&] { medium->decypher(0x02, 0xFF, pattern(255, 1)); });
    // 255 + 1 = 256 is the smallest data field that no longer fits the short form, so the length
    // reads 00 01 00. The command is logged even though the card refuses it.
    EXPECT_EQ(log().back().substr(0, 16), "002A808600010081");
}

TEST_F(SeccosCardKeys, EncyphersForThePublicKeyWithoutTheCard)
{
    // PSO DECIPHER asks for the card PIN first.
    answerPins(0);
    // The reference binds to the key that the pointer leads to, not to the temporary Keys object,
    // which is gone after this line.
    const TestRsaKey& ke = *Image::keys().ke;
    const ByteArray messageKey = pattern(16, 3);
    const ByteArray cryptogram = medium->encypher(ke.publicKey, messageKey);
    EXPECT_EQ(cryptogram.size(), ke.publicKey.getModulus().size());
    // Has to stand before the deciphering below, which does send commands.
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(medium->decypher(0x03, 0xFF, cryptogram), messageKey);
}
