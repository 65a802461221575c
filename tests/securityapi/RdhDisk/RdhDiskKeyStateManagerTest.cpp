/*
 * Checks how key states change in a key file: activating, deactivating and locking keys, and the
 * user keys that are made when a bank key is validated. Most tests choose through
 * RdhKeyFileOptions which keys and flags the file starts with, make one call on keyStates, and
 * read the state back through getKeyState(). A call that must be stored is followed by reopen(),
 * and a call that must fail is checked for its message and, in places, for an unchanged file. The
 * last test works without the shared fixture, because it has to edit a bank connection of an
 * Rdh2Disk directly.
 */
#include "RdhCompanionFixture.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskKeyStateManager.h"
#include "support/ExceptionMessage.h"

#include <functional>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

class RdhDiskKeyStateManagerTest : public RdhCompanionTest {};

// Starting from a default KeyState means that a flag found set later comes from the call under
// test and not from the file.
KeyState noFlags()
{
    return KeyState();
}

TEST_P(RdhDiskKeyStateManagerTest, EitherBankKeyValidatesBoth)
{
    ZsTest::RdhKeyFileOptions options;
    options.keyState = noFlags();
    // Only the signing key is in the file, so the cipher flag seen below cannot come from
    // activating an encryption key.
    options.withBankEncryptionKey = false;
    auto& opened = open(options);
    opened.keyStates->activateKey(*keyOf(KeyType::BankSignature));
    KeyState state = opened.keyStates->getKeyState(file_.account);
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isBankCipherKeyValidated());
    // Written: a new medium reads the same.
    EXPECT_TRUE(reopen().keyStates->getKeyState(file_.account).isBankCipherKeyValidated());

    // The snapshot is taken while both flags are set, so that the deactivation shows up as a
    // difference in the file.
    const std::string before = fileBytes();
    opened_.keyStates->deactivateKey(*keyOf(KeyType::BankSignature));
    // Validation covers both bank keys, but the call must name a key that is present. Naming the
    // absent encryption key fails, and the signing flag just cleared stays cleared.
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { opened_.keyStates->activateKey(*keyOf(KeyType::BankEncryption)); }),
              formatMessage(MessageId::BankEncryptionKeyCannotValidatedBecauseDoes));
    EXPECT_FALSE(opened_.keyStates->getKeyState(file_.account).isBankSigningKeyValidated());
    EXPECT_TRUE(fileBytes() != before); // the deactivation was written
}

TEST_P(RdhDiskKeyStateManagerTest, AMissingBankKeyChangesNothing)
{
    // The mirror case: the encryption key is present, but the signing key that the call names is
    // not.
    ZsTest::RdhKeyFileOptions options;
    options.keyState = noFlags();
    options.withBankSigningKey = false;
    auto& opened = open(options);
    const std::string before = fileBytes();
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { opened.keyStates->activateKey(*keyOf(KeyType::BankSignature)); }),
              formatMessage(MessageId::BankKeySignatureVerificationCannotValidatedBecause));
    // The failure has to come before anything is written, so the file is compared as a whole and
    // not only by its flags.
    EXPECT_TRUE(fileBytes() == before);
    EXPECT_FALSE(opened.keyStates->getKeyState(file_.account).isBankSigningKeyValidated());
}

