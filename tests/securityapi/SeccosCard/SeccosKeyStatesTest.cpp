/*
 * Checks the key states kept in the card's bank entries and the small managers around them. The
 * state manager combines three helpers: the bank manager finds the entry of an account, the key
 * manager names its keys, and the public key store supplies the bank keys to be hashed. Validating
 * a bank key writes flags, and in some cases a hash, back to the entry. The tests read the record
 * again from the card to see what was really written. Bank keys are filler bytes, and the expected
 * hashes are computed independently by hashInput.
 */
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "SeccosCard/SeccosKeyGenerator.h"
#include "SeccosCard/SeccosKeyInfoManager.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSignatureCountManager.h"

#include "support/ExceptionMessage.h"

#include "SeccosCardTestBase.h"

#include <functional>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// A "002" bank entry with key state `state` and, when given, a hash value.
CardSim::Bytes entry(const std::string& stateHex, const std::string& hashHex = "")
{
    // Without a hash the C4 element is left out altogether instead of being written empty, which
    // is what a later isPresent check relies on.
    return hex(tlv(
        "F0", tlv("C0", text("002")) +
                  tlv("E1", tlv("C2", text("280")) + tlv("C3", text("10020030")) +
                                (hashHex.empty() ? "" : tlv("C4", hashHex)) + tlv("C5", stateHex)) +
                  tlv("E2", tlv("C6", "02") + tlv("C7", text("hbci.bank.de"))) +
                  tlv("E3", tlv("C8", text("USER1")) + tlv("CA", text("007001007001007001")))));
}

// The key number varies here and the version stays 1, because the number decides which hash
// algorithm is expected.
PublicKeyRSA bankKey(unsigned char fill, uint16_t number)
{
    return PublicKeyRSA(ByteArray(128, fill), ByteArray::fromHex("010001"), number, 1, "");
}

// The hash input of a bank key: the exponent left-padded to the modulus
// length, then the modulus.
ByteArray hashInput(const PublicKeyRSA& key)
{
    // For a modulus of 128 bytes and the exponent 010001 this gives 128 - 3 = 125 zero bytes. The
    // exponent must not be longer than the modulus, since the difference is unsigned.
    ByteArray input(static_cast<uint32_t>(key.getModulus().size() - key.getExponent().size()),
                    0x00);
    input.append(key.getExponent());
    input.append(key.getModulus());
    return input;
}

// Fixture with two bank entries, records 1 and 4. Its account belongs to record 1; record 4 serves
// to show that a change stays in the record it was meant for.
class SeccosKeyStatesTest : public SeccosCardTest {
protected:
    void start(const CardSim::Bytes& record1)
    {
        Image::Options options;
        options.notepadContent = {{1, record1}, {4, entry("00")}};
        medium = startOn(options);
        // Queued ahead of verify, which takes the PIN from the host.
        host.answerPin("card1234");
        medium->verify();
        publicKeys = std::make_unique<SeccosPublicKeyStore>(medium.get());
        banks = std::make_unique<SeccosBankManager>(medium.get());
        keyManager = std::make_unique<SeccosKeyManager>(medium.get());
        states = std::make_unique<SeccosKeyStateManager>(medium.get(), publicKeys.get(),
                                                         banks.get(), keyManager.get());
        // Read from the entry instead of being built by hand, so the account matches what the
        // managers look up on the card.
        account = banks->getBankingAccount(1);
    }
    SeccosCardEF_NP_Record record(unsigned char n = 1)
    {
        // Builds a new accessor for the read, so the result does not depend on a record held by
        // the managers under test.
        return SeccosCardDF_NOTEPAD_EF_NP(medium.get()).readRecord(n);
    }
    unsigned char storedState(unsigned char n = 1)
    {
        // The encoded byte covers all flags together, which suits a comparison before and after a
        // refused call.
        return record(n).getKeyStateContainer().encode();
    }

    // The medium is declared first and so destroyed last, after the managers that point to it.
    std::unique_ptr<SeccosCard> medium;
    std::unique_ptr<SeccosPublicKeyStore> publicKeys;
    std::unique_ptr<SeccosBankManager> banks;
    std::unique_ptr<SeccosKeyManager> keyManager;
    std::unique_ptr<SeccosKeyStateManager> states;
    BankingAccount account;
};

} // namespace

