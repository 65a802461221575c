#include "Rdh1MediumFixture.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"

#include <functional>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

const ByteArray kKeyName(std::string_view("USERIDVV"));

Rdh1DiskFileUserKeyRing ring(uint16_t number, unsigned char signingVersion,
                             unsigned char cipherVersion)
{
    return ZsTest::makeRdh1Ring(kKeyName, number, ZsTest::rdh1UserSigningKey().privateKey,
                                ZsTest::rdh1UserCipherKey().privateKey, signingVersion,
                                cipherVersion);
}

std::vector<uint16_t> ringNumbers(const Rdh1Disk& medium)
{
    std::vector<uint16_t> numbers;
    for (const Rdh1DiskFileUserKeyRing& r : medium.getUserKeyRings()) {
        numbers.push_back(Rdh1DiskFileUserKeyRingVector::numberOf(r));
    }
    return numbers;
}

struct RingCase {
    const char* name;
    std::vector<int32_t> activations;
    uint16_t ringInUse;
    std::vector<uint16_t> ringsLeft;
};

class Rdh1RingActivation : public Rdh1MediumTest, public testing::WithParamInterface<RingCase> {};

// Rings 1 (signing version 1, cipher version 1; in use), 2 (2, 1), 3 (1, 2)
// and 4 (2, 2), as renewing the signing key and then the cipher key leaves
// them.
TEST_P(Rdh1RingActivation, MovesTheAccessToTheRingThatRenewsJustThatKey)
{
    ZsTest::Rdh1KeyFileOptions options;
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{ring(1, 1, 1), ring(2, 2, 1),
                                                         ring(3, 1, 2), ring(4, 2, 2)};
    open(options);
    for (const int32_t type : GetParam().activations) {
        factory_->getKeyStateManager()->activateKey(*keyOf(type));
    }
    reopen();
    EXPECT_EQ(medium().getBankConnections().at(0).getKeyRingNumber(), GetParam().ringInUse);
    EXPECT_EQ(ringNumbers(medium()), GetParam().ringsLeft);
    const KeyState state = factory_->getKeyStateManager()->getKeyState(accountOf());
    EXPECT_TRUE(state.isUserSigningKeyActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rdh1RingActivation,
    testing::Values(RingCase{"Signing", {KeyType::UserSigningBuffer}, 2, {2, 3, 4}},
                    RingCase{"SigningThenCipher",
                             {KeyType::UserSigningBuffer, KeyType::UserDecryptionBuffer},
                             4,
                             {4}},
                    RingCase{"Cipher", {KeyType::UserDecryptionBuffer}, 3, {3, 4}},
                    RingCase{"CipherThenSigning",
                             {KeyType::UserDecryptionBuffer, KeyType::UserSigningBuffer},
                             4,
                             {4}}),
    [](const testing::TestParamInfo<RingCase>& shown) { return shown.param.name; });

TEST_F(Rdh1MediumTest, ARingStillUsedByAnotherAccessStays)
{
    Rdh1DiskFileBankConnection second = ZsTest::rdh1TestConnection();
    second.setUserId(ByteArray(std::string_view("USER2")));
    ZsTest::Rdh1KeyFileOptions options;
    options.connections =
        std::vector<Rdh1DiskFileBankConnection>{ZsTest::rdh1TestConnection(), second};
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{ring(1, 1, 1), ring(2, 2, 1)};
    open(options);
    factory_->getKeyStateManager()->activateKey(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(ringNumbers(medium()), (std::vector<uint16_t>{1, 2}));
    factory_->getKeyStateManager()->activateKey(*keyOf(KeyType::UserSigningBuffer, 2));
    EXPECT_EQ(ringNumbers(medium()), (std::vector<uint16_t>{2}));
}

struct RefusalCase {
    const char* name;
    std::function<void(ZsTest::Rdh1KeyFileOptions&)> file;
    std::function<void(Rdh1DiskFactory&)> call;
    std::string message;
};

class Rdh1KeyRefusal : public Rdh1MediumTest, public testing::WithParamInterface<RefusalCase> {};

// Every refusal comes before anything is changed: the file stays as it was.
TEST_P(Rdh1KeyRefusal, LeavesTheFileAsItWas)
{
    ZsTest::Rdh1KeyFileOptions options;
    if (GetParam().file) {
        GetParam().file(options);
    }
    open(options);
    const std::string before = fileBytes();
    try {
        GetParam().call(*factory_);
        ADD_FAILURE() << "no exception";
    } catch (const BaseException& e) {
        EXPECT_EQ(e.getMessage(), GetParam().message);
    }
    EXPECT_EQ(fileBytes(), before);
}

HeapObjectPtr<KeyIdentifier> key(int32_t type, int16_t reference = 1)
{
    BankingAccount account;
    account.setBankReference(reference);
    return KeyIdentifier::create(type, account);
}

void onlyBankKey(ZsTest::Rdh1KeyFileOptions& options, int32_t type)
{
    options.bankKeys = std::vector<Rdh1DiskFileBankKey>{ZsTest::rdh1TestBankKey(type)};
}

void twoAccesses(ZsTest::Rdh1KeyFileOptions& options)
{
    Rdh1DiskFileBankConnection second = ZsTest::rdh1TestConnection();
    second.setBankCode(ByteArray(std::string_view("50010517")));
    options.connections =
        std::vector<Rdh1DiskFileBankConnection>{ZsTest::rdh1TestConnection(), second};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rdh1KeyRefusal,
    testing::Values(
        RefusalCase{"UserKeysWithoutCipherKey",
                    [](ZsTest::Rdh1KeyFileOptions& options) {
                        Rdh1DiskFileUserKeyRing only(kKeyName);
                        only.setKeyRingNumber(1);
                        only.addSigningKey(1, ZsTest::rdh1UserSigningKey().privateKey);
                        options.rings = std::vector<Rdh1DiskFileUserKeyRing>{only};
                    },
                    [](Rdh1DiskFactory& f) {
                        f.getKeyStateManager()->activateKey(*key(KeyType::UserDecryption));
                    },
                    formatMessage(MessageId::BankKeysCannotValidatedNotBothThem)},
        RefusalCase{"BankSigningKeyMissing",
                    [](ZsTest::Rdh1KeyFileOptions& o) { onlyBankKey(o, KeyType::BankEncryption); },
                    [](Rdh1DiskFactory& f) {
                        f.getKeyStateManager()->activateKey(*key(KeyType::BankSignature));
                    },
                    formatMessage(MessageId::BankKeySignatureVerificationCannotValidatedBecause)},
        RefusalCase{"BankCipherKeyMissing",
                    [](ZsTest::Rdh1KeyFileOptions& o) { onlyBankKey(o, KeyType::BankSignature); },
                    [](Rdh1DiskFactory& f) {
                        f.getKeyStateManager()->activateKey(*key(KeyType::BankEncryption));
                    },
                    formatMessage(MessageId::BankEncryptionKeyCannotValidatedBecauseDoes)},
        RefusalCase{
            "NoBufferedRing",
            {},
            [](Rdh1DiskFactory& f) {
                f.getKeyStateManager()->activateKey(*key(KeyType::UserSigningBuffer));
            },
            formatMessage(MessageId::BufferedKeyMissingBankCodeCountryCode, "12030000", "280")},
        RefusalCase{"DeactivateRenewedKey",
                    {},
                    [](Rdh1DiskFactory& f) {
                        f.getKeyStateManager()->deactivateKey(*key(KeyType::UserSigningBuffer));
                    },
                    formatMessage(MessageId::InvalidKeyTypePassed)},
        RefusalCase{
            "Unlock",
            {},
            [](Rdh1DiskFactory& f) { f.getKeyStateManager()->unlockKeys(BankingAccount()); },
            formatMessage(MessageId::KeyUnlockNotSupportedDisk, "RDH1")},
        RefusalCase{"Rah",
                    {},
                    [](Rdh1DiskFactory& f) { f.getKeyStateManager()->setRah(7, true); },
                    formatMessage(MessageId::RahNotSupportedDisk, "RDH1")},
        RefusalCase{"GenerateCurrentKey",
                    {},
                    [](Rdh1DiskFactory& f) {
                        f.getKeyGenerator()->generateKeys(*key(KeyType::UserSigning));
                    },
                    formatMessage(MessageId::UserKeysCanGeneratedBuffersOnly)},
        RefusalCase{"GenerateBeforeInitialKeysActive",
                    [](ZsTest::Rdh1KeyFileOptions& options) {
                        Rdh1DiskFileBankConnection inactive = ZsTest::rdh1TestConnection();
                        inactive.setKeyState(
                            KeyState(false, false, true, true, false, false, false, false));
                        options.connections = std::vector<Rdh1DiskFileBankConnection>{inactive};
                    },
                    [](Rdh1DiskFactory& f) {
                        f.getKeyGenerator()->generateKeys(*key(KeyType::UserSigningBuffer));
                    },
                    formatMessage(MessageId::InitialKeysNotYetValidatedAllBanks)},
        RefusalCase{
            "BufferedInfoWhileTheNewestRingIsInUse",
            {},
            [](Rdh1DiskFactory& f) {
                f.getKeyInfoManager()->getKeyInfo(*key(KeyType::UserSigningBuffer));
            },
            formatMessage(MessageId::BufferedUserKeyBankMissingBankCode, "12030000", "280")},
        RefusalCase{
            "BankCipherKeyInfoOfABankWithoutOne",
            [](ZsTest::Rdh1KeyFileOptions& o) { onlyBankKey(o, KeyType::BankSignature); },
            [](Rdh1DiskFactory& f) {
                f.getKeyInfoManager()->getKeyInfo(*key(KeyType::BankEncryption));
            },
            formatMessage(MessageId::BankKeysMissingBankCodeCountryCode, "12030000", "280")},
        RefusalCase{"DigitalSigningKey",
                    {},
                    [](Rdh1DiskFactory& f) {
                        f.getKeyManager()->getDigitalSigningKeyBuffer(BankingAccount());
                    },
                    formatMessage(MessageId::GetDigitalSigningKeyBufferNotSupportedDisks, "RDH1")}),
    [](const testing::TestParamInfo<RefusalCase>& shown) { return shown.param.name; });

TEST_F(Rdh1MediumTest, OneBankKeyValidatedReadsAsBothAndLockingIsStored)
{
    ZsTest::Rdh1KeyFileOptions options;
    Rdh1DiskFileBankConnection fresh = ZsTest::rdh1TestConnection();
    fresh.setKeyState(KeyState(true, true, false, false, false, false, false, false));
    options.connections = std::vector<Rdh1DiskFileBankConnection>{fresh};
    onlyBankKey(options, KeyType::BankSignature);
    open(options);
    KeyStateManager& states = *factory_->getKeyStateManager();
    states.activateKey(*keyOf(KeyType::BankSignature));
    states.lockKeys(accountOf());
    reopen();
    KeyState state = factory_->getKeyStateManager()->getKeyState(accountOf());
    EXPECT_TRUE(state.isBankCipherKeyValidated());
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isLocked());
    factory_->getKeyStateManager()->deactivateKey(*keyOf(KeyType::BankSignature));
    state = factory_->getKeyStateManager()->getKeyState(accountOf());
    EXPECT_FALSE(state.isBankCipherKeyValidated());
    EXPECT_FALSE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isUserSigningKeyActive());
}

