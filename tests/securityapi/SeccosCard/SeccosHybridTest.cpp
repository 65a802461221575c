/*
 * Checks how message keys are encrypted for the bank and decrypted for the user. Encryption runs
 * in software with the bank's public key from the store, after the key state in the card's bank
 * entry has been consulted; decryption is done by the card through an MSE command followed by PSO
 * DECIPHER. OpenSSL acts as the other side in both directions. The fixture's start builds card,
 * medium and helpers anew and must run before anything else in a test.
 */
#include "support/CardSignatureCli.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosHybridDecrypter.h"
#include "SeccosCard/SeccosHybridEncrypter.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

#include "SeccosCardTestBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

class SeccosHybridTest : public SeccosCardTest {
protected:
    // A started card with the card PIN verified whose bank entry 1 has the
    // key state byte; `keyExchangeKey` false makes a card without KE key.
    void start(const std::string& stateHex, bool keyExchangeKey = true)
    {
        // The helpers hold plain pointers to the medium and to one another, so they are released
        // in reverse order of creation before startOn replaces the medium. This lets a test call
        // start repeatedly.
        decrypter.reset();
        encrypter.reset();
        states.reset();
        keyManager.reset();
        banks.reset();
        publicKeys.reset();
        Image::Options options;
        options.keyExchangeKey = keyExchangeKey;
        options.notepadContent = {{1, bankEntryWithKeyState(stateHex)}};
        medium = startOn(options);
        // The answer is queued first because verify asks for the PIN while it runs.
        host.answerPin("card1234");
        medium->verify();
        publicKeys = std::make_unique<SeccosPublicKeyStore>(medium.get());
        banks = std::make_unique<SeccosBankManager>(medium.get());
        keyManager = std::make_unique<SeccosKeyManager>(medium.get());
        states = std::make_unique<SeccosKeyStateManager>(medium.get(), publicKeys.get(),
                                                         banks.get(), keyManager.get());
        encrypter =
            std::make_unique<SeccosHybridEncrypter>(medium.get(), publicKeys.get(), states.get());
        decrypter = std::make_unique<SeccosHybridDecrypter>(medium.get());
        account = banks->getBankingAccount(1);
        // PIN verification and the reading of the bank entry are thus kept out of the commands a
        // test counts.
        card->clearLog();
    }
    HeapObjectPtr<KeyIdentifier> key(int32_t type) const
    {
        return KeyIdentifier::create(type, account);
    }
    void storeBankKey()
    {
        // A real key pair is used so that OpenSSL can open the result with the private half. It is
        // filed as type 2, the bank's cipher key, in the memory store.
        const TestRsaKey& bank = bankKey();
        publicKeys->setKey(*key(2), PublicKeyRSA(bank.publicKey.getModulus(),
                                                 bank.publicKey.getExponent(), 2, 1, ""));
    }
    static const TestRsaKey& bankKey() { return rsaTestKey(1024); }

    // Members are destroyed from last to first, so the medium goes after the helpers that point to
    // it.
    std::unique_ptr<SeccosCard> medium;
    std::unique_ptr<SeccosPublicKeyStore> publicKeys;
    std::unique_ptr<SeccosBankManager> banks;
    std::unique_ptr<SeccosKeyManager> keyManager;
    std::unique_ptr<SeccosKeyStateManager> states;
    std::unique_ptr<SeccosHybridEncrypter> encrypter;
    std::unique_ptr<SeccosHybridDecrypter> decrypter;
    BankingAccount account;
};

using Outcome = std::function<std::string(const std::function<void()>&)>;

// Turns an exception type into a value, so that rows of one table can expect different types.
template <class E> Outcome refusedWith()
{
    return [](const std::function<void()>& call) { return messageOf<E>(call); };
}

// The length is passed explicitly because key bytes may contain zeros, which would end a C string
// early.
std::string textOf(const ByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

} // namespace