// Validating a bank key sets both bank flags and stores the hash of the
// signing key, or of the encryption key for a bank without signing key.
TEST_F(SeccosKeyStatesTest, BankKeyValidationStoresTheHashOfTheBanksKey)
{
    // Numbers 4 and 5 lead to kind 1, RIPEMD-160, and number 6 to kind 2, SHA-256. In the third
    // row the encryption key is activated while a signing key exists: the flags are set, but no
    // hash is stored.
    const struct {
        const char* name;
        bool signingKey;
        bool encryptionKey;
        int32_t activated;
        uint16_t number;
        int32_t kind; // 0: no hash stored
    } cases[] = {
        {"signing key 5", true, false, KeyType::BankSignature, 5, 1},
        {"signing key 6", true, false, KeyType::BankSignature, 6, 2},
        {"encryption key beside a signing key", true, true, KeyType::BankEncryption, 6, 0},
        {"encryption key alone", false, true, KeyType::BankEncryption, 4, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The entry begins without a hash, so one found later can only have been written by the
        // activation.
        start(entry("01"));
        const PublicKeyRSA signing = bankKey(0x11, k.number);
        const PublicKeyRSA encryption = bankKey(0x22, k.number);
        if (k.signingKey) {
            publicKeys->setKey(*keyManager->getVerifySignKey(account), signing);
        }
        if (k.encryptionKey) {
            publicKeys->setKey(*keyManager->getEncryptionKey(account), encryption);
        }
        // One key is named, yet both bank flags must be set afterwards, even if the other key is
        // not in the store.
        states->activateKey(*KeyIdentifier::create(k.activated, account));
        const KeyState state = states->getKeyState(account);
        EXPECT_TRUE(state.isBankSigningKeyValidated());
        EXPECT_TRUE(state.isBankCipherKeyValidated());
        EXPECT_FALSE(state.isUserSigningKeyActive());
        const SeccosCardHashValueInfo stored = record().getHashValueInfo();
        EXPECT_EQ(stored.isPresent(), k.kind != 0);
        if (k.kind != 0) {
            // The signing key takes precedence; the encryption key is hashed when the bank has
            // none.
            const ByteArray input = hashInput(k.signingKey ? signing : encryption);
            EXPECT_EQ(stored.getKindOfHashing(), k.kind);
            EXPECT_EQ(stored.getHashvalue(), k.kind == 1 ? ripemd160(input) : sha256(input));
            EXPECT_EQ(stored.getKeyNumber().toStdString(), std::to_string(k.number));
            EXPECT_TRUE(states->getBankKeyHashValues(account));
        }
        rig.remove();
    }
}

TEST_F(SeccosKeyStatesTest, HashInputIsThePaddedExponentAndTheModulus)
{
    start(entry("01"));
    const PublicKeyRSA key = bankKey(0x9C, 5);
    const ByteArray input = hashInput(key);
    // 128 bytes of padded exponent and 128 bytes of modulus. The assertion stops the test before
    // the slices below are cut from an input of another length.
    ASSERT_EQ(input.size(), 256u);
    // Written out by hand so that the helper itself is checked: 125 zeros and the 3 bytes of the
    // exponent fill the first half.
    ByteArray head(125, 0x00);
    head.append(ByteArray::fromHex("010001"));
    EXPECT_EQ(input.subArray(0, 128), head);
    EXPECT_EQ(input.subArray(128, 128), key.getModulus());
    EXPECT_EQ(states->computeBankKeyHash(key, 1), ripemd160(input));
    EXPECT_EQ(states->computeBankKeyHash(key, 2), sha256(input));
    // Kinds 1 and 2 are supported; 3 stands just beyond them and must be refused instead of
    // falling back to either.
    EXPECT_EQ(messageOf<NotSupportedException>([&] { states->computeBankKeyHash(key, 3); }),
              formatMessage(MessageId::HashAlgorithmNotSupported));
    // An exponent of 8 bytes cannot be padded to a modulus of 4, so the computation has to fail
    // before any hashing.
    const PublicKeyRSA longExponent(ByteArray(4, 0x11), ByteArray(8, 0x01), 5, 1, "");
    EXPECT_EQ(messageOf<ParameterException>([&] { states->computeBankKeyHash(longExponent, 1); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
}

TEST_F(SeccosKeyStatesTest, FlagsChangeInPairsAndKeepTheRest)
{
    // The entry carries a hash from the start: six characters, the byte 02 and a 32-byte value of
    // 31 zero bytes and AB. It is there to prove that changes of the flags leave it in place.
    start(entry("01", text("005001") + "02" + std::string(62, '0') + "AB"));
    const KeyState initial = states->getKeyState(account);
    EXPECT_FALSE(initial.isUserSigningKeyActive() || initial.isUserCipherKeyActive() ||
                 initial.isBankSigningKeyValidated() || initial.isLocked());

    // Activating the decryption key also activates the signing key, as the user flags change as a
    // pair.
    states->activateKey(*keyManager->getDecryptionKey(account));
    KeyState state = states->getKeyState(account);
    EXPECT_TRUE(state.isUserSigningKeyActive() && state.isUserCipherKeyActive());
    states->lockKeys(account);
    state = states->getKeyState(account);
    EXPECT_TRUE(state.isLocked() && state.isUserSigningKeyActive());
    // The other key of the pair is named this time, and again both flags follow. The lock is a
    // separate flag and survives until unlockKeys.
    states->deactivateKey(*keyManager->getSigningKey(account));
    state = states->getKeyState(account);
    EXPECT_FALSE(state.isUserSigningKeyActive() || state.isUserCipherKeyActive());
    EXPECT_TRUE(state.isLocked());
    states->unlockKeys(account);
    EXPECT_FALSE(states->getKeyState(account).isLocked());
    // Takes a record number, not an account, so it can reach record 4 while the account under test
    // belongs to record 1.
    states->setRah(4, true);
    EXPECT_TRUE(record(4).getKeyStateContainer().getKeyState().isRah());
    EXPECT_FALSE(states->getKeyState(account).isRah());
    EXPECT_TRUE(record().getHashValueInfo().isPresent()); // no state change touches the hash

    // Two kinds of refusal: the digital signing key has no flag to switch here, and a bank key
    // cannot be validated while the store does not hold it.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } refused[] = {
        {"activate DS key",
         [&] { states->activateKey(*keyManager->getDigitalSigningKey(account)); },
         formatMessage(MessageId::InvalidKeyTypePassed)},
        {"deactivate DS key",
         [&] { states->deactivateKey(*keyManager->getDigitalSigningKey(account)); },
         formatMessage(MessageId::InvalidKeyTypePassed)},
        {"signing key not in the store",
         [&] { states->activateKey(*keyManager->getVerifySignKey(account)); },
         formatMessage(MessageId::BankKeysCannotValidatedBecauseKeyVerification)},
        {"encryption key not in the store",
         [&] { states->activateKey(*keyManager->getEncryptionKey(account)); },
         formatMessage(MessageId::BankKeysCannotValidatedBecauseEncryptionKey)},
    };
    const unsigned char before = storedState();
    for (const auto& k : refused) {
        std::string message;
        // The rows compare texts, so the common base class is caught. If nothing is thrown the
        // message stays empty and the comparison fails.
        try {
            k.call();
        } catch (const BaseException& e) {
            message = e.getMessage();
        }
        EXPECT_EQ(message, k.message) << k.name;
    }
    // None of the refused calls may have written part of its change before failing.
    EXPECT_EQ(storedState(), before);
}

TEST_F(SeccosKeyStatesTest, BankKeyHashIsComparedWithTheEntry)
{
    start(entry("05"));
    const PublicKeyRSA encryption = bankKey(0x33, 4);
    publicKeys->setKey(*keyManager->getEncryptionKey(account), encryption);
    // The hash is written through the bank manager instead of by an activation, so the comparison
    // is tested on its own. The store holds no signing key, therefore the encryption key is the
    // one compared.
    banks->updateHashValueInfo(account, HashValueInfo(ripemd160(hashInput(encryption)), 4, 1, 1));
    ByteArray onCard;
    ByteArray forKey;
    // Returns whether the two hashes agree and hands both out, so that a caller can show them.
    EXPECT_TRUE(states->getBankKeyHashValues(account, &onCard, &forKey));
    EXPECT_EQ(onCard, forKey);
    // RIPEMD-160 gives 20 bytes; the remaining 12 of the field must not be returned, or the
    // comparison with the computed hash would fail.
    EXPECT_EQ(onCard.size(), 20u); // a "002" entry keeps it in 32 bytes
    // Replaces the key in the store while the entry on the card stays the same, so the hash for
    // the key changes and no longer matches.
    publicKeys->setKey(*keyManager->getEncryptionKey(account), bankKey(0x34, 4));
    EXPECT_FALSE(states->getBankKeyHashValues(account, &onCard, &forKey));
    EXPECT_NE(onCard, forKey);
    // The memory store forgets its keys: a validated state stays as stored.
    EXPECT_TRUE(SeccosKeyStateManager(medium.get(), publicKeys.get(), banks.get(), keyManager.get())
                    .getKeyState(account)
                    .isBankCipherKeyValidated());
}

TEST_F(SeccosKeyStatesTest, SmallCompanionsNameRefuseAndCount)
{
    Image::Options options;
    // The card counts down from FFFF and the medium reports the distance: FFFF - FFFA is the 5
    // expected below.
    options.dsCounterStored = 0xFFFA;
    // Calls startOn directly: no PIN is verified, and the account is made by hand because no bank
    // entry is read.
    medium = startOn(options);
    BankingAccount some;
    some.setCountryCode("280");
    some.setBankCode("10020030");
    SeccosKeyManager keys(medium.get());
    EXPECT_EQ(keys.getVerifySignKey(some)->getKeyType(), 1);
    EXPECT_EQ(keys.getEncryptionKey(some)->getKeyType(), 2);
    // The identifiers of one account differ in the key type alone, which is what separates its
    // keys in a store.
    EXPECT_EQ(keys.getVerifySignKey(some)->getBankingAccount(),
              keys.getEncryptionKey(some)->getBankingAccount());
    EXPECT_EQ(keys.getSigningKey(some)->getKeyType(), 0);
    EXPECT_EQ(keys.getDecryptionKey(some)->getKeyType(), 3);
    EXPECT_EQ(keys.getDigitalSigningKey(some)->getKeyType(), 6);
    SeccosKeyGenerator generator(medium.get());
    SeccosSignatureCountManager counters(medium.get());
    // These operations make no sense for keys that stay on the card or cannot be created there, so
    // each row expects NotSupportedException with its own message.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } refused[] = {
        {"signing key buffer", [&] { keys.getSigningKeyBuffer(some); },
         formatMessage(MessageId::GetSigningKeyBufferNotSupportedChipcards, "SECCOS")},
        {"decryption key buffer", [&] { keys.getDecryptionKeyBuffer(some); },
         formatMessage(MessageId::GetDecryptionKeyBufferNotSupportedChipcards, "SECCOS")},
        {"digital signing key buffer", [&] { keys.getDigitalSigningKeyBuffer(some); },
         formatMessage(MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, "SECCOS")},
        {"key generation", [&] { generator.generateKeys(*keys.getSigningKey(some)); },
         formatMessage(MessageId::GenerationKeysNotSupported)},
        {"setting a counter", [&] { counters.setSignatureCounter(*keys.getSigningKey(some), 1); },
         formatMessage(MessageId::SettingSignatureCounterNotSupportedChipcards, "SECCOS")},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(messageOf<NotSupportedException>(k.call), k.message) << k.name;
    }
    // The table compares with the output of the same formatMessage call and would accept any
    // wording, so this looks at the text itself.
    EXPECT_NE(formatMessage(MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, "SECCOS")
                  .find("getDigitalSigningKey"),
              std::string::npos);
    // Cleared so that the check below proves the refusal came before any command.
    card->clearLog();
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { counters.getSignatureCounter(*keys.getDecryptionKey(some)); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
    EXPECT_TRUE(card->log().empty());
    EXPECT_EQ(counters.getSignatureCounter(*keys.getDigitalSigningKey(some)), 5);
    // The signing key's counter follows the same rule: a stored FF00 is reported as 255.
    EXPECT_EQ(counters.getSignatureCounter(*keys.getSigningKey(some)), 0xFFFF - 0xFF00);

    SeccosPublicKeyStore store(medium.get());
    // Keeps a pointer to the store, which is declared before it and so outlives it.
    SeccosKeyInfoManager infos(medium.get(), &store);
    store.setKey(*keys.getVerifySignKey(some), bankKey(0x11, 6));
    // The number 6 comes from the key just put into the store, so the key information of a bank
    // key follows the store's content.
    EXPECT_EQ(infos.getKeyInfo(*keys.getVerifySignKey(some)).getKeyNumber(), 6);
}
