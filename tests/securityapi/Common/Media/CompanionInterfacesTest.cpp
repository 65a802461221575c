#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/SecurityApiConstants.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMedia.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Flattens a KeyState so that whole states compare in one step. The expected vectors below depend
// on the positions: 0 and 1 are the user's cipher and signing keys, 2 and 3 the bank's cipher and
// signing keys, 4 and 5 the buffered decryption and signature keys, 6 is isLocked and 7 is isRah.
// Moving a line here means reordering those vectors too.
std::vector<bool> flagsOf(const KeyState& s)
{
    return {s.isUserCipherKeyActive(),
            s.isUserSigningKeyActive(),
            s.isBankCipherKeyValidated(),
            s.isBankSigningKeyValidated(),
            s.isDecryptionKeyBuffered(),
            s.isSignatureKeyBuffered(),
            s.isLocked(),
            s.isRah()};
}

// Sets no bank reference; an account gets one through its entry on the medium.
BankingAccount bank(const char* bankCode)
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode(bankCode);
    account.setUserId("user");
    return account;
}

class CompanionTest : public ::testing::Test {
protected:
    CompanionTest() : factory(FakeMediaFactory::create(host.container()))
    {
        factory->medium().putEntry(1, bank("12030000"));
        // Read back rather than kept from bank(), since this account carries bank reference 1,
        // which the key manager test expects to find in each identifier.
        account = factory->getBankManager()->getBankingAccount(1);
    }

    // Must stay declared before factory. Members are initialised in this order, and the factory is
    // created from host.container(); on destruction the factory goes first, while its host still
    // exists.
    ScriptedCallbacks host;
    HeapObjectPtr<FakeMediaFactory> factory;
    BankingAccount account;
    const PublicKeyRSA bankKey{ByteArray::fromHex("C1C2C3"), ByteArray::fromHex("03"), 1, 1,
                               "bank"};
};

} // namespace

TEST_F(CompanionTest, KeyManagerNamesEachKeyType)
{
    KeyManager& keys = *factory->getKeyManager();
    using Make = std::function<HeapObjectPtr<KeyIdentifier>()>;
    // Pairs each getter with the type its identifier must carry. The getters are wrapped in
    // lambdas so that each one runs inside the loop, next to its own checks.
    const std::pair<Make, int32_t> cases[] = {
        {[&] { return keys.getEncryptionKey(account); }, KeyType::BankEncryption},
        {[&] { return keys.getDecryptionKey(account); }, KeyType::UserDecryption},
        {[&] { return keys.getSigningKey(account); }, KeyType::UserSigning},
        {[&] { return keys.getVerifySignKey(account); }, KeyType::BankSignature},
        {[&] { return keys.getSigningKeyBuffer(account); }, KeyType::UserSigningBuffer},
        {[&] { return keys.getDecryptionKeyBuffer(account); }, KeyType::UserDecryptionBuffer},
        {[&] { return keys.getDigitalSigningKey(account); }, KeyType::UserDigitalSigning},
        {[&] { return keys.getDigitalSigningKeyBuffer(account); },
         KeyType::UserDigitalSigningBuffer},
    };
    for (const auto& [make, type] : cases) {
        const auto key = make();
        EXPECT_EQ(key->getKeyType(), type);
        EXPECT_EQ(key->getBankingAccount().getBankReference(), 1);
    }
    // Pins the numbers themselves, because other tests here list key types as plain integers.
    // Renumbering a constant would silently change what those tables cover.
    EXPECT_EQ(KeyType::UserSigning, 0);
    EXPECT_EQ(KeyType::BankSignature, 1);
    EXPECT_EQ(KeyType::BankEncryption, 2);
    EXPECT_EQ(KeyType::UserDecryption, 3);
    EXPECT_EQ(KeyType::UserSigningBuffer, 4);
    EXPECT_EQ(KeyType::UserDecryptionBuffer, 5);
    EXPECT_EQ(KeyType::UserDigitalSigning, 6);
    EXPECT_EQ(KeyType::UserDigitalSigningBuffer, 7);
}

TEST_F(CompanionTest, OnlyBankKeysGoIntoThePublicKeyStore)
{
    PublicKeyStore& store = *factory->getPublicKeyStore();
    KeyManager& keys = *factory->getKeyManager();
    store.setKey(*keys.getVerifySignKey(account), bankKey);
    EXPECT_EQ(store.getKey(*keys.getVerifySignKey(account)).getModulus(), bankKey.getModulus());
    // The shared conversion to the RSA operations' form.
    EXPECT_EQ(store.getRsaPublicKey(*keys.getVerifySignKey(account)).getExponent(),
              ByteArray::fromHex("03"));

    // Types 1 and 2 are left out because they are the bank's signature and encryption keys. The
    // values 0 and 3 to 7 are user keys, 8 and -1 lie outside the defined range, and both groups
    // get the same message 14.
    for (const int32_t type : {0, 3, 4, 5, 6, 7, 8, -1}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { store.setKey(*KeyIdentifier::create(type, account), bankKey); }),
                  formatMessage(14))
            << type;
    }
}

