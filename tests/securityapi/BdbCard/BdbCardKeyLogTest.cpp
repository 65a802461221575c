/*
 * Checks where the key log keeps the descriptor of a key, what a descriptor contains and which key
 * numbers belong to a bank slot. Offsets from getDescriptorOffset, descriptors read and written
 * through the key log, and the raw bytes in the simulated card have to agree. The key manager
 * derives its numbers from the bank reference of an account and is built without a card, so
 * differences between card variants are left to the file classes. Where a local pointer is called
 * log it hides the fixture's log(), and commands are looked up with logStartingWith.
 */
#include "BdbCardTestBase.h"

#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyDescriptor.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"

using namespace SecurityApi;
using namespace ZsTest;

TEST_F(BdbCardTest, DescriptorOffsetsOfFiveSlots)
{
    // Byte 0 is the header and a descriptor takes 8 bytes. Variant 2 spends 32 bytes on a slot, in
    // the order user cipher, user signing, bank cipher, bank signing: 0x95 belongs to slot 5 and
    // lies at 1 + 4 * 32 + 24 = 153. The buffers 0x8E and 0x8F follow the last slot. Variant 1 has
    // one user cipher descriptor at 1 for the slots together, then 24 bytes a slot: 0x82 lies at 9
    // + 24 = 33, 0x95 at 25 + 4 * 24 = 121.
    const struct {
        int variant;
        unsigned char key;
        int offset; // -1: SimpleException 248
    } cases[] = {
        {2, 0x86, 1},   {2, 0x8A, 129}, {2, 0x81, 9},   {2, 0x85, 137}, {2, 0x95, 153},
        {2, 0x9A, 145}, {2, 0x8E, 161}, {2, 0x8F, 169}, {2, 0x80, -1},  {2, 0x8B, -1},
        {2, 0x9B, -1},  {1, 0x86, 1},   {1, 0x8A, 1},   {1, 0x82, 33},  {1, 0x81, 9},
        {1, 0x95, 121}, {1, 0x9A, 113}, {1, 0x8E, -1},  {1, 0x8F, -1},  {1, 0x8B, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.key));
        Bdb::Options options;
        options.variant = c.variant;
        const auto medium = startOn(options);
        BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
        // Numbers without a descriptor must throw, since a made-up offset would lead to another
        // key's entry. On variant 1 this includes both buffers.
        if (c.offset < 0) {
            try {
                log->getDescriptorOffset(c.key, 5);
                FAIL() << "found";
            } catch (const SimpleException& e) {
                EXPECT_EQ(e.getMessage(), formatMessage(MessageId::ErrorAssigningKeyIdentifier));
            }
        } else {
            EXPECT_EQ(log->getDescriptorOffset(c.key, 5), c.offset);
            // The simulator works out the place by itself, so both sides must agree. Negative
            // expectations took the other branch, which keeps the cast valid.
            EXPECT_EQ(static_cast<size_t>(c.offset), Bdb::keyLogOffset(c.key, options));
        }
    }
}

TEST_F(BdbCardTest, SlotsAboveFiveHaveNoKeys)
{
    Bdb::Options options;
    options.slots = 7;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
    // 0x86 stays slot 1's cipher key; slot 6's and 7's own numbers are none.
    EXPECT_EQ(log->getDescriptorOffset(0x86, 7), 1);
    // These are the numbers that counting on would give: 0x86 + 5 and + 6, 0x96 + 5 and + 6.
    for (const unsigned char key : {0x8B, 0x8C, 0x9B, 0x9C}) {
        EXPECT_THROW(log->getDescriptorOffset(key, 7), SimpleException);
    }
    // The buffers move with the slot count. Behind seven slots of 32 bytes the signing buffer is
    // the second descriptor, at 233.
    EXPECT_EQ(log->getDescriptorOffset(0x8F, 7), 32 * 7 + 9);
    BankingAccount account;
    // Slot 6 would get 0x81 + 5 = 0x86 for signing and 0x91 + 5 = 0x96 for checking, which are the
    // cipher keys of slot 1. The manager has to throw instead of handing out the number of another
    // key.
    account.setBankReference(6);
    BdbCardKeyManager keys;
    EXPECT_THROW(keys.getSigningKey(account), SimpleException);
    EXPECT_THROW(keys.getVerifySignKey(account), SimpleException);
    // The bank records of slots 6 and 7 are kept all the same.
    EXPECT_NO_THROW(medium->getDF_BANKING()->getEF_BNK());
}

