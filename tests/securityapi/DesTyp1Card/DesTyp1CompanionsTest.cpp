/*
 * Checks the helpers that a DES type-1 card's factory hands out (signer, verifier, message-key
 * encrypter and decrypter, key information) on a simulated card. A typical test starts the card
 * with its PIN verified, which also empties the command log, then calls a helper and compares
 * three things: the result, the commands logged and the signature counter stored on the card.
 * Expected cryptograms are computed separately by the openssl program from the keys of the default
 * card image. Scripted status words replace the card's answers where a test needs a step to fail.
 */
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "DesTyp1Card/DesTyp1Signer.h"

#include "DesTyp1CardTestBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Runs one single-DES pass. The argument list is taken by value, so the common options are
// appended to a private copy.
std::string opensslDes(std::vector<std::string> arguments, const std::string& input)
{
    // OpenSSL 3 keeps single DES in the legacy provider, and naming one provider stops the default
    // one from loading by itself, so both are named. With -nopad the input must be whole 8-byte
    // blocks and the output has the same length.
    for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
        arguments.emplace_back(a);
    }
    return ZsTest::opensslOutput(arguments, input);
}

// ISO/IEC 9797-1 algorithm 3 over the zero-padded data, by the openssl
// program.
ByteArray opensslRetailMac(const ByteArray& key, const ByteArray& data)
{
    // Rounds up to whole blocks: a 20-byte hash gives (20 + 7) / 8 * 8 = 24, so four zero bytes
    // are added. Data already a multiple of 8 stay as they are.
    ByteArray padded(data);
    padded.padRight((data.size() + 7) / 8 * 8, 0);
    const std::string k1 = key.subArray(0, 8).toHexString();
    const std::string k2 = key.subArray(8, 8).toHexString();
    // Only the last CBC block goes on. For 24 bytes that is the block at offset 16, which already
    // depends on the blocks before it.
    const std::string chained =
        opensslDes({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded.toStdString());
    // The inner call decrypts that block with the second key half and the outer one encrypts it
    // again with the first, which leaves an 8-byte MAC.
    return ByteArray(
        opensslDes({"enc", "-des-ecb", "-K", k1}, opensslDes({"enc", "-d", "-des-ecb", "-K", k2},
                                                             chained.substr(chained.size() - 8))));
}

// Two-key Triple-DES-ECB by the openssl program.
ByteArray opensslDesEde(const ByteArray& key, const ByteArray& data)
{
    // The 16-byte key serves as K1, K2, K1. Without padding the data must be a multiple of 8
    // bytes, and ECB treats each block on its own.
    return ByteArray(ZsTest::opensslOutput({"enc", "-des-ede", "-K", key.toHexString(), "-nopad"},
                                           data.toStdString()));
}

// Twenty bytes, the length of a RIPEMD-160 value, with differing bytes so that the split into 8
// and 12 bytes shows in the command log.
const ByteArray kHash = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF01234567");

class DesTyp1CompanionsTest : public DesTyp1CardTest {
protected:
    // Call these two only after startVerified(), which makes the factory.
    Signer& signer() { return *factory->getSigner(); }
    SignatureVerifier& verifier() { return *factory->getSignatureVerifier(); }
    // Both keys are those of default options. A test that starts a card with other keys can't use
    // them for its expected values.
    ByteArray signingKey() const { return arrayOf(DesImage::Options().signingKey); }
    ByteArray cipherKey() const { return arrayOf(DesImage::Options().cipherKey); }
    const HeapObjectPtr<KeyIdentifier> key = keyOfType(KeyType::UserSigning);
};

// UPDATE RECORD with the right part, the secure-messaging READ RECORD with
// the left part, then the counter read and written: four commands.
TEST_F(DesTyp1CompanionsTest, ASignatureIsTheCardsMacInFourCommands)
{
    startVerified();
    const ByteArray signature = signer().signHashValueDefault(*key, kHash);
    EXPECT_EQ(signature, opensslRetailMac(signingKey(), kHash));
    // The hash is split 12 and 8: bytes 8 to 19 go into the first command, bytes 0 to 7 follow the
    // tag 87 08 in the second. The last command writes the counter raised from 0x0011 to 0x0012.
    EXPECT_EQ(log(), (std::vector<std::string>{"00DC01DC0C8899AABBCCDDEEFF01234567",
                                               "08B201DC11BA0CB40A87080011223344556677960100"
                                               "00",
                                               "00B201E402", "00DC01E4020012"}));
    // 5 header bytes, 0x11 = 17 data bytes and one closing length byte make 23.
    EXPECT_EQ(made.card->log().at(1).size(), 23u);
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x12);
}

