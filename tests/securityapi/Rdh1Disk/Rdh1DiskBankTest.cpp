/*
 * Drives the bank, public key, signature and encryption services of an RDH1 key file through the
 * factory the fixture opens, and checks some results against OpenSSL and a peer's signing code. A
 * test puts the records it needs into the options, calls open(), works through factory_ and
 * inspects the stored records through medium(). With default options the file holds one bank
 * access, one key ring and two bank keys, and many expected positions and counts rest on that.
 * Refusals are checked by message text and, in several tests, by fileBytes() staying the same;
 * reopen() shows that a change reached the file.
 */
#include "../RdhDisk/RdhOpensslPeer.h"
#include "Rdh1MediumFixture.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Builds an access whose texts fit their fields, so a test can spoil a single one. An eight-digit
// code gives a bank name of 13 characters, within the 20 that the record has room for.
BankingAccount newAccount(const std::string& bankCode, const std::string& userId)
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode(bankCode);
    account.setBankName("Bank " + bankCode);
    account.setUserId(userId);
    account.setCommunicationAddress("hbci.example.org");
    account.setCommunicationService(2);
    return account;
}

TEST_F(Rdh1MediumTest, BankAccessesShareTheFirstOnesRingUpToTen)
{
    ZsTest::Rdh1KeyFileOptions options;
    // Explicitly empty lists take the place of the default records. With the default access in the
    // file, the first added bank would get position 2 and the expected numbers below would be off
    // by one.
    options.connections = std::vector<Rdh1DiskFileBankConnection>{};
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{};
    options.bankKeys = std::vector<Rdh1DiskFileBankKey>{};
    open(options);
    BankManager& banks = *factory_->getBankManager();
    for (int i = 1; i <= 10; ++i) {
        // The remainder keeps the code at eight digits: 1 gives 10000001, while 10 gives 10000000
        // instead of a nine-digit code that would not fit the field.
        BankingAccount account = newAccount("1000000" + std::to_string(i % 10), "USER");
        banks.addBank(account);
        // addBank reports the position by setting the reference in the caller's account, so the
        // account must be a modifiable object.
        EXPECT_EQ(account.getBankReference(), i);
    }
    // Ten accesses lead to one ring: the first access creates it and the later ones take over its
    // number.
    EXPECT_EQ(medium().getUserKeyRings().count(), 1);
    const std::string before = fileBytes();
    BankingAccount eleventh = newAccount("20000000", "USER");
    // Ten entries are the limit. The refusal has to come before anything is written, which the
    // comparison of the file bytes confirms.
    EXPECT_EQ(messageOf<NoSpaceException>([&] { banks.addBank(eleventh); }),
              formatMessage(MessageId::NoMoreBankEntryPossible));
    EXPECT_EQ(fileBytes(), before);
    reopen();
    // Checked only after reopen(), so that the ring numbers come from the stored records and not
    // from what addBank left in memory.
    for (const Rdh1DiskFileBankConnection& connection : medium().getBankConnections()) {
        EXPECT_EQ(connection.getKeyRingNumber(), 1);
    }
    EXPECT_EQ(factory_->getBankManager()->getBankingAccount(10).getBankCode(), "10000000");
}

TEST_F(Rdh1MediumTest, EntriesAreReadByTheirPositionFromOne)
{
    // The default file has its only access at position 1. Its customer system id is read back
    // without the padding that the record stores.
    open();
    BankManager& banks = *factory_->getBankManager();
    const BankingAccount first = banks.readEntry(1);
    EXPECT_EQ(first.getBankCode(), "12030000");
    EXPECT_EQ(first.getBankName(), "Testbank");
    EXPECT_EQ(first.getCustSysId(), "SYS1");
    EXPECT_EQ(first.getCustomerIdCount(), 0);
    EXPECT_EQ(first.getBankReference(), 1);
    // Positions just below and just above the only entry: counting starts at 1, so 0 is as invalid
    // as 2.
    for (const int32_t position : {0, 2}) {
        EXPECT_EQ(messageOf<BankNotFoundException>([&] { banks.readEntry(position); }),
                  formatMessage(MessageId::BankNotFoundMedium));
    }
    // Both counts are 10 although a single access is stored, so neither may be used to tell how
    // many entries can be read.
    EXPECT_EQ(banks.getBankCount(), 10);
    EXPECT_EQ(banks.getUsedBankCount(), 10);
    EXPECT_EQ(banks.getMaxCustomerIdCount(), 0);
    EXPECT_EQ(banks.getMaxCustomerIdsPerBank(), 0);
    EXPECT_EQ(banks.getMediumLimit(), 20);
}