TEST_F(BdbCardTest, HeaderKeepsTheBufferLocks)
{
    Bdb::Options options;
    options.keyLogLocks = 0x80;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
    // 0x85 is the signing lock 0x80 together with the bank count 5. The count must be masked out,
    // or it would come out as 133.
    EXPECT_EQ(log->readHeader(), 0x85);
    EXPECT_EQ(log->getBankCount(), 5);
    EXPECT_TRUE(log->isBufferLocked(KeyType::UserSigning));
    EXPECT_FALSE(log->isBufferLocked(KeyType::UserDecryption));
    // Bank keys have no buffer on the card, so there is no lock bit to report.
    EXPECT_THROW(log->isBufferLocked(KeyType::BankSignature), ParameterException);
    // A setter changes its own bit and keeps the rest: 85 with 08 added is 8D, and 8D without 80
    // is 0D. A header built from the argument alone would lose the other lock or the bank count.
    log->setCipherBufferLocked(true);
    EXPECT_EQ(card->transparentContent(Bdb::kKeyLog)[0], 0x8D);
    log->setSigningBufferLocked(false);
    EXPECT_EQ(card->transparentContent(Bdb::kKeyLog)[0], 0x0D);
}

TEST_F(BdbCardTest, DescriptorsGoWhereTheirKeyIs)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
    // 0x92 is the bank signing key of slot 2, at 25 + 32 = 57; its eight bytes are compared below.
    BdbCardKeyDescriptor descriptor = log->readKeyDescriptor(0x92);
    EXPECT_EQ(descriptor.getStatus(), 0x08);
    EXPECT_EQ(descriptor.getKind(), 'S');
    descriptor.setStatus(0x10);
    // The typed braces choose the integer overload, which stores characters: 7 becomes 37 20 20
    // and 999 becomes 39 39 39.
    descriptor.setNumber(uint16_t{7});
    descriptor.setVersion(uint16_t{999});
    log->writeKeyDescriptor(0x92, descriptor);
    const CardSim::Bytes content = card->transparentContent(Bdb::kKeyLog);
    EXPECT_EQ(hexOf(CardSim::Bytes(content.begin() + 57, content.begin() + 65)),
              "1053372020393939");
    EXPECT_TRUE(log->readKeyDescriptor(0x92).isValidated());
}

TEST_F(BdbCardTest, KeyLogIsReadAndWrittenInDfBankingWhateverIsSelected)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        medium->selectMF();
        BdbCardKeyDescriptor descriptor = log->readKeyDescriptor(0x93);
        EXPECT_EQ(descriptor.getKind(), 'S');
        descriptor.setStatus(0x10);
        // The read above has left DF_BANKING selected. Without going back to the MF, a write that
        // does not select the directory itself would pass unnoticed.
        medium->selectMF();
        if (write) {
            log->writeKeyDescriptor(0x93, descriptor);
        }
    }
    // The first round writes nothing, so the 0x10 comes from the second one. It stands at 25 + 2 *
    // 32 = 89.
    EXPECT_EQ(card->transparentContent(Bdb::kKeyLog).at(Bdb::keyLogOffset(0x93, options)), 0x10);
}

// The activation of a buffer carries the number and version that the key
// log holds for that buffer; the two buffers differ in both, so a value of
// the other buffer shows.
TEST_F(BdbCardTest, ActivationCarriesTheNumberAndVersionOfItsOwnBuffer)
{
    Bdb::Options options;
    options.initialEgPin = false;
    options.initialPin = false;
    const auto medium = startOn(options);
    host.alwaysAnswerPin("24680");
    BdbCardDF_BANKING_EF_KEY_LOG* log = medium->getDF_BANKING()->getEF_KEY_LOG();
    const struct {
        unsigned char buffer;
        unsigned char slot;
        uint16_t number;
        uint16_t version;
        std::string descriptor; // status, kind, number, version
    } cases[] = {
        {0x8F, 0x81, 12, 7, "1053" + textHex("12 7  ")},
        {0x8E, 0x86, 34, 9, "1056" + textHex("34 9  ")},
    };
    // Both buffers are filled before the first activation, so that a value taken from the wrong
    // one differs from the expected text.
    for (const auto& c : cases) {
        BdbCardKeyDescriptor descriptor = log->readKeyDescriptor(c.buffer);
        descriptor.setStatus(0x02);
        descriptor.setNumber(c.number);
        descriptor.setVersion(c.version);
        log->writeKeyDescriptor(c.buffer, descriptor);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(hexOf({c.buffer}));
        card->clearLog();
        medium->activateKeyPair(c.buffer, c.slot);
        // The command can be sent twice when the card first asks for the PIN, so the last one
        // counts.
        const std::vector<std::string> sent = logStartingWith("F047");
        ASSERT_FALSE(sent.empty());
        // Buffer, target slot and length 08 come before the descriptor. Its status is 10 although
        // 02 was stored in the buffer, while number and version are taken over: 12 and 7 give
        // 313220 and 372020. Afterwards the slot's own descriptor must equal the one sent.
        EXPECT_EQ(sent.back(), "F047" + hexOf({c.buffer, c.slot, 0x08}) + c.descriptor);
        EXPECT_EQ(log->readKeyDescriptor(c.slot).toByteArray().toHexString(), c.descriptor);
    }
}

