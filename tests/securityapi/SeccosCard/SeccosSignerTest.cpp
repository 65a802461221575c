/*
 * These tests sign through the signer on simulated cards of generations 5, 6 and 7, then check
 * both the signature, with OpenSSL, and the commands the card received. A test starts a card,
 * queues the PIN answers, clears the log, signs and reads the log back. The key type, the card's
 * generation and the padding and hash numbers together decide what is hashed, what is sent and
 * which check fits the result. Other tests script the card's answer to fix how signatures of
 * unexpected length are handled, or show that bad parameters are refused before a command is sent.
 */
#include "support/CardSignatureCheck.h"
#include "support/ExceptionMessage.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSigner.h"

#include "SeccosCardTestBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

CardSim::Bytes bytesOf(const ByteArray& array)
{
    return CardSim::Bytes(array.get(), array.get() + array.size());
}

class SeccosSignerTest : public SeccosCardTest {
protected:
    // The signer holds pointers to the store and the card, and the store one to the card, so they
    // are released in that order before the card is replaced. The PIN is not verified here; the
    // first signature asks for it.
    void startCard(const Image::Options& options)
    {
        signer.reset();
        publicKeys.reset();
        medium = startOn(options);
        publicKeys = std::make_unique<SeccosPublicKeyStore>(medium.get());
        signer = std::make_unique<SeccosSigner>(medium.get(), publicKeys.get());
    }
    // An empty account is enough, because signing picks the card key by type and doesn't look up a
    // bank entry.
    static HeapObjectPtr<KeyIdentifier> keyOfType(int32_t type)
    {
        return KeyIdentifier::create(type, BankingAccount());
    }
    // The IA or CDS command of the last signature, in hexadecimal.
    std::string signingCommand() const
    {
        // The scan returns the first match in the log. It is the last signature's command only if
        // the log was cleared before signing, as the test using it does.
        for (const std::string& line : log()) {
            if (line.rfind("00880082", 0) == 0 || line.rfind("002A90A0", 0) == 0) {
                return line;
            }
        }
        return "";
    }

    std::unique_ptr<SeccosCard> medium;
    std::unique_ptr<SeccosPublicKeyStore> publicKeys;
    std::unique_ptr<SeccosSigner> signer;
};

Image::Options generation(uint8_t value, bool certificates = true)
{
    Image::Options options;
    options.generation = value;
    options.certificates = certificates;
    return options;
}

} // namespace