// The file keeps no customer ids; the search by country code, bank code and
// user id finds the access of an account that had some.
TEST_F(Rdh1MediumTest, AnAccountWithCustomerIdsIsFoundWithoutThem)
{
    open();
    BankManager& banks = *factory_->getBankManager();
    BankingAccount account = newAccount("50010517", "USER7");
    // The customer id exists only in the caller's object. If the search compared it with the
    // stored record, this access could not be found again.
    account.addCustomerId("CUSTOMER7");
    banks.addBank(account);
    const BankingAccount found = banks.findBank("280", "50010517", "USER7", 2);
    // The default access has position 1, so the added one must be found at 2.
    EXPECT_EQ(found.getBankReference(), 2);
}

TEST_F(Rdh1MediumTest, ATextLongerThanItsFieldIsRefused)
{
    open();
    BankingAccount account = newAccount("50010517", "USER7");
    // The bank name field is 20 bytes wide, so 21 characters are one too many. The text is refused
    // instead of being cut off.
    account.setBankName(std::string(21, 'b'));
    const std::string before = fileBytes();
    EXPECT_EQ(messageOf<ParameterException>([&] { factory_->getBankManager()->addBank(account); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    EXPECT_EQ(fileBytes(), before);
    account.setBankName(std::string(20, 'b'));
    factory_->getBankManager()->addBank(account);
    // Twenty characters fill the field exactly. That the account lands at position 2 also shows
    // that the refused attempt left no entry behind.
    EXPECT_EQ(factory_->getBankManager()->readEntry(2).getBankName(), std::string(20, 'b'));
}

TEST_F(Rdh1MediumTest, AChangedBankCodeClearsTheBankKeyFlagsOnly)
{
    open();
    BankManager& banks = *factory_->getBankManager();
    const BankingAccount old = banks.readEntry(1);
    BankingAccount renamed = old;
    renamed.setUserId("USER9");
    // updateBank finds the record by the old account and writes the new one in its place. The
    // second call therefore has to pass the renamed account as the old one, since USER9 is what
    // the record holds by then.
    banks.updateBank(old, renamed);
    KeyState state = factory_->getKeyStateManager()->getKeyState(accountOf());
    // The bank is still the same one after a change of user id, so the validation of its keys
    // stays in force.
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    BankingAccount moved = renamed;
    moved.setBankCode("50010517");
    banks.updateBank(renamed, moved);
    state = factory_->getKeyStateManager()->getKeyState(accountOf());
    // Validation belongs to the keys of one particular bank. With another bank code, neither the
    // signing nor the cipher key may count as confirmed.
    EXPECT_FALSE(state.isBankSigningKeyValidated());
    EXPECT_FALSE(state.isBankCipherKeyValidated());
    // The user's own keys do not depend on the bank: their flag and the link to ring 1 outlive the
    // move.
    EXPECT_TRUE(state.isUserSigningKeyActive());
    EXPECT_EQ(medium().getBankConnections().at(0).getKeyRingNumber(), 1);
}

TEST_F(Rdh1MediumTest, DeletingKeepsWhatAnotherAccessStillNeeds)
{
    open();
    BankManager& banks = *factory_->getBankManager();
    // The second access has the same country and bank code as the first, so both rely on the same
    // two bank keys, and it shares ring 1 as well.
    BankingAccount second = newAccount("12030000", "USER2");
    banks.addBank(second);
    banks.deleteBank(banks.readEntry(1));
    EXPECT_EQ(medium().getUserKeyRings().count(), 1);
    EXPECT_EQ(medium().getBankKeys().count(), 2);
    // The remaining access has moved up from position 2 to 1. A position remembered from before a
    // deletion may therefore mean another entry afterwards.
    EXPECT_EQ(banks.readEntry(1).getUserId(), "USER2");
    banks.deleteBank(banks.readEntry(1));
    // With the last access gone, nothing refers to the ring or the bank keys any more, and
    // deleteBank removes them too.
    EXPECT_EQ(medium().getUserKeyRings().count(), 0);
    EXPECT_EQ(medium().getBankKeys().count(), 0);
    BankingAccount missing = newAccount("99999999", "NOBODY");
    EXPECT_EQ(messageOf<BankNotFoundException>([&] { banks.deleteBank(missing); }),
              formatMessage(MessageId::BankNotFoundMedium));
}

TEST_F(Rdh1MediumTest, PublicKeysOfTheBankAndOfTheUser)
{
    open();
    PublicKeyStore& store = *factory_->getPublicKeyStore();
    const PublicKeyRSA bankKey = store.getKey(*keyOf(KeyType::BankSignature));
    EXPECT_EQ(bankKey.getName(), "BANKSIG");
    EXPECT_EQ(bankKey.getModulus(), ZsTest::rdh1BankSigningKey().publicKey.getModulus());
    const PublicKeyRSA userKey = store.getKey(*keyOf(KeyType::UserSigning));
    // A key from the user's ring has no stored text name like BANKSIG; here its name is the string
    // "1", alongside key number 1.
    EXPECT_EQ(userKey.getName(), "1");
    EXPECT_EQ(userKey.getKeyNumber(), 1);
    EXPECT_EQ(userKey.getModulus(), ZsTest::rdh1UserSigningKey().publicKey.getModulus());
    // The buffer type yields the same modulus as the active signing key here. Digital signing, in
    // contrast, is a type this store refuses outright.
    EXPECT_EQ(store.getKey(*keyOf(KeyType::UserSigningBuffer)).getModulus(), userKey.getModulus());
    EXPECT_EQ(
        messageOf<ParameterException>([&] { store.getKey(*keyOf(KeyType::UserDigitalSigning)); }),
        formatMessage(MessageId::InvalidKeyTypePassed));
}

TEST_F(Rdh1MediumTest, MissingUserKeysAreReportedByWhereTheyWereLookedFor)
{
    Rdh1DiskFileUserKeyRing only(ByteArray(std::string_view("USERIDVV")));
    // The ring number must equal the one in the default access, which is 1; otherwise the lookup
    // would not reach this ring at all.
    only.setKeyRingNumber(1);
    // Only a signing key is added, so the ring exists but has no decryption key. The two lookups
    // below fail with different messages for the active and the buffered key.
    only.addSigningKey(1, ZsTest::rdh1UserSigningKey().privateKey);
    ZsTest::Rdh1KeyFileOptions options;
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{only};
    open(options);
    PublicKeyStore& store = *factory_->getPublicKeyStore();
    EXPECT_EQ(
        messageOf<KeyNotFoundException>([&] { store.getKey(*keyOf(KeyType::UserDecryption)); }),
        formatMessage(MessageId::UserKeysMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { store.getKey(*keyOf(KeyType::UserDecryptionBuffer)); }),
              formatMessage(MessageId::BufferedUserKeyMissing));
}

// The new record is built before the old one goes and stands at the end.
TEST_F(Rdh1MediumTest, ANewBankKeyReplacesTheOldOneAtTheEndOfTheList)
{
    open();
    PublicKeyStore& store = *factory_->getPublicKeyStore();
    const ZsTest::TestRsaKey& fresh = ZsTest::rsaTestKey(768);
    store.setKey(
        *keyOf(KeyType::BankSignature),
        PublicKeyRSA(fresh.publicKey.getModulus(), fresh.publicKey.getExponent(), 1, 2, "NEWSIG"));
    reopen();
    ASSERT_EQ(medium().getBankKeys().count(), 2);
    // The encryption key has moved from behind the old signature key to index 0. Code that works
    // with an index into this list must not keep it across setKey.
    EXPECT_EQ(medium().getBankKeys().at(0).getKeyType(), KeyType::BankEncryption);
    EXPECT_EQ(medium().getBankKeys().at(1).getKeyVersion(), 2);
    const std::string before = fileBytes();
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  // The store is fetched from the factory again after reopen(), not used through
                  // the earlier reference. The 31-character name exceeds the 30-byte field, and
                  // since the new record is built first, the old key survives the failure.
                  factory_->getPublicKeyStore()->setKey(*keyOf(KeyType::BankSignature),
                                                        PublicKeyRSA(fresh.publicKey.getModulus(),
                                                                     fresh.publicKey.getExponent(),
                                                                     1, 3, std::string(31, 'N')));
              }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  // The user's public key cannot be set through the store: the key type alone
                  // leads to the refusal, here with an empty key.
                  factory_->getPublicKeyStore()->setKey(*keyOf(KeyType::UserSigning),
                                                        PublicKeyRSA());
              }),
              formatMessage(MessageId::OnlyPublicBankKeysCanAdded));
}