TEST(BdbCardKeyDescriptor, NumbersAndVersionsAreThreeCharacters)
{
    BdbCardKeyDescriptor descriptor;
    EXPECT_EQ(descriptor.toByteArray().toHexString(), "0000000000000000");
    descriptor.setNumber(uint16_t{7});
    EXPECT_EQ(descriptor.getNumber().toHexString(), "372020");
    // 999 is the largest number that fits three characters and needs no padding.
    descriptor.setNumber(uint16_t{999});
    EXPECT_EQ(descriptor.getNumber().toHexString(), "393939");
    const struct {
        bool version;
        MessageId message;
    } cases[] = {{false, MessageId::LengthNumberInvalid}, {true, MessageId::InvalidVersionLength}};
    // Integer and byte-array setters share the limit: 1000 and four characters are both one too
    // long. Each field has its own message.
    for (const auto& c : cases) {
        try {
            if (c.version) {
                descriptor.setVersion(uint16_t{1000});
            } else {
                descriptor.setNumber(ByteArray(4, '1'));
            }
            FAIL() << "set";
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(c.message));
        }
    }
    // Validation is read from the status byte alone. Zero counts as validated, so a newly built
    // descriptor does too.
    for (const unsigned char status : {0x10, 0x02, 0x01, 0x00}) {
        descriptor.setStatus(status);
        EXPECT_TRUE(descriptor.isValidated());
    }
    for (const unsigned char status : {0x08, 0x07}) {
        descriptor.setStatus(status);
        EXPECT_FALSE(descriptor.isValidated());
    }
}

TEST(BdbCardKeyManager, KeyNumbersOfABankSlot)
{
    BankingAccount account;
    account.setBankReference(2);
    BdbCardKeyManager keys;
    const auto signing = keys.getSigningKey(account);
    const auto* holder = BdbCardKeyManager::asHolderKey(signing);
    // The pointer is used below, so a null has to end the test here.
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(signing->getKeyType(), KeyType::UserSigning);
    // The number is 0x80 plus the bank reference, the same for the public and the private part.
    // The second public key is the signing buffer, whose number does not depend on the slot.
    EXPECT_EQ(holder->getPublicKeyIdentifier().getKeyNumber(), 0x82);
    EXPECT_EQ(holder->getPrivateKeyIdentifier().getKeyNumber(), 0x82);
    EXPECT_EQ(holder->getSecondPublicKeyIdentifier().getKeyNumber(), 0x8F);
    EXPECT_EQ(holder->getPublicKeyIdentifier().getKeyVersion(), 0x60);
    // With bank reference 2 the numbers are 0x95 + 2, 0x85 + 2 and 0x90 + 2; the two buffers stay
    // fixed.
    const struct {
        HeapObjectPtr<KeyIdentifier> key;
        int32_t type;
        unsigned char number;
    } cases[] = {
        {keys.getEncryptionKey(account), KeyType::BankEncryption, 0x97},
        {keys.getDecryptionKey(account), KeyType::UserDecryption, 0x87},
        {keys.getVerifySignKey(account), KeyType::BankSignature, 0x92},
        {keys.getSigningKeyBuffer(account), KeyType::UserSigning, 0x8F},
        {keys.getDecryptionKeyBuffer(account), KeyType::UserDecryption, 0x8E},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key->getKeyType(), c.type);
        EXPECT_EQ(BdbCardKeyManager::getKeyNumber(c.key), c.number);
    }
    // The conversions return null for an identifier of the other kind, so callers have to test the
    // result before using it.
    EXPECT_NE(BdbCardKeyManager::asBankKey(keys.getVerifySignKey(account)), nullptr);
    EXPECT_EQ(BdbCardKeyManager::asHolderKey(keys.getVerifySignKey(account)), nullptr);
    EXPECT_FALSE(
        BdbCardKeyManager::asHolderKey(keys.getSigningKeyBuffer(account))->hasSecondPublicKey());
    // Type 0 creates an identifier without a card key number, which must end in an exception and
    // not in a number such as 0.
    EXPECT_THROW(BdbCardKeyManager::getKeyNumber(KeyIdentifier::create(0, account)),
                 ParameterException);
    EXPECT_THROW(keys.getDigitalSigningKey(account), NotSupportedException);
    EXPECT_THROW(keys.getDigitalSigningKeyBuffer(account), NotSupportedException);
}
