/*
 * Checks, against a key file built for each test, how the medium's companion objects report key
 * version and number, keep the signature counter and build key identifiers. The tests call open()
 * to get a medium with its companions, name a key through keyOf(), and compare the text of a
 * caught exception with the formatted message. Where a value must have reached the file, the test
 * calls reopen() or compares fileBytes(), so a change held only in memory does not pass. The suite
 * is parameterised by variant, and isRdh10() selects the expected numbers.
 */
#include "RdhCompanionFixture.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"

#include <cstdint>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

class RdhDiskKeyInfoManagerTest : public RdhCompanionTest {};

// Bank reference -1 stands for an account that is not tied to an access in the file. A lookup with
// it fails with BankReferenceNotSet, so a different result shows that no lookup took place.
BankingAccount withoutReference()
{
    BankingAccount account = ZsTest::rdhTestAccount();
    account.setBankReference(-1);
    return account;
}

TEST_P(RdhDiskKeyInfoManagerTest, ReportsVersionAndNumberOfEachKey)
{
    auto& opened = open();
    // User keys carry a number that depends on the variant, 10 or 2, while the bank keys in the
    // table have number 1 in both.
    const uint16_t userNumber = isRdh10() ? 10 : 2;
    const struct {
        int32_t type;
        int32_t version;
        int32_t number;
    } cases[] = {
        {KeyType::UserSigning, 1, userNumber},
        {KeyType::UserDecryption, 1, userNumber},
        {KeyType::BankSignature, 1, 1},
        {KeyType::BankEncryption, 1, 1},
    };
    for (const auto& c : cases) {
        const KeyInfo info = opened.keyInfo->getKeyInfo(*keyOf(c.type));
        EXPECT_EQ(info.getKeyVersion(), c.version) << c.type;
        EXPECT_EQ(info.getKeyNumber(), c.number) << c.type;
    }
    // The file has a current decryption key but no waiting one, and asking for the buffered type
    // must not fall back to the current key.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.keyInfo->getKeyInfo(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::BufferedDecryptionKeyMissing));
}

TEST_P(RdhDiskKeyInfoManagerTest, RefusesUnknownTypesBeforeLookingForTheAccess)
{
    ZsTest::RdhKeyFileOptions options;
    options.withBankSigningKey = false;
    auto& opened = open(options);
    // Both faults are present here: a type the file does not hold and an account without a
    // reference. KeyTypeUnknown has to win, which fixes the order of the checks.
    for (const int32_t type :
         {KeyType::UserDigitalSigning, KeyType::UserDigitalSigningBuffer, -1}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { opened.keyInfo->getKeyInfo(*keyOf(type, withoutReference())); }),
                  formatMessage(MessageId::KeyTypeUnknown))
            << type;
    }
    // With a known type the same account gets past the type check and fails on its reference
    // instead.
    EXPECT_EQ(messageOf<ContentException>([&] {
                  opened.keyInfo->getKeyInfo(*keyOf(KeyType::BankSignature, withoutReference()));
              }),
              formatMessage(MessageId::BankReferenceNotSet));
    // Type and reference are valid now, so the search reaches the signing key left out by the
    // options. The bank code appears in the message with its trailing blanks.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.keyInfo->getKeyInfo(*keyOf(KeyType::BankSignature)); }),
              formatMessage(MessageId::BankKeysMissingBankCodeCountryCode,
                            "12345678                      ", "280"));
}

TEST_P(RdhDiskKeyInfoManagerTest, CountsSignaturesOfTheCurrentSigningKey)
{
    auto& opened = open();
    EXPECT_EQ(opened.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 1);
    EXPECT_EQ(opened.counter->getSignatureCounter(*keyOf(KeyType::UserSigningBuffer)), 1);
    opened.counter->setSignatureCounter(*keyOf(KeyType::UserSigning), 5);
    // Reading through a reopened medium proves that the 5 was written to the file.
    EXPECT_EQ(reopen().counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 5);
    for (const int32_t type : {KeyType::UserDecryption, KeyType::UserDigitalSigning}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { opened_.counter->getSignatureCounter(*keyOf(type)); }),
                  formatMessage(MessageId::InvalidKeyTypePassed))
            << type;
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { opened_.counter->setSignatureCounter(*keyOf(type), 2); }),
                  formatMessage(MessageId::InvalidKeyTypePassed))
            << type;
    }
}

TEST_P(RdhDiskKeyInfoManagerTest, RefusesACounterTheFileCannotHold)
{
    auto& opened = open();
    // 65535 is the largest value that fits in 16 bits and must still be accepted.
    opened.counter->setSignatureCounter(*keyOf(KeyType::UserSigning), 65535);
    const std::string before = fileBytes();
    // Cut to 16 bits, 65536 would become 0 and -1 would become 65535. The latter equals the stored
    // value, so only the exception tells a refusal from a silent cut.
    for (const int32_t refused : {65536, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      opened.counter->setSignatureCounter(*keyOf(KeyType::UserSigning), refused);
                  }),
                  formatMessage(MessageId::ChangingSignatureCounterFailed))
            << refused;
    }
    // A refused value must leave the file byte for byte as it was. EXPECT_TRUE keeps the raw bytes
    // out of a failure message.
    EXPECT_TRUE(fileBytes() == before);
    EXPECT_EQ(opened.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)), 65535);
}

TEST_P(RdhDiskKeyInfoManagerTest, MakesKeyIdentifiersFromTheAccountAlone)
{
    auto& opened = open();
    using Maker = HeapObjectPtr<KeyIdentifier> (KeyManager::*)(const BankingAccount&);
    // Each row pairs a member function pointer with the key type its result must carry, so that
    // two swapped getters would be noticed.
    const struct {
        Maker make;
        int32_t type;
    } cases[] = {
        {&KeyManager::getEncryptionKey, KeyType::BankEncryption},
        {&KeyManager::getDecryptionKey, KeyType::UserDecryption},
        {&KeyManager::getSigningKey, KeyType::UserSigning},
        {&KeyManager::getVerifySignKey, KeyType::BankSignature},
        {&KeyManager::getSigningKeyBuffer, KeyType::UserSigningBuffer},
        {&KeyManager::getDecryptionKeyBuffer, KeyType::UserDecryptionBuffer},
    };
    for (const auto& c : cases) {
        // The account has no reference, and the default file has no buffered decryption key, yet
        // each call succeeds: making an identifier does not look for the key.
        const HeapObjectPtr<KeyIdentifier> key = ((*opened.keys).*c.make)(withoutReference());
        EXPECT_EQ(key->getKeyType(), c.type);
        EXPECT_TRUE(key->getBankingAccount() == withoutReference());
    }
    // Digital signing keys have no place on these media, so both getters refuse even with a valid
    // account.
    EXPECT_EQ(
        messageOf<NotSupportedException>([&] { opened.keys->getDigitalSigningKey(file_.account); }),
        formatMessage(MessageId::GetDigitalSigningKeyNotSupportedDisks, mediumName()));
    EXPECT_EQ(messageOf<NotSupportedException>(
                  [&] { opened.keys->getDigitalSigningKeyBuffer(file_.account); }),
              formatMessage(MessageId::GetDigitalSigningKeyBufferNotSupportedDisks, mediumName()));
}

// TEST_P bodies run only for the parameters an instantiation supplies, so the suite needs this
// line to run at all.
INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskKeyInfoManagerTest);

} // namespace
