/*
 * Checks the EBICS variant of the RDH-2 medium together with its companions for keys, counters,
 * key states and bank accesses. Each test lets open() write a key file and start a medium on it,
 * acts through the companions, and often calls reopen() so that the checks read what reached the
 * disk. Both calls return a reference to the one member opened_, so after a reopen() an older
 * reference sees the new medium as well. The key types are crossed against the plain format:
 * UserSigning stands for the file's decryption key pair and UserDigitalSigning for its signing key
 * pair.
 */
#include "../RdhDisk/RdhCompanionFixture.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "support/ExceptionMessage.h"

#include <memory>

using namespace SecurityApi;
using ZsTest::messageOf;
using ZsTest::RdhKind;

namespace {

class Rdh2DiskEbicsTest : public RdhCompanionTest {
protected:
    // Reads opened_ on each call, so the result follows a reopen(); a reference kept from before
    // one must not be used. The cast throws std::bad_cast if the medium is of another class.
    Rdh2DiskEbics& ebics() { return dynamic_cast<Rdh2DiskEbics&>(*opened_.medium); }

    // A new EBICS file with a password of four letters, started.
    std::unique_ptr<Rdh2DiskEbics> newTarget(const std::filesystem::path& target)
    {
        auto medium = std::make_unique<Rdh2DiskEbics>(DiskFile(target.string()), host_.container());
        // A single PIN answer is queued for create() and start() together.
        host_.answerPin("abcd");
        medium->create();
        medium->start();
        return medium;
    }
};

TEST_P(Rdh2DiskEbicsTest, ReadsAndWritesPlainRdh2Files)
{
    auto& opened = open();
    EXPECT_EQ(opened.medium->getMediaType(), 15);
    EXPECT_TRUE(opened.medium->isDigitalSignatureSupported());
    EXPECT_EQ(opened.medium->getMinPinLength(), 4);
    EXPECT_TRUE(opened.medium->isPinValid(ByteArray(std::string_view("abcd"))));
    opened.counter->setSignatureCounter(*keyOf(KeyType::UserDigitalSigning), 7);

    // A second medium, of the plain class, reads the same file while the first is still open, so
    // the counter of 7 must already be on disk.
    Rdh2Disk plain(DiskFile(path().string()), host_.container(), false);
    host_.answerPin(file_.options.password);
    plain.start();
    EXPECT_FALSE(plain.isDigitalSignatureSupported());
    // Connections are indexed from 0, whereas bank references start at 1: at(0) is the access with
    // reference 1.
    EXPECT_EQ(plain.getBankConnections().at(0).getSignatureCounter(), 7);
}

TEST_P(Rdh2DiskEbicsTest, HandsOutTheUserPrivateKeysByEbicsType)
{
    open();
    EXPECT_EQ(ebics().getUserPrivateKey(*keyOf(KeyType::UserSigning)),
              file_.userDecryptionKey->privateKey);
    EXPECT_EQ(ebics().getUserPrivateKey(*keyOf(KeyType::UserDigitalSigning)),
              file_.userSigningKey->privateKey);
    // UserDecryption is refused as a type, although the key pair it names in the plain format is
    // there and is reached as UserSigning.
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { ebics().getUserPrivateKey(*keyOf(KeyType::UserDecryption)); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
    // The buffer type itself is accepted; the call fails because no new signing key is waiting in
    // this file.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { ebics().getUserPrivateKey(*keyOf(KeyType::UserDigitalSigningBuffer)); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));
}

TEST_P(Rdh2DiskEbicsTest, CompanionsTranslateTheEbicsKeyTypes)
{
    auto& opened = open();
    const KeyInfo signature = opened.keyInfo->getKeyInfo(*keyOf(KeyType::UserDigitalSigning));
    EXPECT_EQ(signature.getKeyNumber(), 2);
    EXPECT_EQ(opened.publicKeys->getKey(*keyOf(KeyType::UserDigitalSigning)).getModulus(),
              file_.userSigningKey->publicKey.getModulus());
    EXPECT_EQ(opened.publicKeys->getKey(*keyOf(KeyType::UserSigning)).getModulus(),
              file_.userDecryptionKey->publicKey.getModulus());
    // An access has one counter for both types: the 9 set under UserDigitalSigning is read back
    // under UserSigning.
    opened.counter->setSignatureCounter(*keyOf(KeyType::UserDigitalSigning), 9);
    EXPECT_EQ(opened.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 9);
    EXPECT_THROW(opened.counter->getSignatureCounter(*keyOf(KeyType::UserDigitalSigningBuffer)),
                 ParameterException);
    EXPECT_EQ(opened.keys->getDigitalSigningKeyBuffer(file_.account)->getKeyType(),
              KeyType::UserDigitalSigningBuffer);
}

TEST_P(Rdh2DiskEbicsTest, NewKeysNeedNoActiveKeysAndLeaveTheFlagsAsTheyWere)
{
    ZsTest::RdhKeyFileOptions options;
    // Only the bank signing key is marked validated, so the user keys count as inactive when the
    // new key is generated.
    options.keyState = KeyState().setBankSigningKeyValidated(true);
    auto& opened = open(options);
    opened.generator->generateKeys(*keyOf(KeyType::UserDigitalSigningBuffer));
    auto& again = reopen();
    KeyState state = again.keyStates->getKeyState(file_.account);
    EXPECT_FALSE(state.isUserSigningKeyActive());
    // Only the new signing key waits: neither buffer flag reads true.
    EXPECT_FALSE(state.isSignatureKeyBuffered() || state.isDecryptionKeyBuffered());
    const PublicKeyRSA waiting =
        again.publicKeys->getKey(*keyOf(KeyType::UserDigitalSigningBuffer));
    EXPECT_EQ(waiting.getModulus().size(), ZsTest::kEbicsSignatureKeyLength);
    EXPECT_EQ(waiting.getKeyVersion(), 2);
    // A waiting key is not overwritten: a second request for the same buffer fails until the first
    // key has been dealt with.
    EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                  again.generator->generateKeys(*keyOf(KeyType::UserDigitalSigningBuffer));
              }),
              formatMessage(MessageId::SignatureKeyNotYetValidated));

    // Fills the other buffer. With both new keys waiting, the two buffer flags turn true together.
    again.generator->generateKeys(*keyOf(KeyType::UserSigningBuffer));
    state = reopen().keyStates->getKeyState(file_.account);
    EXPECT_TRUE(state.isSignatureKeyBuffered() && state.isDecryptionKeyBuffered());
    // The key made as UserSigningBuffer occupies the decryption buffer, so asking for
    // UserDecryptionBuffer meets the same refusal.
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { opened_.generator->generateKeys(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::DecryptionKeyNotYetValidated));
    // Types of active keys are turned down whatever the buffers hold, because new keys go into
    // buffers only.
    for (const int32_t type : {KeyType::UserDecryption, KeyType::UserDigitalSigning}) {
        EXPECT_EQ(
            messageOf<ParameterException>([&] { opened_.generator->generateKeys(*keyOf(type)); }),
            formatMessage(MessageId::UserKeysCanGeneratedBuffersOnly))
            << type;
    }
}

