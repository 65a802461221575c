/*
 * Drives the objects around a BDB card medium, such as key generator, key store, state manager,
 * bank manager and message key ciphers, against a simulated card. Checks look at three places: the
 * exception and its message, the commands in the card's log, and the bytes in the card's key log.
 * The fixture's base supplies the shared medium, card, options and key identifiers; a test starts
 * the card, adds a bank entry and then takes key identifiers from that entry. Where a refusal must
 * not touch the card, the log is cleared first and searched for the command afterwards.
 */
#include "BdbCardKeyTestBase.h"

#include "BdbCard/BdbCardDF_BANKING_IPFRecord.h"
#include "BdbCard/BdbCardFactory.h"
#include "BdbCard/BdbCardHybridDecrypter.h"
#include "BdbCard/BdbCardHybridEncrypter.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyInfoManager.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardPublicKeyStore.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"

#include <gtest/gtest.h>

namespace ZsTest {
namespace {

using namespace SecurityApi;

// For messages without inserts; those that take a value, such as a byte limit, call formatMessage
// directly.
std::string m(MessageId id)
{
    return formatMessage(id);
}

class BdbCardCompanionsTest : public BdbCardKeyTest {
protected:
    // Stores the bank's public key with exponent 65537, key number 3 and version 1. The key is
    // only stored, not activated, so a test that enciphers with it has to call activateKey first.
    void setBankKey(const HeapObjectPtr<KeyIdentifier>& key, const CardSim::BdbRsaKey& bankKey)
    {
        BdbCardPublicKeyStore(medium.get())
            .setKey(*key, PublicKeyRSA(byteArrayOf(bankKey.modulus()), ByteArray::fromHex("010001"),
                                       3, 1, "BANK"));
    }
};

TEST_F(BdbCardCompanionsTest, FirstAndRenewedGenerationKeepTheKeyLog)
{
    startReady();
    // Takes the first slot, so that the bank under test gets slot 2 and its signing key is 82
    // instead of 81. A mix-up of slots would then show in the commands and offsets below.
    addBank("USER1");
    const BankingAccount bank = addBank("USER2");
    ASSERT_EQ(bank.getBankReference(), 2);
    const HeapObjectPtr<KeyIdentifier> key = keys.getSigningKey(bank);
    BdbCardKeyGenerator generator(medium.get());
    generator.generateKeys(*key);
    // The first generation goes straight to the key's own place: the fourth byte of the command is
    // 82.
    EXPECT_EQ(logStartingWith("004600").back(), "0046008202030060");
    EXPECT_EQ(keyLogHeader() & 0x80, 0);
    // A key log entry has eight bytes: the status, a letter, then key number and version as three
    // characters each, padded with blanks. Here that is status 07, 53 for S, "1  " and "1  ".
    const size_t at = Bdb::keyLogOffset(0x82, options);
    const CardSim::Bytes log = card->transparentContent(Bdb::kKeyLog);
    EXPECT_EQ(hexOf(CardSim::Bytes(log.begin() + static_cast<std::ptrdiff_t>(at),
                                   log.begin() + static_cast<std::ptrdiff_t>(at + 8))),
              "0753" + textHex("1  1  "));
    BdbCardKeyStateManager(medium.get()).activateKey(*key);
    generator.generateKeys(*key);
    // With the key now active, a new pair must not replace it, so the command names the buffer 8F
    // instead of 82. Status 02 then says that the old key is still active while a new one waits in
    // the buffer.
    EXPECT_EQ(logStartingWith("004600").back(), "0046008F02030060");
    EXPECT_EQ(statusOf(0x82), 0x02);
    // The buffered key is the successor of version 1, so its version is counted up to 2.
    EXPECT_EQ(BdbCardKeyInfoManager(medium.get())
                  .getKeyInfo(*keys.getSigningKeyBuffer(bank))
                  .getKeyVersion(),
              2);
    // The buffer is taken now: nothing more is generated.
    card->clearLog();
    BdbCardKeyStateManager states(medium.get());
    EXPECT_EQ(failureOf<KeyNotValidatedException>([&] { generator.generateKeys(*key); }),
              m(MessageId::KeyStateBeforeGenerationNot));
    EXPECT_TRUE(logStartingWith("0046").empty());
}

TEST_F(BdbCardCompanionsTest, LockedBufferRefusesAnotherGeneration)
{
    startReady();
    options.keyLogLocks = 0x80;
    startReady();
    const BankingAccount bank = addBank();
    const HeapObjectPtr<KeyIdentifier> key = keys.getSigningKey(bank);
    BdbCardKeyGenerator generator(medium.get());
    generator.generateKeys(*key);
    // The key has to be active, since only a renewal goes to the buffer; a first generation would
    // not depend on the lock set below.
    BdbCardKeyStateManager(medium.get()).activateKey(*key);
    // The first generation unlocked the buffer; the activation did too.
    options.keyLogLocks = 0;
    // Sets the top bit of the header's first byte and keeps its other bits.
    card->writeTransparentContent(Bdb::kKeyLog, 0, {static_cast<uint8_t>(keyLogHeader() | 0x80)});
    card->clearLog();
    // The same call on an active key succeeds when the bit is clear, as the test above shows, so
    // the refusal comes from the lock alone.
    EXPECT_EQ(failureOf<ActionNotAllowedException>([&] { generator.generateKeys(*key); }),
              m(MessageId::BufferKeyGenerationUse));
    EXPECT_TRUE(logStartingWith("0046").empty());
}

TEST_F(BdbCardCompanionsTest, StoreReadsUserKeysAndMakesThemOnlyForABankEntry)
{
    startReady();
    const BankingAccount bank = addBank();
    BdbCardPublicKeyStore store(medium.get());
    // An empty slot of a bank entry gets its key made first.
    const PublicKeyRSA userKey = store.getKey(*keys.getSigningKey(bank));
    // Reading the key of a fresh entry sends exactly one generate command. The modulus that comes
    // back has 96 bytes, that is 768 bits.
    EXPECT_EQ(logStartingWith("004600").size(), 1U);
    EXPECT_EQ(userKey.getModulus().size(), 96U);
    EXPECT_EQ(userKey.getExponent().toHexString(), "010001");
    EXPECT_EQ(userKey.getKeyNumber(), 1);
    // The reference is set by hand and no entry was ever added to slot 3. An empty key place there
    // must lead to an exception and not to a generated key, unlike the empty place of a real entry
    // above.
    BankingAccount empty = account();
    empty.setBankReference(3);
    card->clearLog();
    EXPECT_EQ(failureOf<BankNotFoundException>([&] { store.getKey(*keys.getSigningKey(empty)); }),
              m(MessageId::BankNotFoundMedium));
    // The bank exists this time; it is the buffer key itself that may not be read in this state.
    EXPECT_EQ(failureOf<ActionNotAllowedException>(
                  [&] { store.getKey(*keys.getSigningKeyBuffer(bank)); }),
              m(MessageId::BufferMayOnlyReadWhenBlocked));
    EXPECT_TRUE(logStartingWith("0046").empty());
}

TEST_F(BdbCardCompanionsTest, BankKeysAreStoredWithTheirNameAndRefusedBeforeAnyWrite)
{
    startReady();
    const BankingAccount bank = addBank();
    BdbCardPublicKeyStore store(medium.get());
    const HeapObjectPtr<KeyIdentifier> key = keys.getVerifySignKey(bank);
    // 768 bits make a modulus of 96 bytes, the most the store takes, so one more significant byte
    // is already too many.
    const CardSim::BdbRsaKey bankKey = CardSim::BdbRsaKey::generate(768);
    // Puts one byte in front of a value: 01 makes it really longer, 00 changes its length but not
    // its number.
    const auto withLead = [](unsigned char lead, const ByteArray& value) {
        ByteArray longer(1U, lead);
        longer.append(value);
        return longer;
    };
    const ByteArray padded = withLead(0x00, byteArrayOf(bankKey.modulus()));
    card->clearLog();
    // Each row spoils one part and leaves the other valid. The modulus with a leading 01 has 97
    // significant bytes where 96 are allowed, the exponent 01000001 has four where three are
    // allowed, and the exponent 03 is short enough but has the wrong value.
    const struct {
        ByteArray modulus;
        ByteArray exponent;
        std::string refusal;
    } refused[] = {
        {withLead(0x01, byteArrayOf(bankKey.modulus())), ByteArray::fromHex("010001"),
         formatMessage(MessageId::MoreThanBytesUsedModulus, "96")},
        {byteArrayOf(bankKey.modulus()), ByteArray::fromHex("01000001"),
         formatMessage(MessageId::MoreThanBytesUsedExponent, "3")},
        // The card keeps no exponent and works with 65537.
        {byteArrayOf(bankKey.modulus()), ByteArray::fromHex("03"), m(MessageId::KeyCannotAdded)},
    };
    for (const auto& c : refused) {
        PublicKeyRSA publicKey(ByteArray(), ByteArray(), 3, 1, "BANK");
        publicKey.setModulus(c.modulus);
        publicKey.setExponent(c.exponent);
        EXPECT_EQ(failureOf<ParameterException>([&] { store.setKey(*key, publicKey); }), c.refusal);
    }
    // A user's key is made on the card and cannot be stored from outside, so the kind of key is
    // refused even with an empty public key.
    EXPECT_EQ(failureOf<ParameterException>(
                  [&] { store.setKey(*keys.getSigningKey(bank), PublicKeyRSA()); }),
              m(MessageId::InvalidKeyTypePassedOnlyBankKeys));
    EXPECT_EQ(failureOf<ParameterException>([&] {
                  store.setKey(*key, PublicKeyRSA(byteArrayOf(bankKey.modulus()),
                                                  ByteArray::fromHex("010001"), 3, 1,
                                                  std::string(31, 'N')));
              }),
              m(MessageId::KeyNameLongerThanFieldBankUser));
    // UPDATE BINARY and UPDATE RECORD are the two writes looked for. Neither may appear after any
    // of the refusals since the log was cleared, or a failed call could leave a half-stored key.
    EXPECT_TRUE(logStartingWith("00D6").empty());
    EXPECT_TRUE(logStartingWith("00DC").empty());

    PublicKeyRSA withZero(ByteArray(), ByteArray(), 3, 1, "BANK 1");
    // Leading zeros do not count towards the limits: the 97 bytes of the modulus shrink to 96 and
    // 00010001 to 010001, as the values read back confirm.
    withZero.setModulus(padded);
    withZero.setExponent(ByteArray::fromHex("00010001"));
    store.setKey(*key, withZero);
    // Status 08 marks a bank key that is stored but not yet validated.
    EXPECT_EQ(statusOf(0x91), 0x08);
    const PublicKeyRSA read = store.getKey(*key);
    EXPECT_EQ(read.getModulus(), byteArrayOf(bankKey.modulus()));
    EXPECT_EQ(read.getExponent().toHexString(), "010001");
    EXPECT_EQ(read.getName(), "BANK 1");
    const KeyInfo info = BdbCardKeyInfoManager(medium.get()).getKeyInfo(*key);
    EXPECT_EQ(info.getKeyNumber(), 3);
    EXPECT_EQ(info.getKeyVersion(), 1);
}

TEST_F(BdbCardCompanionsTest, RecordAndKeyInfoReadTheirFields)
{
    // Least significant byte first on the card.
    CardSim::Bytes bytes = Bdb::ipfRecord(0x91, 0x08, {0x03, 0x02, 0x01});
    BdbCardDF_BANKING_IPFRecord record(byteArrayOf(bytes));
    EXPECT_EQ(record.getModulus().toHexString(), "010203");
    // Until this call the record gives the modulus as 010203, the reverse of the stored bytes;
    // afterwards it gives them in stored order, 030201.
    record.normaliseAlgorithm();
    EXPECT_EQ(record.getModulus().toHexString(), "030201");
    // Byte 6 of the record is the algorithm byte. The constructor accepts an unknown value, and
    // only normaliseAlgorithm refuses it.
    bytes[6] = 0x05;
    BdbCardDF_BANKING_IPFRecord odd{byteArrayOf(bytes)};
    EXPECT_EQ(failureOf<ParameterException>([&] { odd.normaliseAlgorithm(); }),
              m(MessageId::AlgoByteInvalid));

    startReady();
    const BankingAccount bank = addBank();
    const size_t at = Bdb::keyLogOffset(0x91, options);
    // The number field "12 " and the version field "3  " must come out as 12 and 3, with the
    // blanks taken as padding and not as part of the value.
    card->writeTransparentContent(Bdb::kKeyLog, at, {0x08, 'S', '1', '2', ' ', '3', ' ', ' '});
    const KeyInfo info =
        BdbCardKeyInfoManager(medium.get()).getKeyInfo(*keys.getVerifySignKey(bank));
    EXPECT_EQ(info.getKeyNumber(), 12);
    EXPECT_EQ(info.getKeyVersion(), 3);
    // Kind 0 belongs to no key, so there is no entry in the key log to look up.
    EXPECT_EQ(failureOf<ParameterException>([&] {
                  BdbCardKeyInfoManager(medium.get()).getKeyInfo(*KeyIdentifier::create(0, bank));
              }),
              m(MessageId::InvalidKeyTypePassed));
}

TEST_F(BdbCardCompanionsTest, BankSlotsFillFromTheLowestEmptyOne)
{
    startReady();
    BdbCardBankManager manager(medium.get(), false);
    BankingAccount first = account("USER1");
    BankingAccount second = account("USER2");
    BankingAccount third = account("USER3");
    first.addCustomerId("CUSTOMER1");
    manager.addBankingAccount(first);
    manager.addBankingAccount(second);
    manager.addBankingAccount(third);
    // Leaves a gap between two used slots. The next bank must take slot 2, and its reference is
    // written into the account that was passed in.
    manager.deleteBank(second);
    EXPECT_EQ(failureOf<BankNotFoundException>([&] { manager.readEntry(2); }),
              m(MessageId::BankNotFoundMedium));
    EXPECT_EQ(statusOf(0x82), 0x08);
    BankingAccount again = account("USER4");
    manager.addBankingAccount(again);
    EXPECT_EQ(again.getBankReference(), 2);
    EXPECT_EQ(manager.readEntry(2).getUserId(), "USER4");
    const BankingAccount read = manager.readEntry(1);
    EXPECT_EQ(read.getCustomerIds(), (std::vector<std::string>{"CUSTOMER1"}));
    EXPECT_EQ(read.getCommunicationAddress(), "hbci.example.de");
    BankingAccount fourth = account("USER5");
    // Slots 1 to 3 are in use again, so a fourth bank finds no room although one had been deleted
    // before.
    EXPECT_EQ(failureOf<NoSpaceException>([&] { manager.addBankingAccount(fourth); }),
              m(MessageId::NoMoreFreeBankEntries));
    EXPECT_EQ(manager.getBankCount(), 3);
    EXPECT_EQ(manager.getMediumLimit(), 30);
}

TEST_F(BdbCardCompanionsTest, CustomerIdsNeedRoomAndARefusedUpdateKeepsThem)
{
    startReady(1);
    BdbCardBankManager variant1(medium.get(), false);
    BankingAccount withId = account();
    withId.addCustomerId("C1");
    card->clearLog();
    // In variant 1 even a single customer id is too many, while the same account without one is
    // accepted. That the latter gets reference 1 shows that the refused call left no entry behind.
    EXPECT_EQ(failureOf<NoSpaceException>([&] { variant1.addBankingAccount(withId); }),
              m(MessageId::NoMoreSpaceFurtherCustomerIDs));
    BankingAccount without = account();
    variant1.addBankingAccount(without);
    EXPECT_EQ(without.getBankReference(), 1);

    // Three slots, a pool of six ids.
    startReady(2, 3);
    BdbCardBankManager manager(medium.get(), false);
    BankingAccount first = account("USER1");
    BankingAccount second = account("USER2");
    for (const char* id : {"A1", "A2", "A3"}) {
        first.addCustomerId(id);
    }
    second.addCustomerId("B1");
    manager.addBankingAccount(first);
    manager.addBankingAccount(second);
    // The own three ids count as free: five fit, six do not.
    BankingAccount five = account("USER1");
    // The pool of six holds A1 to A3 and B1, so two places are free. An update gives back the
    // entry's own three, which makes 2 + 3 = 5.
    for (const char* id : {"N1", "N2", "N3", "N4", "N5"}) {
        five.addCustomerId(id);
    }
    BankingAccount six = five;
    six.addCustomerId("N6");
    EXPECT_EQ(failureOf<NoSpaceException>([&] { manager.updateBankingAccount(first, six); }),
              m(MessageId::NoMoreSpaceFurtherCustomerIDs));
    // The room has to be checked before the old ids are given up; otherwise a refused update would
    // lose them.
    EXPECT_EQ(manager.readEntry(1).getCustomerIds(), (std::vector<std::string>{"A1", "A2", "A3"}));
    manager.updateBankingAccount(first, five);
    EXPECT_EQ(manager.readEntry(1).getCustomerIdCount(), 5);
    EXPECT_EQ(failureOf<ParameterException>(
                  [&] { manager.setBankKeyName(first, ByteArray(std::string(31, 'K'))); }),
              m(MessageId::KeyNameLongerThanFieldBankUser));
}

TEST_F(BdbCardCompanionsTest, AddingWithGenerationMakesBothUserKeys)
{
    startReady();
    BankingAccount bank = account();
    // The second constructor argument, true here, makes adding a bank generate its keys as well.
    // The cipher key 86 is made before the signing key 81, and both end with status 07, generated
    // but not yet active.
    BdbCardBankManager(medium.get(), true).addBankingAccount(bank);
    const std::vector<std::string> generated = logStartingWith("004600");
    EXPECT_EQ(generated, (std::vector<std::string>{"0046008602030060", "0046008102030060"}));
    EXPECT_EQ(statusOf(0x81), 0x07);
    EXPECT_EQ(statusOf(0x86), 0x07);
    // The entry of key 81 then reads number 2 and version 1, so KeyInfo takes the version first
    // and the number second. The status 07 in front stays as it was.
    BdbCardBankManager(medium.get(), false)
        .updateInfoUserKey(bank, KeyInfo(1, 2), KeyInfo(4, 5), KeyInfo());
    const CardSim::Bytes log = card->transparentContent(Bdb::kKeyLog);
    const size_t at = Bdb::keyLogOffset(0x81, options);
    EXPECT_EQ(hexOf(CardSim::Bytes(log.begin() + static_cast<std::ptrdiff_t>(at),
                                   log.begin() + static_cast<std::ptrdiff_t>(at + 8))),
              "0753" + textHex("2  1  "));
}

TEST_F(BdbCardCompanionsTest, KeyStatesFromTheKeyLog)
{
    startReady();
    const BankingAccount bank = addBank();
    // Overwrites only the status, the first byte of the key's entry, and leaves letter, number and
    // version alone.
    const auto set = [&](uint8_t key, uint8_t status) {
        card->writeTransparentContent(Bdb::kKeyLog, Bdb::keyLogOffset(key, options), {status});
    };
    BdbCardKeyStateManager states(medium.get());
    set(0x86, 0x10);
    set(0x81, 0x10);
    set(0x96, 0x08);
    set(0x91, 0x10);
    // Status 10 counts as active for a user key and as validated for a bank key, while 08 is a
    // bank key still waiting for validation. Status 02 below means active and buffered at once.
    KeyState state = states.getKeyState(bank);
    EXPECT_TRUE(state.isUserCipherKeyActive());
    EXPECT_TRUE(state.isUserSigningKeyActive());
    EXPECT_FALSE(state.isBankCipherKeyValidated());
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    EXPECT_FALSE(state.isSignatureKeyBuffered());
    set(0x81, 0x02);
    state = states.getKeyState(bank);
    EXPECT_TRUE(state.isUserSigningKeyActive());
    EXPECT_TRUE(state.isSignatureKeyBuffered());

    card->clearLog();
    set(0x81, 0x05);
    // Activation starts from certain states only, such as 07 for a generated key or 08 for a
    // stored one; 05 is not among them.
    EXPECT_EQ(failureOf<ContentException>([&] { states.activateKey(*keys.getSigningKey(bank)); }),
              m(MessageId::KeyStateNotPriorVerification));
    EXPECT_EQ(
        failureOf<ParameterException>([&] { states.deactivateKey(*keys.getSigningKey(bank)); }),
        m(MessageId::InvalidKeyTypePassed));
    EXPECT_EQ(
        failureOf<ParameterException>([&] { states.activateKey(*KeyIdentifier::create(0, bank)); }),
        m(MessageId::InvalidKeyTypePassed));
    // The status read again differs from the first: nothing is written.
    card->scriptAnswer({0x00, 0xB0},
                       CardSim::Response{{0x02, 'S', '1', ' ', ' ', '1', ' ', ' '}, 0x9000});
    // The two scripted answers serve two READ BINARY commands in a row: the first reports status
    // 02, the second 07. Activation reads the status twice and gives up when the entry has changed
    // in between.
    card->scriptAnswer({0x00, 0xB0},
                       CardSim::Response{{0x07, 'S', '1', ' ', ' ', '1', ' ', ' '}, 0x9000});
    EXPECT_EQ(failureOf<ContentException>([&] { states.activateKey(*keys.getSigningKey(bank)); }),
              m(MessageId::KeyStatePriorActivationNot));
    EXPECT_TRUE(logStartingWith("00D6").empty());
    EXPECT_TRUE(logStartingWith("F047").empty());
    EXPECT_EQ(failureOf<NotSupportedException>([&] { states.lockKeys(bank); }),
              formatMessage(MessageId::KeyLockNotSupportedChipcards, "BdB"));
    EXPECT_EQ(failureOf<NotSupportedException>([&] { states.setRah(1, true); }),
              formatMessage(MessageId::RahNotSupportedChipcard, "BdB"));
}

TEST_F(BdbCardCompanionsTest, MessageKeysGoThroughTheChip)
{
    startReady();
    BankingAccount bank = account();
    // Generation is switched on because the second half of the test needs the user's own cipher
    // key on the card.
    BdbCardBankManager(medium.get(), true).addBankingAccount(bank);
    const HeapObjectPtr<KeyIdentifier> bankCipher = keys.getEncryptionKey(bank);
    const CardSim::BdbRsaKey bankKey = CardSim::BdbRsaKey::generate(768);
    setBankKey(bankCipher, bankKey);
    BdbCardHybridEncrypter encrypter(medium.get());
    card->clearLog();
    const ByteArray messageKey = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(failureOf<KeyNotValidatedException>(
                  [&] { encrypter.encryptMessageKey(*bankCipher, messageKey); }),
              m(MessageId::EncryptionKeyNotYetValidated));
    // The refusal comes from the key log's status, before the command that would select the key
    // for enciphering.
    EXPECT_TRUE(logStartingWith("0022").empty());
    BdbCardKeyStateManager states(medium.get());
    states.activateKey(*bankCipher);
    const ByteArray encrypted = encrypter.encryptMessageKey(*bankCipher, messageKey);
    // The card's 00 is dropped: the cryptogram alone.
    ASSERT_EQ(encrypted.size(), 96U);
    // The bank's private key opens the cryptogram outside the card. Only the last 16 bytes are
    // compared, since the message key stands at the end of the decrypted block.
    const CardSim::Bytes plain = *bankKey.privateOperation(bytesOf(encrypted));
    EXPECT_EQ(byteArrayOf(CardSim::Bytes(plain.end() - 16, plain.end())), messageKey);
    // The message key must have exactly 16 bytes; 24 are refused although the key itself is active
    // by now.
    EXPECT_EQ(failureOf<ParameterException>(
                  [&] { encrypter.encryptMessageKey(*bankCipher, ByteArray(24, 0x11)); }),
              m(MessageId::LengthDataEncryptedNot16));
    EXPECT_EQ(failureOf<ParameterException>(
                  [&] { encrypter.encryptMessageKey(*keys.getDecryptionKey(bank), messageKey); }),
              m(MessageId::InvalidKeyTypePassed));

    const HeapObjectPtr<KeyIdentifier> userCipher = keys.getDecryptionKey(bank);
    BdbCardHybridDecrypter decrypter(medium.get());
    const PublicKeyRSA userKey = BdbCardPublicKeyStore(medium.get()).getKey(*userCipher);
    // Rebuilds the user's public key from the modulus read off the card, so that the message key
    // can be enciphered outside and must be opened by the chip.
    const CardSim::BdbRsaKey userPublic =
        CardSim::BdbRsaKey::fromPublic(bytesOf(userKey.getModulus()));
    const ByteArray forUser = byteArrayOf(*userPublic.publicOperation(bytesOf(messageKey)));
    EXPECT_EQ(failureOf<KeyNotValidatedException>(
                  [&] { decrypter.decryptMessageKeyDefault(*userCipher, forUser); }),
              m(MessageId::DecryptionKeyNotYetValidated));
    states.activateKey(*userCipher);
    EXPECT_EQ(decrypter.decryptMessageKeyDefault(*userCipher, forUser), messageKey);
    // Neither the key enciphered nor the one deciphered reaches a trace.
    ASSERT_FALSE(rig.traceLines().empty());
    for (const std::string& line : rig.traceLines()) {
        EXPECT_EQ(line.find(messageKey.toHexString()), std::string::npos) << line;
    }
}

TEST_F(BdbCardCompanionsTest, Variant1EnciphersUnderTheUsersOwnCipherKey)
{
    startReady(1);
    BankingAccount bank = account();
    BdbCardBankManager(medium.get(), true).addBankingAccount(bank);
    const HeapObjectPtr<KeyIdentifier> bankCipher = keys.getEncryptionKey(bank);
    setBankKey(bankCipher, CardSim::BdbRsaKey::generate(768));
    BdbCardKeyStateManager(medium.get()).activateKey(*bankCipher);
    card->clearLog();
    const ByteArray messageKey(16, 0x5A);
    const ByteArray encrypted =
        BdbCardHybridEncrypter(medium.get()).encryptMessageKey(*bankCipher, messageKey);
    // The bank's key was passed in, yet the environment command names 86, the user's cipher key of
    // slot 1.
    EXPECT_EQ(logStartingWith("002241B8"), (std::vector<std::string>{"002241B803830186"}));
    // What the card enciphered opens with the user's own cipher key.
    BdbCardKeyStateManager(medium.get()).activateKey(*keys.getDecryptionKey(bank));
    EXPECT_EQ(BdbCardHybridDecrypter(medium.get())
                  .decryptMessageKeyDefault(*keys.getDecryptionKey(bank), encrypted),
              messageKey);
}

TEST_F(BdbCardCompanionsTest, FactoryHandsOutItsCompanionsAndNoCertificates)
{
    Bdb::Options plain;
    // The card is inserted but never started, so its log would show any command that building the
    // factory or its companions sends.
    card = Bdb::make(plain);
    rig.insert(card);
    CallBackContainer withContext = host.container();
    int marker = 0;
    withContext.setContext(&marker);
    auto kept = makeHeapObject<BdbCardFactory>(rig.reader(), withContext, 0, 0);
    // A context set by the caller is kept. An empty container instead gets the factory itself as
    // context, as the second factory shows.
    EXPECT_EQ(kept->getMedia()->getCallBackContainer().getContext(), &marker);
    auto factory = makeHeapObject<BdbCardFactory>(rig.reader(), CallBackContainer(), 0, 0);
    EXPECT_EQ(factory->getMedia()->getCallBackContainer().getContext(), factory.get());
    EXPECT_EQ(failureOf<NotSupportedException>([&] { factory->getCertificateManager(); }),
              m(MessageId::CertificateManagerNotSupportedMedium));
    // Callers can ask first and so avoid the exception that getCertificateManager throws.
    EXPECT_FALSE(factory->isCertificateManagerSupported());
    EXPECT_NE(factory->getSigner(), nullptr);
    EXPECT_NE(factory->getSignatureVerifier(), nullptr);
    EXPECT_NE(factory->getKeyGenerator(), nullptr);
    EXPECT_NE(factory->getPublicKeyStore(), nullptr);
    EXPECT_NE(factory->getKeyStateManager(), nullptr);
    EXPECT_NE(factory->getHybridEncrypter(), nullptr);
    EXPECT_NE(factory->getHybridDecrypter(), nullptr);
    EXPECT_NE(factory->getSignatureCountManager(), nullptr);
    EXPECT_NE(factory->getBankManager(), nullptr);
    EXPECT_NE(factory->getKeyManager(), nullptr);
    EXPECT_NE(factory->getKeyInfoManager(), nullptr);
    // Handing out companions sends nothing to the card; commands start only when a companion is
    // used.
    EXPECT_TRUE(card->log().empty());
}

} // namespace
} // namespace ZsTest