TEST_F(CompanionTest, ActivatingABankKeyNeedsTheKey)
{
    KeyStateManager& states = *factory->getKeyStateManager();
    KeyManager& keys = *factory->getKeyManager();
    // The store is still empty, so activation fails. The message tells which bank key is missing:
    // 18 for the signature key, 16 for the encryption key.
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { states.activateKey(*keys.getVerifySignKey(account)); }),
              formatMessage(18));
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { states.activateKey(*keys.getEncryptionKey(account)); }),
              formatMessage(16));
    // The two refused activations must leave no flag behind.
    EXPECT_EQ(flagsOf(states.getKeyState(account)), std::vector<bool>(8, false));

    // The key has to be stored before activateKey, which otherwise throws as above. Storing and
    // activating the signature key leaves the cipher key unvalidated.
    factory->getPublicKeyStore()->setKey(*keys.getVerifySignKey(account), bankKey);
    states.activateKey(*keys.getVerifySignKey(account));
    EXPECT_TRUE(states.getKeyState(account).isBankSigningKeyValidated());
    EXPECT_FALSE(states.getKeyState(account).isBankCipherKeyValidated());
}

TEST_F(CompanionTest, UserKeysAreActivatedAndDeactivatedTogether)
{
    KeyStateManager& states = *factory->getKeyStateManager();
    // No key was stored beforehand, unlike for bank keys, and naming the signing key switches on
    // the cipher key as well.
    states.activateKey(*factory->getKeyManager()->getSigningKey(account));
    const KeyState active = states.getKeyState(account);
    EXPECT_TRUE(active.isUserSigningKeyActive());
    EXPECT_TRUE(active.isUserCipherKeyActive());
    // Uses the other key of the pair on purpose: either identifier acts on both user keys.
    states.deactivateKey(*factory->getKeyManager()->getDecryptionKey(account));
    EXPECT_EQ(flagsOf(states.getKeyState(account)), std::vector<bool>(8, false));
}

TEST(KeyStateManager, SharedActivationRules)
{
    // The two extreme starting points: from none, a flag that gets set stands out, and from all, a
    // flag that gets cleared does.
    const KeyState none;
    const KeyState all(true, true, true, true, true, true, true, true);
    struct Case {
        int32_t type;
        std::vector<bool> activated;   // from no flags, key present
        std::vector<bool> deactivated; // from all flags
    };
    // Bank keys behave unevenly. Activating type 1 sets just position 3 and type 2 just position
    // 2, so each is validated by itself, but deactivating either one clears both positions. User
    // types 0 and 3 set and clear positions 0 and 1 together.
    const Case cases[] = {
        {0,
         {true, true, false, false, false, false, false, false},
         {false, false, true, true, true, true, true, true}},
        {3,
         {true, true, false, false, false, false, false, false},
         {false, false, true, true, true, true, true, true}},
        {1,
         {false, false, false, true, false, false, false, false},
         {true, true, false, false, true, true, true, true}},
        {2,
         {false, false, true, false, false, false, false, false},
         {true, true, false, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // The last argument says whether the key is stored. The rules are static functions from
        // one state to the next, so no medium is involved.
        EXPECT_EQ(flagsOf(KeyStateManager::activatedState(none, c.type, true)), c.activated)
            << c.type;
        EXPECT_EQ(flagsOf(KeyStateManager::deactivatedState(all, c.type)), c.deactivated) << c.type;
    }
    // User keys need no stored key; the other flags stay as they were.
    EXPECT_EQ(flagsOf(KeyStateManager::activatedState(all, 0, false)), std::vector<bool>(8, true));
    // Buffer and digital signing keys, 4 to 7, have no activation rule and are refused like the
    // unknown types 8 and -1, even with the key reported as present.
    for (const int32_t type : {4, 5, 6, 7, 8, -1}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { KeyStateManager::activatedState(none, type, true); }),
                  formatMessage(287))
            << type;
        EXPECT_EQ(
            messageOf<ParameterException>([&] { KeyStateManager::deactivatedState(all, type); }),
            formatMessage(287))
            << type;
    }
}

