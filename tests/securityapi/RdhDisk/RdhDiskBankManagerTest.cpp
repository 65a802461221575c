/*
 * Checks how bank accesses and public keys are kept in a key file, once for RDH-2 and once for
 * RDH-10. The tests change accesses through opened.banks and keys through opened.publicKeys, then
 * verify the result on a medium restarted by reopen() or by looking at the raw bytes of the file.
 * Accesses are addressed by position, starting at 1, while bank keys belong to a bank and are
 * shared by its accesses. The references from open() and reopen() name the same member opened_, so
 * they all see the latest medium.
 */
#include "RdhCompanionFixture.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

class RdhDiskBankManagerTest : public RdhCompanionTest {
protected:
    // An access of the test bank (or another one) for another user.
    static BankingAccount accessFor(const std::string& userId,
                                    const std::string& bankCode = "12345678")
    {
        // The bank reference of the test account, 1, is kept, so a result of addBank() or
        // updateBank() can be told from the value passed in.
        BankingAccount account = ZsTest::rdhTestAccount();
        account.setUserId(userId);
        account.setBankCode(bankCode);
        return account;
    }

    // The D6 53 records in the file on disk.
    size_t fileKeyRecords() const
    {
        // Searches the raw file rather than asking the medium, so leftover records would be
        // counted too.
        return RdhTlvCodec::findAll(ByteArray(fileBytes()), RdhTlvCodec::bankKeyTag()).size();
    }

    PublicKeyRSA bankKey(const std::string& fill, size_t length, uint16_t version) const
    {
        // Only the first character of `fill` is used, repeated `length` times. With a non-zero
        // character each modulus byte is significant, so `length` is the length that the medium
        // checks.
        return PublicKeyRSA(ByteArray(static_cast<uint32_t>(length), fill[0]),
                            ByteArray::fromHex("010001"), 1, version, "bank key");
    }
};

TEST_P(RdhDiskBankManagerTest, ReadsEntriesByPosition)
{
    auto& opened = open();
    EXPECT_EQ(opened.banks->getBankCount(), 10);
    // The file holds a single access, yet 10 is expected here as well: this number does not tell
    // which positions are filled.
    EXPECT_EQ(opened.banks->getUsedBankCount(), 10);
    EXPECT_EQ(opened.banks->getMaxCustomerIdCount(), 10);
    EXPECT_EQ(opened.banks->getMaxCustomerIdsPerBank(), 1);
    EXPECT_EQ(opened.banks->getMediumLimit(), 60);
    const BankingAccount entry = opened.banks->readEntry(1);
    EXPECT_TRUE(entry == file_.account);
    EXPECT_EQ(entry.getBankReference(), 1);
    EXPECT_EQ(entry.getBankName(), "Testbank");
    EXPECT_EQ(entry.getCustomerIds(), std::vector<std::string>{"CUST1"});
    // One byte of the position counts.
    EXPECT_TRUE(opened.banks->readEntry(257) == file_.account);
    // Position 0 is invalid and 2 is empty; 256 is 0x100, whose low byte is 0, so it fails like 0,
    // just as 257 ends up at 1.
    for (const int32_t position : {0, 2, 256}) {
        EXPECT_EQ(messageOf<BankNotFoundException>([&] { opened.banks->readEntry(position); }),
                  formatMessage(MessageId::BankNotFoundMedium))
            << position;
    }
}

TEST_P(RdhDiskBankManagerTest, AddsUpToTenAccesses)
{
    auto& opened = open();
    // Starts at 2 because the file already has its first access; nine more fill the ten positions.
    for (int i = 2; i <= 10; ++i) {
        // The new access takes the record number it was appended at.
        BankingAccount added = accessFor("USER" + std::to_string(i));
        opened.banks->addBank(added);
        EXPECT_EQ(added.getBankReference(), i);
    }
    auto& again = reopen();
    const BankingAccount tenth = again.banks->readEntry(10);
    EXPECT_EQ(tenth.getUserId(), "USER10");
    // A new access starts with its bank key unvalidated, even though it belongs to the same bank
    // as the first access.
    EXPECT_FALSE(again.keyStates->getKeyState(tenth).isBankSigningKeyValidated());
    // Kept to show that the refused eleventh access does not touch the file.
    const std::string before = fileBytes();
    BankingAccount refused = accessFor("USER11");
    EXPECT_EQ(messageOf<NoSpaceException>([&] { again.banks->addBank(refused); }),
              formatMessage(MessageId::NoMoreBankEntryPossible));
    EXPECT_TRUE(fileBytes() == before);
    // A refused access keeps the bank reference it came with.
    EXPECT_EQ(refused.getBankReference(), 1);

    // A changed access takes the record number of the one it replaces.
    BankingAccount renamed = accessFor("RENAMED");
    again.banks->updateBank(tenth, renamed);
    EXPECT_EQ(renamed.getBankReference(), 10);
    EXPECT_EQ(reopen().banks->readEntry(10).getUserId(), "RENAMED");
}