class Rdh1UserKeyDeactivation : public Rdh1MediumTest,
                                public testing::WithParamInterface<int32_t> {};

// Either user key switches both off, as a new set-up of the access needs;
// the bank keys stay validated and the keys stay in the file.
TEST_P(Rdh1UserKeyDeactivation, ClearsBothUserKeysUntilTheyAreActivatedAgain)
{
    open();
    factory_->getKeyStateManager()->deactivateKey(*keyOf(GetParam()));
    reopen();
    KeyState state = factory_->getKeyStateManager()->getKeyState(accountOf());
    EXPECT_FALSE(state.isUserSigningKeyActive());
    EXPECT_FALSE(state.isUserCipherKeyActive());
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isBankCipherKeyValidated());
    EXPECT_EQ(ringNumbers(medium()), (std::vector<uint16_t>{1}));

    factory_->getKeyStateManager()->activateKey(*keyOf(KeyType::UserSigning));
    reopen();
    state = factory_->getKeyStateManager()->getKeyState(accountOf());
    EXPECT_TRUE(state.isUserSigningKeyActive());
    EXPECT_TRUE(state.isUserCipherKeyActive());
}

INSTANTIATE_TEST_SUITE_P(KeyTypes, Rdh1UserKeyDeactivation,
                         testing::Values(KeyType::UserSigning, KeyType::UserDecryption),
                         [](const testing::TestParamInfo<int32_t>& shown) {
                             return shown.param == KeyType::UserSigning ? "Signing" : "Cipher";
                         });

