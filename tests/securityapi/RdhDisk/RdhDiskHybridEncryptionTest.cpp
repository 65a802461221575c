/*
 * Checks how message keys are wrapped for the bank and unwrapped for the user on three kinds of
 * media. A message key is placed behind zero bytes up to the modulus length and then encrypted
 * with plain RSA. OpenSSL plays the bank on both sides: it undoes what the encrypter made, and it
 * produces the blocks that the decrypter has to open. The remaining tests fix which key types, key
 * states, key kinds and block contents are refused, and which of several faults is reported first.
 */
#include "RdhFactoryFixture.h"
#include "RdhOpensslPeer.h"

#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;
namespace Peer = RdhOpensslPeer;

namespace {

constexpr RdhMedium kMedia[] = {RdhMedium::Rdh2Raw, RdhMedium::Rdh10, RdhMedium::Ebics};

class RdhDiskHybridEncryptionTest : public RdhFactoryTest {
protected:
    // The block the bank encrypts for the user's decryption key: the message
    // key behind zero bytes, encrypted by OpenSSL without padding.
    ByteArray bankEncrypts(const RsaPublicKey& userKey, const ByteArray& block)
    {
        const std::filesystem::path pem = Peer::writePublicKey(dir_.path(), userKey);
        return Peer::encryptRaw(dir_.path(), pem, block);
    }

    // Puts zero bytes in front until the block is as long as the modulus. Encryption without
    // padding needs this full length, and the leading zeros keep the number below the modulus. A
    // 16-byte key in a 128-byte block gets 112 of them.
    static ByteArray padded(const ByteArray& messageKey, uint32_t length)
    {
        ByteArray block(messageKey);
        block.padLeft(length, 0x00);
        return block;
    }