TEST_P(RdhDiskBankManagerTest, BankKeysGoWithTheLastAccessOfTheirBank)
{
    auto& opened = open();
    // Loops over copies because addBank() writes the bank reference into its argument and the
    // elements of an initializer list are const.
    for (BankingAccount added : {accessFor("USER2"), accessFor("USER3", "87654321")}) {
        opened.banks->addBank(added);
    }
    // USER2 still uses this bank, so its two key records stay in the file.
    opened.banks->deleteBank(file_.account);
    EXPECT_EQ(fileKeyRecords(), 2u);
    auto& again = reopen();
    // The remaining accesses move up: USER2 goes from position 2 to 1 and USER3 from 3 to 2.
    // References read before a deletion may therefore name another access afterwards.
    EXPECT_EQ(again.banks->readEntry(1).getUserId(), "USER2");
    EXPECT_EQ(again.banks->readEntry(2).getUserId(), "USER3");

    // This was the last access of bank 12345678, so both key records go with it. USER3 belongs to
    // another bank, for which no key was stored.
    again.banks->deleteBank(again.banks->readEntry(1));
    EXPECT_EQ(fileKeyRecords(), 0u);
    EXPECT_EQ(reopen().banks->readEntry(1).getBankCode(), "87654321");
    // An account that is on no position: the search ends at the first empty one.
    EXPECT_EQ(
        messageOf<BankNotFoundException>([&] { opened_.banks->deleteBank(accessFor("NOBODY")); }),
        formatMessage(MessageId::BankNotFoundMedium));
}

TEST_P(RdhDiskBankManagerTest, ChangingTheBankClearsTheBankKeyValidation)
{
    auto& opened = open();
    BankingAccount renamed = accessFor("RENAMED");
    // Only the user id changes here, so the validation and activation flags survive.
    opened.banks->updateBank(file_.account, renamed);
    BankingAccount entry = reopen().banks->readEntry(1);
    EXPECT_EQ(entry.getUserId(), "RENAMED");
    EXPECT_TRUE(opened_.keyStates->getKeyState(entry).isBankSigningKeyValidated());
    EXPECT_TRUE(opened_.keyStates->getKeyState(entry).isUserSigningKeyActive());

    // Now the bank code changes. The validation applied to the keys of the old bank, so both bank
    // key flags must be cleared.
    BankingAccount moved = accessFor("RENAMED", "11111111");
    opened_.banks->updateBank(entry, moved);
    entry = reopen().banks->readEntry(1);
    EXPECT_EQ(entry.getBankCode(), "11111111");
    EXPECT_FALSE(opened_.keyStates->getKeyState(entry).isBankSigningKeyValidated());
    EXPECT_FALSE(opened_.keyStates->getKeyState(entry).isBankCipherKeyValidated());
}

