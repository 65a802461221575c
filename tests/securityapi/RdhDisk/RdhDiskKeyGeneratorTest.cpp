/*
 * Checks the generation of new user keys, which go into a buffer beside the keys in use until they
 * are activated. The tests generate, reopen the file and look at the result through the other
 * companion objects, so a key has to be stored and not just held in memory. Refused requests must
 * leave the file as it was.
 */
#include "RdhCompanionFixture.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

class RdhDiskKeyGeneratorTest : public RdhCompanionTest {};

TEST_P(RdhDiskKeyGeneratorTest, NewKeysWaitInTheBufferWithTheNextVersion)
{
    auto& opened = open();
    opened.generator->generateKeys(*keyOf(KeyType::UserSigningBuffer));
    auto& again = reopen();
    EXPECT_TRUE(again.keyStates->getKeyState(file_.account).isSignatureKeyBuffered());
    PublicKeyRSA waiting = again.publicKeys->getKey(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(waiting.getKeyVersion(), 2);
    // As long as the bank's encryption key: 1032 bits.
    EXPECT_EQ(waiting.getModulus().size(), 129u);
    // A waiting key must not be overwritten, so a second request is refused until activateKey has
    // moved the first one into use.
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { again.generator->generateKeys(*keyOf(KeyType::UserSigningBuffer)); }),
              formatMessage(MessageId::SignatureKeyNotYetValidated));

    // The version follows the key in use, also after an activation.
    again.keyStates->activateKey(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(again.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 2);
    // Succeeds because the activation emptied the buffer. Version 2 is now in use, so the next key
    // gets 3.
    again.generator->generateKeys(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(reopen().keyInfo->getKeyInfo(*keyOf(KeyType::UserSigningBuffer)).getKeyVersion(), 3);

    // A signing key is waiting again at this point, yet the decryption key can be generated: each
    // buffer is checked for itself. The refused second attempt leaves its version at 2.
    opened_.generator->generateKeys(*keyOf(KeyType::UserDecryptionBuffer));
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { opened_.generator->generateKeys(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::DecryptionKeyNotYetValidated));
    EXPECT_EQ(reopen().keyInfo->getKeyInfo(*keyOf(KeyType::UserDecryptionBuffer)).getKeyVersion(),
              2);
}

TEST_P(RdhDiskKeyGeneratorTest, RefusesWhatItCannotGenerate)
{
    ZsTest::RdhKeyFileOptions inactive;
    inactive.keyState = KeyState().setBankSigningKeyValidated(true);
    ZsTest::RdhKeyFileOptions withoutEncryptionKey;
    withoutEncryptionKey.withBankEncryptionKey = false;
    const struct {
        const char* name;
        ZsTest::RdhKeyFileOptions options;
        int32_t type;
        MessageId message;
    } cases[] = {
        {"current signing key",
         {},
         KeyType::UserSigning,
         MessageId::UserKeysCanGeneratedBuffersOnly},
        {"decryption key", {}, KeyType::UserDecryption, MessageId::UserKeysCanGeneratedBuffersOnly},
        {"digital-signature key",
         {},
         KeyType::UserDigitalSigning,
         MessageId::UserKeysCanGeneratedBuffersOnly},
        {"keys not active", inactive, KeyType::UserSigningBuffer,
         MessageId::InitialKeysNotYetValidated},
    };
    for (const auto& c : cases) {
        auto& opened = open(c.options);
        const std::string before = fileBytes();
        // The cases may throw different exception classes, so the base class is caught and the
        // message decides.
        try {
            opened.generator->generateKeys(*keyOf(c.type));
            ADD_FAILURE() << c.name;
        } catch (const BaseException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(c.message)) << c.name;
        }
        // Compared as a plain truth value, which keeps a failure from printing the whole binary
        // file.
        EXPECT_TRUE(fileBytes() == before) << c.name;
    }
    // New user keys take their length from the bank's encryption key, so without it none can be
    // made. The bank code appears in the message with its trailing blanks, which the expected text
    // has to repeat.
    auto& opened = open(withoutEncryptionKey);
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.generator->generateKeys(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::BankKeysMissingBankCodeCountryCode,
                            "12345678                      ", "280"));
}

INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskKeyGeneratorTest);

} // namespace