TEST_F(SeccosSignerTest, DefaultSignaturesOfEveryGenerationVerifyWithOpenssl)
{
    const ByteArray data{std::string("the order of the day")};
    const Image::Keys keys = Image::keys();
    ByteArray pkcs1Sha1 = SeccosCard::getDigestInfoPrefix(1, 0);
    pkcs1Sha1.append(sha1(data));
    // The byte before the data in each expected command is its length. The SHA-1 DigestInfo is a
    // 15-byte prefix plus a 20-byte hash, 35 bytes or 0x23. For DS the hash is wrapped in tag 90:
    // 20 bytes make 90 14 and a total of 0x16, 32 bytes make 90 20 and 0x22.
    const struct {
        const char* name;
        Image::Options options;
        int32_t mediaType;
        int32_t keyType;
        ByteArray signedValue;
        SignatureCheck check;
        // What the card receives: the IA data or the PSO HASH data.
        std::string sent;
    } cases[] = {
        {"SECCOS 5, AUT", generation(5), 3, 0, pkcs1Sha1, SignatureCheck::Pkcs1Raw,
         "0088008223" + pkcs1Sha1.toHexString() + "00"},
        {"SECCOS 5, DS", generation(5), 3, 6, ripemd160(data), SignatureCheck::Iso9796Ripemd,
         "002A90A0169014" + ripemd160(data).toHexString()},
        {"SECCOS 5 without keys, DS", generation(5, false), 8, 6, ripemd160(data),
         SignatureCheck::Iso9796Ripemd, "002A90A0169014" + ripemd160(data).toHexString()},
        {"SECCOS 6, AUT", generation(6), 12, 0, sha256(data), SignatureCheck::PssOverData,
         "0088008220" + sha256(data).toHexString() + "00"},
        {"SECCOS 6, DS", generation(6), 12, 6, sha256(data), SignatureCheck::PssOverHash,
         "002A90A0229020" + sha256(data).toHexString()},
        {"SECCOS 7, AUT", generation(7), 18, 0, sha256(data), SignatureCheck::PssOverData,
         "0088008220" + sha256(data).toHexString() + "00"},
        {"SECCOS 7 without certificates, DS", generation(7, false), 19, 6, sha256(data),
         SignatureCheck::PssOverHash, "002A90A0229020" + sha256(data).toHexString()},
        {"SECCOS 7, DS", generation(7), 18, 6, sha256(data), SignatureCheck::PssOverHash,
         "002A90A0229020" + sha256(data).toHexString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startCard(c.options);
        // An image of the wrong kind would make the results below meaningless, so the test stops
        // here rather than going on.
        ASSERT_EQ(medium->getMediaType(), c.mediaType);
        const auto key = keyOfType(c.keyType);
        const TestRsaKey& made = c.keyType == 0 ? *keys.aut : *keys.ds;
        // Signing the data and signing its separately computed hash have to agree: both forms are
        // held to the same command and the same check. This fails if hashData and signDataDefault
        // pick different hashes for a generation.
        const std::function<ByteArray()> forms[] = {
            [&] { return signer->signDataDefault(*key, data); },
            [&] { return signer->signHashValueDefault(*key, signer->hashData(*key, data)); },
        };
        for (const auto& form : forms) {
            // Both PINs are queued for each form, the card's first and then the one for DS.
            // Clearing the log afterwards leaves signingCommand just this form's commands to
            // search.
            host.answerPin("card1234");
            host.answerPin("246810");
            card->clearLog();
            const ByteArray signature = form();
            EXPECT_EQ(signature.size(), made.publicKey.getModulus().size());
            EXPECT_TRUE(signatureVerifies(made.openssl.get(), c.check, bytesOf(c.signedValue),
                                          bytesOf(signature)));
            EXPECT_EQ(signingCommand(), c.sent);
        }
    }
}

TEST_F(SeccosSignerTest, RefusalsComeBeforeAnyCommand)
{
    startCard({});
    const ByteArray data{std::string("x")};
    // The calls return the message instead of throwing, which lets one table hold refusals with
    // different exception types. No PIN answer is queued, since a refusal must come before the PIN
    // is needed.
    const struct {
        const char* name;
        std::function<std::string()> call;
        MessageId message;
    } cases[] = {
        {"key type 1",
         [&] {
             return messageOf<ParameterException>(
                 [&] { signer->signDataDefault(*keyOfType(1), data); });
         },
         MessageId::InvalidKeyTypePassed},
        {"key type 3 hash",
         [&] {
             return messageOf<ParameterException>([&] { signer->hashData(*keyOfType(3), data); });
         },
         MessageId::InvalidKeyTypePassed},
        {"key type 2 hash value",
         [&] {
             return messageOf<ParameterException>(
                 [&] { signer->signHashValueDefault(*keyOfType(2), data); });
         },
         MessageId::InvalidKeyTypePassed},
        {"hash 7",
         [&] {
             return messageOf<NotSupportedException>(
                 [&] { signer->signData(*keyOfType(0), data, 0, 7); });
         },
         MessageId::InvalidParameterSignature},
        {"PKCS#1 with RIPEMD-160",
         [&] {
             return messageOf<NotSupportedException>(
                 [&] { signer->signData(*keyOfType(0), data, 1, 2); });
         },
         MessageId::InvalidParameterSignature},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), formatMessage(c.message)) << c.name;
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(SeccosSignerTest, ShortAnswersArePaddedToTheModulusAndLongOnesRefused)
{
    startCard(generation(5));
    const auto key = keyOfType(0);
    const uint32_t modulus = Image::keys().aut->publicKey.getModulus().size();
    host.answerPin("card1234");
    // The first signature reads the modulus length; the scripted answers
    // then stand for the card's.
    (void)signer->signDataDefault(*key, ByteArray(std::string("warm")));
    // A signature is a big-endian number, so a short answer is filled with zeros in front, which
    // keeps its value. One byte short gives 00 5A … 5A at full length. An answer longer than the
    // modulus can't be fitted and is refused rather than cut.
    const struct {
        const char* name;
        size_t answerLength;
        bool refused;
    } cases[] = {{"one byte short", modulus - 1, false},
                 {"as long", modulus, false},
                 {"one byte long", modulus + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is tied to the start of the INTERNAL AUTHENTICATE command and carries status
        // 9000, so the signer treats the bytes as a successful result whatever their length.
        card->scriptAnswer(hex("00880082"), {CardSim::Bytes(c.answerLength, 0x5A), 0x9000});
        card->clearLog();
        if (c.refused) {
            EXPECT_EQ(messageOf<ParameterException>(
                          [&] { signer->signDataDefault(*key, ByteArray(std::string("data"))); }),
                      formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
            continue;
        }
        const ByteArray signature = signer->signDataDefault(*key, ByteArray(std::string("data")));
        ASSERT_EQ(signature.size(), modulus);
        EXPECT_EQ(signature.at(0), c.answerLength < modulus ? 0x00 : 0x5A);
        EXPECT_EQ(signature.at(modulus - 1), 0x5A);
        // DF_SIG is current and the modulus length is known: MSE and
        // INTERNAL AUTHENTICATE only.
        EXPECT_EQ(log().size(), 2u);
    }
}

TEST_F(SeccosSignerTest, NamedMethodsReachTheCardAsNamedOnEveryGeneration)
{
    const ByteArray data{std::string("a named method")};
    const Image::Keys keys = Image::keys();
    // For AUT with PKCS#1 the DigestInfo is built before the card sees it, so the raw check needs
    // prefix and hash together. The DS cases list the bare hash, as there the hash is what is
    // sent.
    const auto withPrefix = [](int32_t hash, const ByteArray& value) {
        ByteArray input = SeccosCard::getDigestInfoPrefix(1, hash);
        input.append(value);
        return input;
    };
    // Padding 0 is PSS, 1 PKCS#1 and 2 ISO 9796-2; hash 0 is SHA-1, 1 SHA-256 and 2 RIPEMD-160.
    // The identifier is tag 89, a length and the value, so 89 02 23 13 has two value bytes. Both
    // AUT PKCS#1 cases share it because their hash is named in the DigestInfo instead.
    const struct {
        const char* name;
        int32_t keyType;
        int32_t padding;
        int32_t hash;
        ByteArray signedValue;
        SignatureCheck check;
        // The identifier of the key's MSE command.
        std::string identifier;
    } cases[] = {
        {"AUT PKCS#1 SHA-1", 0, 1, 0, withPrefix(0, sha1(data)), SignatureCheck::Pkcs1Raw,
         "89022313"},
        {"AUT PKCS#1 SHA-256", 0, 1, 1, withPrefix(1, sha256(data)), SignatureCheck::Pkcs1Raw,
         "89022313"},
        {"AUT PSS SHA-256", 0, 0, 1, sha256(data), SignatureCheck::PssOverData, "8903235330"},
        {"DS PSS SHA-256", 6, 0, 1, sha256(data), SignatureCheck::PssOverHash, "8903133330"},
        {"DS PKCS#1 SHA-256", 6, 1, 1, sha256(data), SignatureCheck::Pkcs1Sha256, "8903132330"},
        {"DS 9796-2 RIPEMD-160", 6, 2, 2, ripemd160(data), SignatureCheck::Iso9796Ripemd,
         "8903131320"},
    };
    for (const uint8_t value : {uint8_t{5}, uint8_t{6}, uint8_t{7}}) {
        startCard(generation(value));
        // The card PIN is queued once per card and serves the AUT signatures that follow, while
        // the DS PIN is given as a standing answer because three of the cases sign with that key.
        host.alwaysAnswerPin("246810");
        host.answerPin("card1234");
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "SECCOS " << int{value} << ", " << c.name);
            card->clearLog();
            const ByteArray signature =
                signer->signData(*keyOfType(c.keyType), data, c.padding, c.hash);
            const TestRsaKey& made = c.keyType == 0 ? *keys.aut : *keys.ds;
            EXPECT_TRUE(signatureVerifies(made.openssl.get(), c.check, bytesOf(c.signedValue),
                                          bytesOf(signature)));
            const std::vector<std::string> sent = log();
            // MSE sets the key for authentication with A4 and for digital signatures with B6, so
            // the key type tells which of the two commands to look for.
            const std::string mse = c.keyType == 0 ? "002241A4" : "002241B6";
            const auto found = std::find_if(sent.begin(), sent.end(), [&](const std::string& line) {
                return line.rfind(mse, 0) == 0;
            });
            ASSERT_NE(found, sent.end());
            // The identifier is compared with the end of the command, which leaves the key
            // reference in front of it out of this test. The assertion above has to come first, as
            // the iterator is dereferenced here.
            EXPECT_EQ(found->substr(found->size() - c.identifier.size()), c.identifier);
        }
    }
}

TEST_F(SeccosSignerTest, ADigitalSignatureOf127BytesForA1024BitKeyComesBackAs128)
{
    startCard(generation(7));
    const auto key = keyOfType(6);
    // The lengths below are fixed numbers, so the test first makes sure that the image's DS key
    // has a 128-byte modulus.
    ASSERT_EQ(Image::keys().ds->publicKey.getModulus().size(), 128u);
    host.answerPin("card1234");
    host.answerPin("246810");
    // 127 bytes is what a signature looks like when its leading zero byte has been dropped. The
    // zero must come back at index 0, with the card's bytes unchanged behind it at 1 to 127;
    // padding at the end would change the number.
    card->scriptAnswer(hex("002A9E9A"), {CardSim::Bytes(127, 0x6B), 0x9000});
    const ByteArray signature = signer->signDataDefault(*key, ByteArray(std::string("short")));
    ASSERT_EQ(signature.size(), 128u);
    EXPECT_EQ(signature.at(0), 0x00);
    EXPECT_EQ(signature.subArray(1, 127), ByteArray(127, 0x6B));
}