TEST_P(RdhDiskBankManagerTest, ReadsUserAndBankPublicKeys)
{
    auto& opened = open();
    const PublicKeyRSA user = opened.publicKeys->getKey(*keyOf(KeyType::UserSigning));
    EXPECT_EQ(user.getName(), "");
    // The key number of a user key follows the format: 10 for RDH-10, 2 for RDH-2.
    EXPECT_EQ(user.getKeyNumber(), isRdh10() ? 10 : 2);
    EXPECT_EQ(user.getKeyVersion(), 1);
    EXPECT_EQ(user.getModulus(), file_.userSigningKey->publicKey.getModulus());
    const RsaPublicKey bank = opened.publicKeys->getRsaPublicKey(*keyOf(KeyType::BankEncryption));
    EXPECT_EQ(bank.getModulus(), file_.bankEncryptionKey->publicKey.getModulus());
    // The plain formats do not know this type; it is refused before any question of whether such a
    // key exists.
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { opened.publicKeys->getKey(*keyOf(KeyType::UserDigitalSigning)); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
    // A buffer type is valid, but no new key is waiting in this file, hence a different exception.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { opened.publicKeys->getKey(*keyOf(KeyType::UserSigningBuffer)); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));
}

TEST_P(RdhDiskBankManagerTest, StoresOneBankKeyPerKindWithinTheLengthOfTheFormat)
{
    auto& opened = open();
    // Significant modulus bytes: RDH-2 takes 128 to 256, RDH-10 192 to 512.
    const struct {
        size_t length;
        bool leadingZero;
        bool rdh2;
        bool rdh10;
    } cases[] = {
        {127, false, false, false}, {128, true, true, false},   {191, false, true, false},
        {192, false, true, true},   {256, false, true, true},   {257, false, false, true},
        {512, false, false, true},  {513, false, false, false},
    };
    uint16_t version = 1;
    for (const auto& c : cases) {
        // The version rises for refused cases too, so each key has a number of its own. The
        // 128-byte key, second in the list, gets version 3, and reading back 3 proves that this
        // very key was stored.
        PublicKeyRSA key = bankKey("\xC1", c.length, ++version);
        // Puts a zero byte in front: the modulus then has 129 bytes but still 128 significant
        // ones, which RDH-2 accepts and RDH-10 refuses.
        if (c.leadingZero) {
            ByteArray modulus(1, 0);
            modulus.append(key.getModulus());
            key.setModulus(modulus);
        }
        const bool accepted = isRdh10() ? c.rdh10 : c.rdh2;
        if (accepted) {
            opened.publicKeys->setKey(*keyOf(KeyType::BankSignature), key);
            const PublicKeyRSA stored = reopen().publicKeys->getKey(*keyOf(KeyType::BankSignature));
            EXPECT_EQ(stored.getKeyVersion(), version) << c.length;
            EXPECT_EQ(stored.getName(), "bank key") << c.length;
            // Still one signature and one encryption key: the new key replaced the old one of its
            // kind instead of being appended.
            EXPECT_EQ(fileKeyRecords(), 2u) << c.length;
        } else {
            EXPECT_EQ(messageOf<ParameterException>(
                          [&] { opened_.publicKeys->setKey(*keyOf(KeyType::BankSignature), key); }),
                      formatMessage(isRdh10() ? MessageId::KeyLengthNotValidRdh10
                                              : MessageId::KeyLengthNotValidRdh2))
                << c.length;
        }
    }
    // A length of 200 suits both formats, so it is the user key type that causes the refusal.
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  opened_.publicKeys->setKey(*keyOf(KeyType::UserSigning), bankKey("a", 200, 1));
              }),
              formatMessage(MessageId::OnlyPublicBankKeysCanAdded));
}

TEST_P(RdhDiskBankManagerTest, ABankKeyThatCannotBeStoredLeavesTheOldOne)
{
    ZsTest::RdhKeyFileOptions options;
    // Leaves the file with the bank's signature key alone, so the count of 2 below includes the
    // appended one.
    options.withBankEncryptionKey = false;
    auto& opened = open(options);
    // A bank without a key of the kind gets one appended.
    opened.publicKeys->setKey(*keyOf(KeyType::BankEncryption), bankKey("\xC2", 200, 7));
    EXPECT_EQ(fileKeyRecords(), 2u);

    // The modulus length is valid in both formats; the 31-character name is what does not fit.
    // Version 8 sets this key apart from the stored version 7.
    const PublicKeyRSA tooLongName(ByteArray(200, 0xC3), ByteArray::fromHex("010001"), 1, 8,
                                   std::string(31, 'n'));
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { opened.publicKeys->setKey(*keyOf(KeyType::BankEncryption), tooLongName); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    // Asked of the same medium without a reopen, so the failed call must not have left the new key
    // in its memory either.
    EXPECT_EQ(opened.publicKeys->getKey(*keyOf(KeyType::BankEncryption)).getKeyVersion(), 7);
}

INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskBankManagerTest);

} // namespace