    // Public half of the newly generated decryption key, which the bank side needs for encrypting.
    // The Rdh10 medium has its own connection class, so the cast on the medium decides which type
    // connectionOf is asked for.
    RsaPublicKey decryptionBufferOf(MediaFactory& factory)
    {
        const RsaPrivateKey key =
            dynamic_cast<Rdh10Disk*>(factory.getMedia()) != nullptr
                ? connectionOf<Rdh10DiskFileBankConnection>(factory)
                      .getDecryptionKeyBuffer()
                      .getPrivateKey()
                : connectionOf(factory).getDecryptionKeyBuffer().getPrivateKey();
        return RsaPublicKey(key.getModulus(), key.getPublicExponent());
    }
};

TEST_F(RdhDiskHybridEncryptionTest, MessageKeysRoundTripWithOpenssl)
{
    for (const RdhMedium medium : kMedia) {
        SCOPED_TRACE(nameOf(medium));
        MediaFactory& factory = open(medium);
        const ZsTest::RdhKeyFile& file = fileOf(medium);
        HybridEncrypter& encrypter = *factory.getHybridEncrypter();
        HybridDecrypter& decrypter = *factory.getHybridDecrypter();

        // To the bank: OpenSSL's raw private-key operation gives the key back
        // behind zero bytes.
        const ByteArray messageKey = encrypter.generateMessageKey(1);
        EXPECT_EQ(messageKey.size(), 16u);
        const ByteArray encrypted =
            encrypter.encryptMessageKey(*keyOf(KeyType::BankEncryption), messageKey);
        const uint32_t k = file.bankEncryptionKey->publicKey.getModulus().size();
        EXPECT_EQ(encrypted.size(), k);
        EXPECT_EQ(ZsTest::opensslPrivateRaw(*file.bankEncryptionKey, encrypted),
                  padded(messageKey, k));

        // From the bank, to the decryption key in use and to a new one.
        const RsaPublicKey userKey = file.userDecryptionKey->publicKey;
        // The key starts with a zero byte on purpose to tell two ways of unpadding apart: taking
        // the last 16 bytes keeps it, while stripping leading zeros would return 15 bytes.
        const ByteArray fromBank = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        EXPECT_EQ(decrypter.decryptMessageKeyDefault(
                      *keyOf(KeyType::UserDecryption),
                      bankEncrypts(userKey, padded(fromBank, userKey.getModulus().size()))),
                  fromBank);
        // The buffer key has to be generated before decryptionBufferOf reads it. It is a different
        // key from userKey, so the block must be encrypted anew for it.
        factory.getKeyGenerator()->generateKeys(*keyOf(KeyType::UserDecryptionBuffer));
        const RsaPublicKey newKey = decryptionBufferOf(factory);
        EXPECT_EQ(decrypter.deCryptMessageKey(
                      *keyOf(KeyType::UserDecryptionBuffer),
                      bankEncrypts(newKey, padded(fromBank, newKey.getModulus().size())), 1),
                  fromBank);
    }
}

TEST_F(RdhDiskHybridEncryptionTest, Rdh10MessageKeysOfKindZeroHave32Bytes)
{
    MediaFactory& factory = open(RdhMedium::Rdh10);
    const RsaPublicKey userKey = fileOf(RdhMedium::Rdh10).userDecryptionKey->publicKey;
    const ByteArray messageKey = factory.getHybridEncrypter()->generateMessageKey(0);
    EXPECT_EQ(messageKey.size(), 32u);
    // makeMessageKey has no kind argument and gives 16 bytes on this medium too; the 32 bytes have
    // to be asked for with kind 0.
    EXPECT_EQ(factory.getHybridEncrypter()->makeMessageKey().size(), 16u);
    EXPECT_EQ(factory.getHybridDecrypter()->deCryptMessageKey(
                  *keyOf(KeyType::UserDecryption),
                  bankEncrypts(userKey, padded(messageKey, userKey.getModulus().size())), 0),
              messageKey);
}

TEST_F(RdhDiskHybridEncryptionTest, OnlyZeroBytesMayStandBeforeTheMessageKey)
{
    for (const RdhMedium medium : kMedia) {
        SCOPED_TRACE(nameOf(medium));
        MediaFactory& factory = open(medium);
        const RsaPublicKey userKey = fileOf(medium).userDecryptionKey->publicKey;
        const uint32_t k = userKey.getModulus().size();
        // The last 32 bytes are filled, and the byte just before the last 16 is set to 01. For k =
        // 128 that is index 111. Read as a 16-byte key, the block has nonzero bytes in front of it
        // and is refused; read as a 32-byte key, only zeros stand before index 96 and the same
        // block is valid.
        ByteArray block = padded(ByteArray(32, 0x5C), k);
        block.at(k - 17) = 0x01;
        const ByteArray encrypted = bankEncrypts(userKey, block);
        HybridDecrypter& decrypter = *factory.getHybridDecrypter();
        const auto key = keyOf(KeyType::UserDecryption);
        EXPECT_EQ(
            messageOf<PaddingException>([&] { decrypter.deCryptMessageKey(*key, encrypted, 1); }),
            formatMessage(MessageId::RevocationKeyPaddingNotPossible));
        if (medium == RdhMedium::Rdh10) {
            EXPECT_EQ(decrypter.deCryptMessageKey(*key, encrypted, 0), block.subArray(k - 32, 32));
        } else {
            // The kind plays no part here.
            EXPECT_THROW(decrypter.deCryptMessageKey(*key, encrypted, 0), PaddingException);
        }
        // One byte less than the modulus length is refused before any decryption result could be
        // looked at.
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      decrypter.decryptMessageKeyDefault(*key, encrypted.subArray(1, k - 1));
                  }),
                  formatMessage(MessageId::EncryptedMessageOderMessageKeyMustPadded));
    }
}