TEST_P(Rdh2DiskEbicsTest, ActivatesByEbicsTypes)
{
    auto& opened = open();
    opened.generator->generateKeys(*keyOf(KeyType::UserDigitalSigningBuffer));
    // Activating the buffer type makes the waiting key the active one, which the version 2 under
    // the plain type shows.
    opened.keyStates->activateKey(*keyOf(KeyType::UserDigitalSigningBuffer));
    EXPECT_EQ(opened.keyInfo->getKeyInfo(*keyOf(KeyType::UserDigitalSigning)).getKeyVersion(), 2);
    opened.keyStates->deactivateKey(*keyOf(KeyType::UserDigitalSigning));
    EXPECT_FALSE(opened.keyStates->getKeyState(file_.account).isUserSigningKeyActive());
    // With the active type, activateKey() just sets the flag again that deactivateKey() cleared.
    opened.keyStates->activateKey(*keyOf(KeyType::UserDigitalSigning));
    EXPECT_TRUE(opened.keyStates->getKeyState(file_.account).isUserSigningKeyActive());
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  opened.keyStates->deactivateKey(*keyOf(KeyType::UserDigitalSigningBuffer));
              }),
              formatMessage(MessageId::InvalidKeyTypePassed));
}

TEST_P(Rdh2DiskEbicsTest, ValidatingABankKeyMakesBothKeyPairsOfTheirLengths)
{
    ZsTest::RdhKeyFileOptions options;
    // The file starts without user keys and with no state flag set, so the keys found later can
    // only come from the activation.
    options.withUserKeys = false;
    options.keyState = KeyState();
    auto& opened = open(options);
    // Activating the bank's encryption key also generates the missing user key pairs, each with
    // its own modulus length.
    opened.keyStates->activateKey(*keyOf(KeyType::BankEncryption));
    auto& again = reopen();
    EXPECT_EQ(again.publicKeys->getKey(*keyOf(KeyType::UserSigning)).getModulus().size(),
              ZsTest::kEbicsAuthenticationKeyLength);
    EXPECT_EQ(again.publicKeys->getKey(*keyOf(KeyType::UserDigitalSigning)).getModulus().size(),
              ZsTest::kEbicsSignatureKeyLength);
    EXPECT_TRUE(again.keyStates->getKeyState(file_.account).isBankCipherKeyValidated());
}