// Adds the bank's role to the fixture: it signs with the private half of the signing key whose
// public half is in the default file.
class Rdh1BankSide : public Rdh1MediumTest {
protected:
    // The bank's signature as HBCI4Java makes it.
    static ByteArray bankSignature(const ByteArray& data)
    {
        return HbciPeer::iso9796p1Sign(ZsTest::rdh1BankSigningKey().privateKey, data);
    }
};

TEST_F(Rdh1BankSide, VerifiesTheBanksSignatureWithTheBankSigningKey)
{
    open();
    SignatureVerifier& verifier = *factory_->getSignatureVerifier();
    const ByteArray data(std::string_view("BankSignature over the parameters"));
    const ByteArray signature = bankSignature(data);
    // Whatever key type the identifier names.
    EXPECT_TRUE(verifier.verifyDataDefault(*keyOf(KeyType::BankEncryption), data, signature));
    ByteArray changed = data;
    // A single flipped bit in the data must make the check return false; a wrong signature is a
    // result here, not an exception.
    changed.at(0) ^= 1;
    EXPECT_FALSE(verifier.verifyDataDefault(*keyOf(KeyType::BankSignature), changed, signature));
}

TEST_F(Rdh1BankSide, RefusesOtherProceduresFirstAndUnvalidatedBankKeys)
{
    Rdh1DiskFileBankConnection half = ZsTest::rdh1TestConnection();
    // This state leaves the bank's keys unvalidated, while the keys themselves remain in the file.
    half.setKeyState(KeyState(true, true, false, false, false, false, false, false));
    ZsTest::Rdh1KeyFileOptions options;
    options.connections = std::vector<Rdh1DiskFileBankConnection>{half};
    open(options);
    SignatureVerifier& verifier = *factory_->getSignatureVerifier();
    const ByteArray data(std::string_view("data"));
    const ByteArray signature = bankSignature(data);
    // Both reasons for a refusal apply here, the padding and the missing validation. The message
    // shows that the procedure is checked first.
    EXPECT_EQ(messageOf<NotSupportedException>([&] {
                  verifier.verifyData(*keyOf(KeyType::BankSignature), data, signature,
                                      SignaturePaddingIso9796V2, HashAlgorithmRipemd160);
              }),
              formatMessage(MessageId::FunctionNotSupportedMedium));
    EXPECT_EQ(messageOf<KeyNotValidatedException>([&] {
                  verifier.verifyDataDefault(*keyOf(KeyType::BankSignature), data, signature);
              }),
              formatMessage(MessageId::BankKeysNotValidated));
    // The unchecked call skips the validation flag but still verifies the signature, so the same
    // data and signature now succeed.
    EXPECT_TRUE(verifier.verifyDataUnchecked(*keyOf(KeyType::BankSignature), data, signature,
                                             SignaturePaddingIso9796V1, HashAlgorithmRipemd160));
}