// A renewed signing key waits at every bank until each activates it; the
// next renewal of that kind waits for the last of them.
TEST_F(Rdh1MediumTest, ARenewedKeyMustBeActivatedByEveryBankBeforeTheNext)
{
    ZsTest::Rdh1KeyFileOptions options;
    twoAccesses(options);
    open(options);
    KeyInfoManager& info = *factory_->getKeyInfoManager();
    factory_->getKeyGenerator()->generateKeys(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(info.getKeyInfo(*keyOf(KeyType::UserSigningBuffer)).getKeyVersion(), 2);
    EXPECT_EQ(info.getKeyInfo(*keyOf(KeyType::UserSigning)).getKeyVersion(), 1);
    factory_->getKeyStateManager()->activateKey(*keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(info.getKeyInfo(*keyOf(KeyType::UserSigning)).getKeyVersion(), 2);
    EXPECT_EQ(info.getKeyInfo(*keyOf(KeyType::UserSigning)).getKeyNumber(), 1);
    EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                  factory_->getKeyGenerator()->generateKeys(*keyOf(KeyType::UserSigningBuffer));
              }),
              formatMessage(MessageId::SignatureKeyNotYetValidatedAllBanks));
    factory_->getKeyGenerator()->generateKeys(*keyOf(KeyType::UserDecryptionBuffer));
    EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                  factory_->getKeyGenerator()->generateKeys(*keyOf(KeyType::UserDecryptionBuffer));
              }),
              formatMessage(MessageId::DecryptionKeyNotValidatedAllBanksYet));
    factory_->getKeyStateManager()->activateKey(*keyOf(KeyType::UserSigningBuffer, 2));
    factory_->getKeyGenerator()->generateKeys(*keyOf(KeyType::UserSigningBuffer));
    reopen();
    EXPECT_TRUE(factory_->getKeyStateManager()->getKeyState(accountOf(1)).isSignatureKeyBuffered());
}

} // namespace