TEST_F(DesTyp1CompanionsTest, DataAreSignedAsTheirRipemd160EachCountingOnce)
{
    startVerified();
    const ByteArray data(std::string("Auftrag 4711"));
    const ByteArray ofData = signer().signDataDefault(*key, data);
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x12);
    const ByteArray ofHash = signer().signHashValueDefault(*key, ripemd160(data));
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x13);
    // The counter moved between the two calls, yet the signatures match: it does not enter the
    // MAC.
    EXPECT_EQ(ofData, ofHash);
    EXPECT_EQ(signer().hashData(*key, data), ripemd160(data));
    // The recomputation and the verifier leave the counter.
    auto& des = static_cast<DesTyp1Signer&>(signer());
    EXPECT_EQ(des.signDataWithoutSettingSignatureCounter(*key, data), ofData);
    EXPECT_TRUE(verifier().verifyDataDefault(*key, data, ofData));
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x13);
}

// The kinds of the security method DES1 are the card's own; any others are
// not the card's procedure.
TEST_F(DesTyp1CompanionsTest, TheFormsWithKindsTakeOnlyDes1)
{
    startVerified();
    const ByteArray data(std::string("Auftrag"));
    EXPECT_EQ(signer().signData(*key, data, -1, 2),
              opensslRetailMac(signingKey(), ripemd160(data)));
    EXPECT_EQ(signer().signHashValue(*key, kHash, -1, 2), opensslRetailMac(signingKey(), kHash));
    // Drops the commands of the two accepted signatures, so the empty log at the end speaks for
    // the refusals alone.
    made.card->clearLog();
    const std::string refused = formatMessage(MessageId::FunctionNotSupportedMedium);
    // The pairs are a wrong padding with the right hash kind, the right padding with a wrong hash
    // kind, and both wrong, so each value must be checked by itself.
    for (const auto& [padding, hash] : {std::pair{3, 2}, std::pair{-1, 0}, std::pair{0, 1}}) {
        EXPECT_EQ(exactMessageOf<NotSupportedException>(
                      [&] { signer().signData(*key, data, padding, hash); }),
                  refused);
        EXPECT_EQ(exactMessageOf<NotSupportedException>(
                      [&] { signer().signHashValue(*key, kHash, padding, hash); }),
                  refused);
        EXPECT_EQ(exactMessageOf<NotSupportedException>(
                      [&] { verifier().verifyData(*key, data, kHash, padding, hash); }),
                  refused);
    }
    EXPECT_EQ(exactMessageOf<NotSupportedException>(
                  [&] { verifier().verifyWithKey(RsaPublicKey(), data, kHash); }),
              refused);
    // The refusals come before anything is sent to the card.
    EXPECT_TRUE(log().empty());
}

TEST_F(DesTyp1CompanionsTest, TheVerifierComparesWithTheRecomputedMac)
{
    startVerified();
    const ByteArray data(std::string("Bankauftrag"));
    const ByteArray mac = opensslRetailMac(signingKey(), ripemd160(data));
    ByteArray flipped(mac);
    // One changed bit in the last byte, which a comparison of only the leading bytes would miss.
    flipped.at(7) ^= 0x01;
    // A MAC cut to 7 bytes and an empty one must give false, not an exception and not a match on
    // the common prefix.
    const struct {
        ByteArray signature;
        bool valid;
    } cases[] = {{mac, true}, {flipped, false}, {mac.subArray(0, 7), false}, {ByteArray(), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(verifier().verifyDataDefault(*key, data, c.signature), c.valid)
            << c.signature.toHexString();
        EXPECT_EQ(verifier().verifyDataUncheckedDefault(*key, data, c.signature), c.valid);
        EXPECT_EQ(verifier().verifyData(*key, data, c.signature, -1, 2), c.valid);
        EXPECT_EQ(verifier().verifyDataUnchecked(*key, data, c.signature, -1, 2), c.valid);
    }
    // Sixteen verifications have recomputed the MAC, and the counter still has its starting value.
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x11);
}