TEST_F(Rdh1BankSide, AMissingBankKeyNamesTheBankCodeWithItsPadding)
{
    Rdh1DiskFileBankConnection shortCode = ZsTest::rdh1TestConnection();
    // Six characters are padded to eight in the record. The bank keys on file are stored for
    // 12030000, so the code "120300  " matches none of them.
    shortCode.setBankCode(ByteArray(std::string_view("120300")));
    ZsTest::Rdh1KeyFileOptions options;
    options.connections = std::vector<Rdh1DiskFileBankConnection>{shortCode};
    open(options);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] {
                  factory_->getSignatureVerifier()->verifyDataDefault(
                      *keyOf(KeyType::BankSignature), ByteArray(1, 1), ByteArray(96, 1));
              }),
              formatMessage(MessageId::BankKeysMissingBankCodeCountryCode, "120300  ", "280"));
}

TEST_F(Rdh1BankSide, EncryptsMessageKeysRawForTheBankCipherKey)
{
    open();
    HybridEncrypter& encrypter = *factory_->getHybridEncrypter();
    const ByteArray messageKey = encrypter.generateMessageKey(1);
    EXPECT_EQ(messageKey.size(), 16u);
    // Two calls must give different keys; a repeated value would mean that the key is not drawn
    // afresh. The argument 1 is accepted, 0 is not.
    EXPECT_NE(encrypter.generateMessageKey(1), messageKey);
    EXPECT_EQ(messageOf<ParameterException>([&] { encrypter.generateMessageKey(0); }),
              formatMessage(MessageId::FunctionNotSupportedMedium));
    const ByteArray encrypted =
        encrypter.encryptMessageKey(*keyOf(KeyType::BankEncryption), messageKey);
    const RsaPublicKey& bankKey = ZsTest::rdh1BankCipherKey().publicKey;
    EXPECT_EQ(encrypted.size(), bankKey.getModulus().size());
    ByteArray expected = messageKey;
    // Raw RSA takes a block as long as the modulus. For 768 bits that is 96 bytes: 80 zero bytes
    // followed by the 16-byte key.
    expected.padLeft(bankKey.getModulus().size(), 0x00);
    // OpenSSL's raw operation with the bank's key gives the same bytes.
    const auto pem = RdhOpensslPeer::writePublicKey(dir_.path(), bankKey);
    EXPECT_EQ(RdhOpensslPeer::encryptRaw(dir_.path(), pem, expected), encrypted);
    // Unlike the signature check, encryption depends on the key type in the identifier and refuses
    // the bank's signature key.
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { encrypter.encryptMessageKey(*keyOf(KeyType::BankSignature), messageKey); }),
              formatMessage(MessageId::InvalidEncryptionKey));
}