namespace {

// Supplies a fixed message key and counts how often one is made, which shows whether a refused
// request got as far as making a key.
class FixedKeyEncrypter : public HybridEncrypter {
public:
    ByteArray encryptMessageKey(const KeyIdentifier&, const ByteArray& messageKey) override
    {
        return messageKey;
    }
    ByteArray makeMessageKey() override
    {
        ++made;
        // The length 16 leaves out the terminating null of the literal.
        return ByteArray(reinterpret_cast<const unsigned char*>("0123456789ABCDEF"), 16, true);
    }
    int made = 0;
};

// Keeps the key type and kind that the base class passes down. Both start at -1, which is no key
// type, so a call that never arrives is noticed.
class RecordingDecrypter : public HybridDecrypter {
public:
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encrypted,
                                int32_t keyKind) override
    {
        keyType = key.getKeyType();
        kind = keyKind;
        return encrypted;
    }
    int32_t keyType = -1;
    int32_t kind = -1;
};

// Signs by returning what it was asked to sign, so the defaults show.
class EchoSigner : public Signer {
public:
    ByteArray signData(const KeyIdentifier&, const ByteArray& data, int32_t, int32_t) override
    {
        return data;
    }
    ByteArray signHashValue(const KeyIdentifier&, const ByteArray& hash, int32_t, int32_t) override
    {
        return hash;
    }
    ByteArray signHashValueDefault(const KeyIdentifier&, const ByteArray& hash) override
    {
        return hash;
    }
};

// Overrides reading alone, so changeCertificate runs as the base class defines it.
class NoCertificates : public CertificateManager {
public:
    Certificate readCertificate(const KeyIdentifier&) override
    {
        return Certificate(std::string(Constants::X509CertificateType), ByteArray());
    }
};

} // namespace

TEST_F(CompanionTest, MessageKeysOfKindOneOnly)
{
    FixedKeyEncrypter encrypter;
    const ByteArray key = encrypter.generateMessageKey(1);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_TRUE(key.isSensitive());
    for (const int32_t kind : {0, 2, -1}) {
        EXPECT_EQ(messageOf<ParameterException>([&] { encrypter.generateMessageKey(kind); }),
                  formatMessage(207));
    }
    // Still 1 after three refusals: the kind is checked before makeMessageKey is called.
    EXPECT_EQ(encrypter.made, 1);
}

TEST_F(CompanionTest, ShortDecryptionUsesTheDefaultKind)
{
    RecordingDecrypter decrypter;
    const auto key = factory->getKeyManager()->getDecryptionKey(account);
    // Getting AABB back shows that the short form ends in deCryptMessageKey and returns its result
    // unchanged.
    EXPECT_EQ(decrypter.decryptMessageKeyDefault(*key, ByteArray::fromHex("AABB")),
              ByteArray::fromHex("AABB"));
    EXPECT_EQ(decrypter.keyType, KeyType::UserDecryption);
    EXPECT_EQ(decrypter.kind, HybridDecrypter::DefaultMessageKeyKind);
}

TEST_F(CompanionTest, DefaultSignatureIsOverTheRipemd160OfTheData)
{
    EchoSigner signer;
    const auto key = factory->getKeyManager()->getSigningKey(account);
    const ByteArray data(std::string_view("order data"));
    EXPECT_EQ(signer.hashData(*key, data), ripemd160(data));
    // EchoSigner returns what it is given to sign. Receiving the hash instead of "order data"
    // therefore proves that the default hashes first and signs the hash.
    EXPECT_EQ(signer.signDataDefault(*key, data), ripemd160(data));
}

TEST_F(CompanionTest, NoMediumChangesCertificates)
{
    NoCertificates certificates;
    const auto key = factory->getKeyManager()->getSigningKey(account);
    // readCertificate is evaluated first, as an argument, and succeeds here, so the refusal
    // belongs to changeCertificate.
    EXPECT_EQ(messageOf<NotSupportedException>([&] {
                  certificates.changeCertificate(*key, certificates.readCertificate(*key));
              }),
              formatMessage(77));
}

TEST_F(CompanionTest, MissingCompanionsAreRefusedByName)
{
    struct Case {
        std::function<void()> get;
        const char* name;
    };
    // The getter's own name is the argument of message 208, so a caller can see which companion
    // the factory lacks.
    const Case cases[] = {
        {[&] { factory->getHybridEncrypter(); }, "getHybridEncrypter"},
        {[&] { factory->getHybridDecrypter(); }, "getHybridDecrypter"},
        {[&] { factory->getSignatureVerifier(); }, "getSignatureVerifier"},
        {[&] { factory->getSignatureCountManager(); }, "getSignatureCountManager"},
        {[&] { factory->getKeyInfoManager(); }, "getKeyInfoManager"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf<NotSupportedException>(c.get), formatMessage(208, c.name));
    }
    // Ownership moves to the factory, and the getter that was refused a moment ago now returns an
    // object.
    factory->setHybridEncrypter(std::make_unique<FixedKeyEncrypter>());
    EXPECT_NE(factory->getHybridEncrypter(), nullptr);
}