TEST_P(Rdh2DiskEbicsTest, CopiesABankAccessWithItsBanksKeysToANewFile)
{
    auto& opened = open();
    BankingAccount other = ZsTest::rdhTestAccount();
    other.setBankCode("87654321");
    other.setUserId("OTHER");
    opened.banks->addBank(other);
    other.setBankReference(2);
    // Gives the second bank a key of its own, which must not travel along when the first access is
    // copied.
    opened.publicKeys->setKey(
        *keyOf(KeyType::BankSignature, other),
        PublicKeyRSA(ByteArray(200, 0xC5), ByteArray::fromHex("010001"), 1, 1, "other bank"));

    const std::filesystem::path target = dir_.path() / "copy.key";
    auto copy = newTarget(target);
    ebics().copyBankAccountTo(file_.account, *copy);
    // Copying the same access again adds another one instead of replacing the first.
    ebics().copyBankAccountTo(file_.account, *copy);
    BankingAccount missing = file_.account;
    // The source holds references 1 and 2, so 3 names no access.
    missing.setBankReference(3);
    EXPECT_EQ(messageOf<BankNotFoundException>([&] { ebics().copyBankAccountTo(missing, *copy); }),
              formatMessage(MessageId::BankNotFoundMedium));

    auto read = ZsTest::makeRdhMediumWithCompanions(RdhKind::Rdh2Ebics, target, host_.container());
    host_.answerPin("abcd");
    read.medium->start();
    auto& reread = dynamic_cast<Rdh2DiskEbics&>(*read.medium);
    EXPECT_EQ(reread.getBankConnections().count(), 2u);
    // Two copies with two bank keys each make 4; the key of the other bank would have raised the
    // count.
    EXPECT_EQ(reread.getBankKeys().count(), 4u);
    // The private key comes out unchanged although the copy is opened with its own password, not
    // that of the source.
    EXPECT_EQ(reread.getUserPrivateKey(*keyOf(KeyType::UserSigning)),
              file_.userDecryptionKey->privateKey);
    read.generator->generateKeys(*keyOf(KeyType::UserDigitalSigningBuffer));
    EXPECT_EQ(read.keyInfo->getKeyInfo(*keyOf(KeyType::UserDigitalSigningBuffer)).getKeyVersion(),
              2);
}

// Only this kind is used, since ebics() needs an Rdh2DiskEbics.
INSTANTIATE_TEST_SUITE_P(Ebics, Rdh2DiskEbicsTest, testing::Values(RdhKind::Rdh2Ebics));

} // namespace