TEST_F(DesTyp1CompanionsTest, RefusedSignatureStepsAndAFullCounterReturnNoSignature)
{
    startVerified();
    // The four-byte prefix matches the record that takes the right hash part, but not the
    // counter's update, which starts 00 DC 01 E4.
    made.card->scriptAnswer({0x00, 0xDC, 0x01, 0xDC}, {{}, 0x6A82});
    EXPECT_EQ(messageOf<CardCommandException>([&] { signer().signHashValueDefault(*key, kHash); }),
              formatMessageWithStatusText(MessageId::UpdatingFieldFailed, 0x6A82));
    made.card->scriptAnswer({0x08, 0xB2}, {{}, 0x6988});
    EXPECT_EQ(messageOf<CardCommandException>([&] { signer().signHashValueDefault(*key, kHash); }),
              formatMessageWithStatusText(MessageId::SigningFailed, 0x6988));
    // An answer without the MAC at bytes 16 to 23.
    made.card->scriptAnswer({0x08, 0xB2}, {{0x81, 0x0C}, 0x9000});
    EXPECT_THROW(signer().signHashValueDefault(*key, kHash), ParameterException);
    // Eight bytes would fill the left part and leave nothing for the right one.
    EXPECT_THROW(signer().signHashValueDefault(*key, kHash.subArray(0, 8)), ParameterException);
    // None of the four failed attempts was counted.
    EXPECT_EQ(DesImage::counterOf(*made.card), 0x11);
}

// 65535 + 1 would start the counter again at 0: the signature is kept back.
TEST_F(DesTyp1CompanionsTest, AFullCounterReturnsNoSignature)
{
    DesImage::Options full;
    full.counter = 0xFFFF;
    startVerified(full);
    EXPECT_EQ(messageOf<ParameterException>([&] { signer().signHashValueDefault(*key, kHash); }),
              formatMessage(MessageId::ChangingSignatureCounterFailed));
    EXPECT_EQ(DesImage::counterOf(*made.card), 0xFFFF);
}

TEST_F(DesTyp1CompanionsTest, MessageKeysPassThroughTheCipherKeyBlockByBlock)
{
    startVerified();
    HybridEncrypter& encrypter = *factory->getHybridEncrypter();
    HybridDecrypter& decrypter = *factory->getHybridDecrypter();
    const auto bankKey = keyOfType(KeyType::BankEncryption);
    const ByteArray messageKey =
        ByteArray::fromHex("0123456789ABCDEF1032547698BADCFE0011223344556677");
    const ByteArray encrypted = encrypter.encryptMessageKey(*bankKey, messageKey);
    EXPECT_EQ(encrypted, opensslDesEde(cipherKey(), messageKey));
    EXPECT_TRUE(encrypted.isSensitive());
    // 24 bytes make three blocks, each sent in its own command.
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(log()[0], "0088008308" + messageKey.subArray(0, 8).toHexString() + "08");
    made.card->clearLog();
    const ByteArray decrypted = decrypter.decryptMessageKeyDefault(
        *keyOfType(KeyType::UserDecryption), messageKey.subArray(0, 16));
    // The expected value is again an encryption: the decrypter has the card apply the same forward
    // operation as the encrypter.
    EXPECT_EQ(decrypted, opensslDesEde(cipherKey(), messageKey.subArray(0, 16)));
    EXPECT_EQ(log().size(), 2u);

    made.card->clearLog();
    // Fifteen bytes are not whole blocks, so both directions refuse before sending a command.
    const std::string length = formatMessage(MessageId::InvalidKeyLengthMustDivisible8);
    EXPECT_EQ(exactMessageOf<ParameterException>(
                  [&] { encrypter.encryptMessageKey(*bankKey, messageKey.subArray(0, 15)); }),
              length);
    EXPECT_EQ(exactMessageOf<ParameterException>(
                  [&] { decrypter.deCryptMessageKey(*bankKey, messageKey.subArray(0, 15), 1); }),
              length);
    EXPECT_TRUE(log().empty());
    // Zero is divisible by 8: an empty key passes the length check and gives an empty result
    // without a command.
    EXPECT_TRUE(encrypter.encryptMessageKey(*bankKey, ByteArray()).empty());
    EXPECT_TRUE(log().empty());

    made.card->scriptAnswer({0x00, 0x88}, {{}, 0x6A88});
    EXPECT_EQ(
        messageOf<CardCommandException>([&] { encrypter.encryptMessageKey(*bankKey, messageKey); }),
        formatMessageWithStatusText(MessageId::EncryptingMessageKeyFailed, 0x6A88));
    // Scripted anew for the other direction, which meets the same status word but reports it with
    // its own message.
    made.card->scriptAnswer({0x00, 0x88}, {{}, 0x6A88});
    EXPECT_EQ(messageOf<CardCommandException>(
                  [&] { decrypter.deCryptMessageKey(*bankKey, messageKey, 1); }),
              formatMessageWithStatusText(MessageId::DecryptingMessageKeyFailed, 0x6A88));

    // Message keys come from the card's challenges: 16 bytes.
    made.card->clearLog();
    EXPECT_EQ(encrypter.makeMessageKey().size(), 16u);
    EXPECT_EQ(log(), (std::vector<std::string>{"0084000008", "0084000008"}));
}