TEST_F(RdhDiskHybridEncryptionTest, KeyTypesAndKeyStatesAreCheckedInOrder)
{
    ZsTest::RdhKeyFileOptions options;
    // With all flags off no key counts as validated, so each call below meets a state fault and
    // some of them a type fault too. The message shows which check runs first.
    options.keyState = KeyState(false, false, false, false, false, false, false, false);
    for (const RdhMedium medium : kMedia) {
        SCOPED_TRACE(nameOf(medium));
        MediaFactory& factory = open(medium, options);
        HybridEncrypter& encrypter = *factory.getHybridEncrypter();
        HybridDecrypter& decrypter = *factory.getHybridDecrypter();
        const ByteArray messageKey(16, 0x42);
        // Encrypting looks at the type first: the bank's signature key is named as the wrong key,
        // although the states are bad as well.
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      encrypter.encryptMessageKey(*keyOf(KeyType::BankSignature), messageKey);
                  }),
                  formatMessage(MessageId::InvalidEncryptionKey));
        EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                      encrypter.encryptMessageKey(*keyOf(KeyType::BankEncryption), messageKey);
                  }),
                  formatMessage(MessageId::BankKeysNotValidated));
        // Decrypting goes the other way round. The signing key is the wrong type and the cipher
        // text is empty, yet the unvalidated user keys are reported.
        EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                      decrypter.decryptMessageKeyDefault(*keyOf(KeyType::UserSigningBuffer),
                                                         ByteArray());
                  }),
                  formatMessage(MessageId::NotBothUserKeysValidated));
    }
}

TEST_F(RdhDiskHybridEncryptionTest, OtherKeyTypesAndKindsAreRefused)
{
    for (const RdhMedium medium : kMedia) {
        SCOPED_TRACE(nameOf(medium));
        MediaFactory& factory = open(medium);
        // The same call as in the test before, now with usable key states: the wrong type is
        // reported, still ahead of the empty cipher text.
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      factory.getHybridDecrypter()->decryptMessageKeyDefault(
                          *keyOf(KeyType::UserSigningBuffer), ByteArray());
                  }),
                  formatMessage(MessageId::InvalidDecryptionKey));
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { factory.getHybridEncrypter()->generateMessageKey(2); }),
                  formatMessage(MessageId::FunctionNotSupportedMedium));
        if (medium != RdhMedium::Rdh10) {
            EXPECT_THROW(factory.getHybridEncrypter()->generateMessageKey(0), ParameterException);
        }
        // 200 bytes are longer than the block they would have to be padded to, and must not be cut
        // to fit.
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      factory.getHybridEncrypter()->encryptMessageKey(
                          *keyOf(KeyType::BankEncryption), ByteArray(200, 0x01));
                  }),
                  formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    }
}

// Raised to a small exponent, a short key stays below the modulus: the
// encrypted key would be its plain power, and its integer root the key.
TEST_F(RdhDiskHybridEncryptionTest, ABankKeyWhosePowerCannotWrapTheModulusIsRefused)
{
    MediaFactory& factory = open(RdhMedium::Rdh2Raw);
    auto& bankKeys = dynamic_cast<Rdh2Disk&>(*factory.getMedia()).getBankKeys();
    // Copied before the first store, since each round replaces entry 1 and only the exponent is
    // meant to change. The assertion after it makes sure that entry 1 really is the encryption
    // key.
    const ByteArray modulus = bankKeys.at(1).getModulus();
    ASSERT_EQ(bankKeys.at(1).getKeyType(), KeyType::BankEncryption);
    // The key of 0x7F bytes used below has 127 bits. Its cube has at most 381 bits and exponent 1
    // leaves it unchanged, both far below the modulus. With 0x0101 = 257 the power has more than
    // 32000 bits, so it is reduced and the key is accepted.
    for (const char* exponent : {"03", "01", "0101"}) {
        SCOPED_TRACE(exponent);
        bankKeys.store(1, Rdh2DiskFileBankKey("280", "12345678", KeyType::BankEncryption, 1, 1, "",
                                              modulus, ByteArray::fromHex(exponent)));
        const bool wraps = std::string(exponent) == "0101";
        const auto encrypt = [&] {
            return factory.getHybridEncrypter()->encryptMessageKey(*keyOf(KeyType::BankEncryption),
                                                                   ByteArray(16, 0x7F));
        };
        if (wraps) {
            EXPECT_EQ(encrypt().size(), modulus.size());
        } else {
            EXPECT_EQ(messageOf<ParameterException>(encrypt),
                      formatMessage(MessageId::InvalidEncryptionKey));
        }
    }
}

} // namespace