// A message key is raw RSA: an exponent of 3 with a 16-byte key never wraps
// a 768-bit modulus, and the cube root would give the key away.
TEST_F(Rdh1BankSide, ABankKeyWhoseExponentCannotWrapTheModulusIsRefused)
{
    const ByteArray modulus = ZsTest::rdh1BankCipherKey().publicKey.getModulus();
    ZsTest::Rdh1KeyFileOptions options;
    // The file opens with this key; it is encryptMessageKey that refuses it. Sixteen bytes of 0x7F
    // are a number below 2^127, so its cube stays below 2^381, far short of a 768-bit modulus, and
    // no reduction would take place.
    options.bankKeys = std::vector<Rdh1DiskFileBankKey>{
        ZsTest::rdh1TestBankKey(KeyType::BankSignature),
        Rdh1DiskFileBankKey(ByteArray(std::string_view("280")),
                            ByteArray(std::string_view("12030000")), 1, 1, KeyType::BankEncryption,
                            ByteArray(std::string_view("WEAK")), modulus, ByteArray(1, 3))};
    open(options);
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  factory_->getHybridEncrypter()->encryptMessageKey(*keyOf(KeyType::BankEncryption),
                                                                    ByteArray(16, 0x7F));
              }),
              formatMessage(MessageId::InvalidEncryptionKey));
}

} // namespace