TEST_F(SeccosHybridTest, EncryptionNeedsTheBanksValidatedCipherKeyInTheStore)
{
    const ByteArray messageKey = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    // The rows fix the order of the checks: key type, then key state, then store. The row that is
    // neither validated nor stored reports the missing validation, so the state is looked at
    // before the store.
    const struct {
        const char* name;
        std::string state;
        int32_t keyType;
        bool stored;
        Outcome outcome;
        MessageId message;
        // Whether the bank entry is read (the key state) before the refusal.
        bool readsCard;
    } cases[] = {
        {"bank signing key", "04", 1, true, refusedWith<ParameterException>(),
         MessageId::InvalidEncryptionKey, false},
        {"user decryption key", "04", 3, true, refusedWith<ParameterException>(),
         MessageId::InvalidEncryptionKey, false},
        {"not validated, in the store", "00", 2, true, refusedWith<KeyNotValidatedException>(),
         MessageId::EncryptionKeyNotYetValidated, true},
        {"not validated, not in the store", "00", 2, false, refusedWith<KeyNotValidatedException>(),
         MessageId::EncryptionKeyNotYetValidated, true},
        {"validated, not in the store", "04", 2, false, refusedWith<BankKeysNotFoundException>(),
         MessageId::EncryptionKeyMissing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings a new, empty key store for the row, so a key stored for an earlier row cannot
        // satisfy this one.
        start(c.state);
        if (c.stored) {
            storeBankKey();
        }
        EXPECT_EQ(c.outcome([&] { encrypter->encryptMessageKey(*key(c.keyType), messageKey); }),
                  formatMessage(c.message));
        // The log was cleared in start. The first two rows therefore also show that storing a key
        // sends no command.
        EXPECT_EQ(!log().empty(), c.readsCard);
    }
}

TEST_F(SeccosHybridTest, CardMessageKeysOpenWithTheBanksPrivateKeyInOpenssl)
{
    start("04");
    storeBankKey();
    const TempDir folder;
    const std::string bankPem = (folder.path() / "bank.pem").string();
    writeTestFile(bankPem, privateKeyPkcs8Pem(bankKey().openssl.get()));
    for (const int32_t kind : {1, 0}) {
        SCOPED_TRACE(kind);
        const ByteArray messageKey = encrypter->generateMessageKey(kind);
        // Kind 0 yields 32 bytes, kind 1 yields 16.
        EXPECT_EQ(messageKey.size(), kind == 0 ? 32u : 16u);
        // Generating the key may involve the card, so its commands are dropped before the
        // encryption is watched.
        card->clearLog();
        const ByteArray encrypted = encrypter->encryptMessageKey(*key(2), messageKey);
        // An RSA cryptogram is as long as the modulus: 1024 bits make 128 bytes.
        EXPECT_EQ(encrypted.size(), 128u);
        for (const std::string& command : log()) {
            EXPECT_NE(command.substr(0, 4), "002A") << "the card encrypts nothing";
        }
        // pkeyutl expects PKCS #1 v1.5 padding unless told otherwise, so the match also confirms
        // the padding of the encrypter.
        EXPECT_EQ(opensslOutput({"pkeyutl", "-decrypt", "-inkey", bankPem}, textOf(encrypted)),
                  textOf(messageKey));
    }
}

TEST_F(SeccosHybridTest, OpensslMessageKeysDecipherWithTheKeyExchangeOrTheAuthenticationKey)
{
    const ByteArray messageKey = ByteArray::fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    // The length byte counts one byte more than the cryptogram, the leading 81: 192 + 1 is C1, and
    // 256 + 1 is 0101 in the extended form. The two MSE commands differ in the key reference, 03
    // against 02.
    const struct {
        const char* name;
        bool keyExchangeKey;
        std::string mse;
        // The start of PSO DECIPHER: 192 bytes (KE key, 1536 bits) in the
        // short form, 256 (AUT key) in the extended one.
        std::string decipher;
    } cases[] = {
        {"with KE key", true, "002241B80984038003FF89021130", "002A8086C181"},
        {"without KE key", false, "002241B80984038002FF89021130", "002A808600010181"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("04", c.keyExchangeKey);
        // The card's own public key of the user decryption key.
        const ByteArray encrypted =
            encryptedByCli(publicKeys->getRsaPublicKey(*key(3)), messageKey);
        card->clearLog();
        const ByteArray opened = decrypter->decryptMessageKeyDefault(*key(3), encrypted);
        EXPECT_EQ(opened, messageKey);
        // The opened key must carry the sensitive mark, which equality of the bytes does not show.
        EXPECT_TRUE(opened.isSensitive());
        const std::vector<std::string> sent = log();
        // Guards the index below: with fewer than two commands, size minus 2 would wrap around.
        ASSERT_GE(sent.size(), 2u);
        // Selections may come first, so the commands are counted from the end.
        EXPECT_EQ(sent.at(sent.size() - 2), c.mse);
        EXPECT_EQ(sent.back().substr(0, c.decipher.size()), c.decipher);
        // DF_SIG current, the key known: MSE and PSO DECIPHER only.
        card->clearLog();
        EXPECT_EQ(decrypter->deCryptMessageKey(*key(3), encrypted, 0), messageKey);
        EXPECT_EQ(log().size(), 2u);
    }
}

TEST_F(SeccosHybridTest, CryptogramLengthsChooseTheShortOrTheExtendedForm)
{
    start("04");
    const ByteArray messageKey = ByteArray::fromHex("A1A2A3A4A5A6A7A8A9AAABACADAEAFB0");
    // A short length byte reaches 255, and one byte is taken by the leading 81, so 254 is the
    // longest cryptogram for the short form. 128 gives hex 81 (129), while 255 already needs 0100
    // (256). The expected response length grows along, from 00 to 0000.
    const struct {
        uint32_t length;
        std::string header;
        std::string trailer;
    } cases[] = {
        {128, "002A80868181", "00"},
        {255, "002A808600010081", "0000"},
        {256, "002A808600010181", "0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The cryptogram below is filler that no key could open, so the card's answer is scripted
        // and the form of the command alone is tested.
        card->scriptAnswer(hex("002A8086"), {hex(messageKey.toHexString()), 0x9000});
        card->clearLog();
        EXPECT_EQ(decrypter->deCryptMessageKey(*key(3), ByteArray(c.length, 0x5C), 1), messageKey);
        const std::string sent = log().back();
        // Sizes are in hexadecimal characters, two per byte. For 128 this is 2 * (6 + 128 + 1) =
        // 270.
        EXPECT_EQ(sent.size(), 2 * (c.header.size() / 2 + c.length + c.trailer.size() / 2));
        EXPECT_EQ(sent.substr(0, c.header.size()), c.header);
        EXPECT_EQ(sent.substr(sent.size() - c.trailer.size()), c.trailer);
    }
}

TEST_F(SeccosHybridTest, DecryptionRefusesOtherKeyTypesBeforeAnyCommand)
{
    start("04");
    for (const int32_t type : {0, 2, 5, 6}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { decrypter->deCryptMessageKey(*key(type), ByteArray(128, 0x01), 1); }),
                  formatMessage(MessageId::InvalidClassDecryption))
            << type;
    }
    // Checked once after the loop: the log has not been cleared since start, so it covers the four
    // refused types together.
    EXPECT_TRUE(log().empty());
}