TEST_P(RdhDiskKeyStateManagerTest, ValidatingABankKeyMakesUserKeysOfTheBanksLength)
{
    ZsTest::RdhKeyFileOptions options;
    options.keyState = noFlags();
    options.withUserKeys = false;
    auto& opened = open(options);
    // Activating a user key does not create it; without user keys in the file the call fails. Only
    // validating a bank key, below, makes them.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.keyStates->activateKey(*keyOf(KeyType::UserSigning)); }),
              formatMessage(MessageId::SignatureKeyMissing));

    // One activation must produce both user keys and store them, which is why they are read from a
    // reopened medium.
    opened.keyStates->activateKey(*keyOf(KeyType::BankEncryption));
    auto& again = reopen();
    for (const int32_t type : {KeyType::UserSigning, KeyType::UserDecryption}) {
        const PublicKeyRSA key = again.publicKeys->getKey(*keyOf(type));
        EXPECT_EQ(key.getModulus().size(), 128u) << type; // the bank signing key's length
        EXPECT_EQ(key.getKeyVersion(), 1) << type;
    }
    // A newly made signing key starts its counter at 1, not at 0.
    EXPECT_EQ(again.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 1);
    // The call names only the decryption key, yet both user flags must be set afterwards.
    again.keyStates->activateKey(*keyOf(KeyType::UserDecryption));
    const KeyState state = again.keyStates->getKeyState(file_.account);
    EXPECT_TRUE(state.isUserSigningKeyActive() && state.isUserCipherKeyActive());
}

TEST_P(RdhDiskKeyStateManagerTest, KeyTypesOutsideTheFileAreRefused)
{
    auto& opened = open();
    using Call = std::function<void(int32_t)>;
    const Call activate = [&](int32_t type) { opened.keyStates->activateKey(*keyOf(type)); };
    const Call deactivate = [&](int32_t type) { opened.keyStates->deactivateKey(*keyOf(type)); };
    // UserSigningBuffer is listed for deactivate only. Activating it is a valid request that fails
    // with KeyNotFoundException when no key waits, as ActivatingANewKeyNeedsOneToWait shows.
    const struct {
        const char* operation;
        Call call;
        int32_t type;
    } cases[] = {
        {"activate", activate, KeyType::UserDigitalSigning},
        {"activate", activate, KeyType::UserDigitalSigningBuffer},
        {"activate", activate, -1},
        {"deactivate", deactivate, KeyType::UserDigitalSigning},
        {"deactivate", deactivate, KeyType::UserDigitalSigningBuffer},
        {"deactivate", deactivate, KeyType::UserSigningBuffer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf<ParameterException>([&] { c.call(c.type); }),
                  formatMessage(MessageId::InvalidKeyTypePassed))
            << c.operation << " " << c.type;
    }
}

TEST_P(RdhDiskKeyStateManagerTest, DeactivatingAndActivatingUserKeys)
{
    auto& opened = open();
    // User flags also move as a pair: deactivating the decryption key clears both, and activating
    // the signing key further down sets both again. The validation of the bank keys must not be
    // touched.
    opened.keyStates->deactivateKey(*keyOf(KeyType::UserDecryption));
    KeyState state = reopen().keyStates->getKeyState(file_.account);
    EXPECT_FALSE(state.isUserSigningKeyActive() || state.isUserCipherKeyActive());
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    opened_.keyStates->activateKey(*keyOf(KeyType::UserSigning));
    state = reopen().keyStates->getKeyState(file_.account);
    EXPECT_TRUE(state.isUserSigningKeyActive() && state.isUserCipherKeyActive());
}

TEST_P(RdhDiskKeyStateManagerTest, LocksForGoodAndKeepsTheRahFlagOnlyOnRdh10)
{
    auto& opened = open();
    opened.keyStates->lockKeys(file_.account);
    EXPECT_TRUE(reopen().keyStates->getKeyState(file_.account).isLocked());
    // Locking has no way back on these media, so unlockKeys() refuses whatever the state is.
    EXPECT_EQ(
        messageOf<NotSupportedException>([&] { opened_.keyStates->unlockKeys(file_.account); }),
        formatMessage(MessageId::KeyUnlockNotSupportedDisk, mediumName()));
    // The flag exists only in the RDH10 variant. For the other one the refusal is the whole check,
    // and the test ends here.
    if (!isRdh10()) {
        EXPECT_EQ(messageOf<NotSupportedException>([&] { opened_.keyStates->setRah(1, true); }),
                  formatMessage(MessageId::RahNotSupportedDisk, "RDH2"));
        return;
    }
    // Accesses are counted from 1, so 0 is out of bounds although it would be a valid array index.
    EXPECT_EQ(messageOf<ParameterException>([&] { opened_.keyStates->setRah(0, true); }),
              formatMessage(MessageId::ElementOutBounds));
    opened_.keyStates->setRah(1, true);
    EXPECT_TRUE(reopen().keyStates->getKeyState(file_.account).isRah());
}