TEST_F(DesTyp1CompanionsTest, KeyInformationComesFromEfKeyd)
{
    startVerified();
    KeyInfoManager& infos = *factory->getKeyInfoManager();
    const KeyInfo signing = infos.getKeyInfo(*keyOfType(KeyType::UserSigning));
    EXPECT_EQ(signing.getKeyNumber(), 2);
    EXPECT_EQ(signing.getKeyVersion(), 5);
    const KeyInfo cipher = infos.getKeyInfo(*keyOfType(KeyType::UserDecryption));
    EXPECT_EQ(cipher.getKeyNumber(), 3);
    EXPECT_EQ(cipher.getKeyVersion(), 7);
    // The signing key is read from record 2 and the decryption key from record 3, one command
    // each.
    EXPECT_EQ(log(), (std::vector<std::string>{"00B202F416", "00B203F416"}));
    made.card->clearLog();
    // The bank's keys have no entry to read, so the request fails without asking the card.
    for (int32_t type : {KeyType::BankSignature, KeyType::BankEncryption}) {
        EXPECT_EQ(exactMessageOf<ParameterException>([&] { infos.getKeyInfo(*keyOfType(type)); }),
                  formatMessage(MessageId::NoKeyInformationAvailable));
    }
    EXPECT_TRUE(log().empty());
    made.card->scriptAnswer({0x00, 0xB2, 0x02, 0xF4}, {{}, 0x6A83});
    EXPECT_EQ(messageOf<CardCommandException>(
                  [&] { infos.getKeyInfo(*keyOfType(KeyType::UserSigning)); }),
              formatMessage(MessageId::ErrorReadingFile, "EF_KEYD") + " " +
                  getStatusWordText(0x6A83));
}

TEST_F(DesTyp1CompanionsTest, TheFactoryHasNoKeyGenerationStoreStatesOrCertificates)
{
    startVerified();
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { factory->getKeyGenerator(); }),
              formatMessage(MessageId::KeyGenerationNotSupportedMedium));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { factory->getPublicKeyStore(); }),
              formatMessage(MessageId::PublicKeystoreNotSupportedMedium));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { factory->getKeyStateManager(); }),
              formatMessage(MessageId::KeyStateManagerNotSupportedMedium));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { factory->getCertificateManager(); }),
              formatMessage(MessageId::CertificateManagerNotSupportedMedium));
    // Callers can ask this first instead of catching the exception above.
    EXPECT_FALSE(factory->isCertificateManagerSupported());
    // The host's own context is kept when the container brings one.
    EXPECT_EQ(factory->getMedia()->getCallBackContainer().getContext(), &host);
}

TEST_F(DesTyp1CompanionsTest, CallbacksWithoutAContextGetTheFactory)
{
    // Set up by hand because startOn() would pass the host's container with its context. The
    // medium need not be started for this check.
    made = DesImage::make();
    rig.insert(made.card);
    CallBackContainer bare = host.container();
    bare.setContext(nullptr);
    factory = makeHeapObject<DesTyp1CardFactory>(rig.reader(), bare);
    EXPECT_EQ(factory->getMedia()->getCallBackContainer().getContext(), factory.get());
}

} // namespace