TEST_P(RdhDiskKeyStateManagerTest, TheBankReferenceMustNameAnAccess)
{
    auto& opened = open();
    BankingAccount third = file_.account;
    // The file has a single access, so 3 lies past the end. That is a ParameterException, while an
    // unset reference of -1 is a ContentException; callers can tell the two apart.
    third.setBankReference(3);
    EXPECT_EQ(messageOf<ParameterException>([&] { opened.keyStates->getKeyState(third); }),
              formatMessage(MessageId::ElementOutBounds));
    BankingAccount unset = ZsTest::rdhTestAccount();
    unset.setBankReference(-1);
    EXPECT_EQ(messageOf<ContentException>([&] { opened.keyStates->lockKeys(unset); }),
              formatMessage(MessageId::BankReferenceNotSet));
}

TEST_P(RdhDiskKeyStateManagerTest, ActivatingANewKeyNeedsOneToWait)
{
    auto& opened = open();
    // The default file has current user keys but no waiting ones. Activating a buffered type must
    // report that and not activate the current key instead.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.keyStates->activateKey(*keyOf(KeyType::UserSigningBuffer)); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.keyStates->activateKey(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::BufferedDecryptionKeyMissing));
}

INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskKeyStateManagerTest);

// Validating a bank key makes only the user key that is missing; the one
// the bank may already know stays.
TEST(Rdh2DiskKeyStateManager, MakesOnlyTheMissingUserKey)
{
    ZsTest::TempDir dir;
    ZsTest::ScriptedCallbacks host;
    ZsTest::RdhKeyFileOptions options;
    options.withUserKeys = false;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    Rdh2Disk medium(DiskFile(file.path.string()), host.container(), false);
    // The answer has to be queued before start(), which asks the host for the password.
    host.answerPin(options.password);
    medium.start();
    // The connection is a local copy, so the new key reaches the medium only through store().
    // Version 4 differs from the 1 given to newly made keys, which makes a replaced key easy to
    // spot.
    Rdh2DiskFileBankConnection connection = medium.getBankConnections().at(0);
    connection.setSigningKey(4, file.userSigningKey->privateKey);
    medium.getBankConnections().store(0, connection);

    Rdh2DiskKeyStateManager keyStates(&medium);
    const std::string before = ZsTest::readTestFile(file.path);
    // One user key is not enough: the signing key named in the call exists, but the absent
    // decryption key still blocks the activation and nothing is written.
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] {
                  keyStates.activateKey(*KeyIdentifier::create(KeyType::UserSigning, file.account));
              }),
              formatMessage(MessageId::DecryptionKeyMissing));
    EXPECT_TRUE(ZsTest::readTestFile(file.path) == before);
    keyStates.activateKey(*KeyIdentifier::create(KeyType::BankSignature, file.account));
    // Fetched again because the earlier copy does not follow changes in the medium. The signing
    // key must still be the stored one with version 4, while the decryption key is new, with
    // version 1 and a modulus of 128 bytes.
    const Rdh2DiskFileBankConnection after = medium.getBankConnections().at(0);
    EXPECT_EQ(after.getSigningKey().getPrivateKey(), file.userSigningKey->privateKey);
    EXPECT_EQ(after.getSigningKey().getKeyVersion(), 4u);
    EXPECT_EQ(after.getDecryptionKey().getKeyVersion(), 1u);
    EXPECT_EQ(after.getDecryptionKey().getModulus().size(), 128u);
}

} // namespace
