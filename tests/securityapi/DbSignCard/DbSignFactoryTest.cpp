/*
 * The boundary of what this medium supports is pinned down here: which companions the factory
 * hands out, which keys the key manager names and which key the public key store accepts. Each
 * refusal is a name, a call and the full message text, run by one shared loop. The tests also
 * check that these answers and refusals cost no card command.
 */
#include "DbSignCardTestBase.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"

#include <functional>

namespace ZsTest {
namespace {

using SecurityApi::MessageId;

// The call is stored and not made at once, so that its exception is thrown inside the try block of
// expectRefusals().
struct Refusal {
    const char* name;
    std::function<void()> call;
    std::string message;
};

// Runs every entry even after a failure, because ADD_FAILURE records the problem without leaving
// the function as FAIL would. An exception that is not a BaseException is not caught here and ends
// the test.
void expectRefusals(const std::vector<Refusal>& refusals)
{
    for (const Refusal& r : refusals) {
        try {
            r.call();
            ADD_FAILURE() << r.name << " answered";
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(r.message, e.getMessage()) << r.name;
        }
    }
}

// Expected text for refusals that name the operation called, so a refusal copied from a
// neighbouring method with the wrong name is noticed.
std::string named(const char* operation)
{
    return SecurityApi::formatMessage(MessageId::FunctionNamedNotSupportedMedium, operation);
}

// Expected text for refusals that have a message of their own and name the medium instead of the
// operation.
std::string forDbSign(MessageId id)
{
    return SecurityApi::formatMessage(id, "DBSIGN");
}

TEST_F(DbSignCardTest, TheFactoryRefusesEveryCompanionButItsThreeByName)
{
    makeOn();
    SecurityApi::DbSignCardFactory& f = *factory;
    EXPECT_NE(nullptr, f.getSigner());
    EXPECT_NE(nullptr, f.getKeyManager());
    EXPECT_NE(nullptr, f.getPublicKeyStore());
    // The card is itself the medium. Converting it to the base pointer first makes both sides the
    // same type, so the comparison is one of object identity.
    EXPECT_EQ(static_cast<SecurityApi::Media*>(f.getCard()), f.getMedia());
    EXPECT_FALSE(f.isCertificateManagerSupported());
    expectRefusals({
        {"getHybridEncrypter", [&] { f.getHybridEncrypter(); }, named("getHybridEncrypter")},
        {"getHybridDecrypter", [&] { f.getHybridDecrypter(); }, named("getHybridDecrypter")},
        {"getSignatureVerifier", [&] { f.getSignatureVerifier(); }, named("getSignatureVerifier")},
        {"getSignatureCountManager", [&] { f.getSignatureCountManager(); },
         named("getSignatureCountManager")},
        {"getBankManager", [&] { f.getBankManager(); }, named("getBankManager")},
        {"getKeyGenerator", [&] { f.getKeyGenerator(); }, named("getKeyGenerator")},
        {"getKeyStateManager", [&] { f.getKeyStateManager(); }, named("getKeyStateManager")},
        {"getKeyInfoManager", [&] { f.getKeyInfoManager(); }, named("getKeyInfoManager")},
        {"getCertificateManager", [&] { f.getCertificateManager(); },
         named("getCertificateManager")},
    });
    // The medium was never started, so handing out the three companions sends nothing either.
    EXPECT_TRUE(made.card->log().empty());
}

TEST_F(DbSignCardTest, TheKeyManagerNamesOnlyTheSigningKeyAndAsksTheCardNothing)
{
    startOn();
    SecurityApi::KeyManager& keys = *factory->getKeyManager();
    SecurityApi::BankingAccount account;
    // A user id that is not the default shows that the returned key carries the account passed in
    // and not an empty one.
    account.setUserId("KUNDE1");
    const auto signing = keys.getSigningKey(account);
    EXPECT_EQ(SecurityApi::KeyType::UserSigning, signing->getKeyType());
    EXPECT_EQ("KUNDE1", signing->getBankingAccount().getUserId());
    // The first three refusals name the operation, while the buffer and digital-signing ones use
    // messages of their own, so the two groups need different helpers.
    expectRefusals({
        {"getEncryptionKey", [&] { keys.getEncryptionKey(account); }, named("getEncryptionKey")},
        {"getDecryptionKey", [&] { keys.getDecryptionKey(account); }, named("getDecryptionKey")},
        {"getVerifySignKey", [&] { keys.getVerifySignKey(account); }, named("getVerifySignKey")},
        {"getSigningKeyBuffer", [&] { keys.getSigningKeyBuffer(account); },
         forDbSign(MessageId::GetSigningKeyBufferNotSupportedChipcards)},
        {"getDecryptionKeyBuffer", [&] { keys.getDecryptionKeyBuffer(account); },
         forDbSign(MessageId::GetDecryptionKeyBufferNotSupportedChipcards)},
        {"getDigitalSigningKey", [&] { keys.getDigitalSigningKey(account); },
         forDbSign(MessageId::GetDigitalSigningKeyNotSupportedChipcards)},
        {"getDigitalSigningKeyBuffer", [&] { keys.getDigitalSigningKeyBuffer(account); },
         forDbSign(MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards)},
    });
    EXPECT_TRUE(made.card->log().empty());
}

TEST_F(DbSignCardTest, ThePublicKeyStoreHoldsOnlyTheUsersKey)
{
    startOn();
    SecurityApi::PublicKeyStore& store = *factory->getPublicKeyStore();
    // Key type 0 is the user's key and type 1 a bank key. getRsaPublicKey() is supported as such,
    // so a bank key fails there with the key-type message and not with the one that names an
    // unsupported operation.
    expectRefusals({
        {"getKey", [&] { store.getKey(*keyOfType(0)); }, named("getKey")},
        {"setKey", [&] { store.setKey(*keyOfType(1), SecurityApi::PublicKeyRSA()); },
         named("setKey")},
        {"bank key", [&] { store.getRsaPublicKey(*keyOfType(1)); },
         SecurityApi::formatMessage(MessageId::InvalidKeyTypePassed)},
    });
    // Checked before the next call, because reading the user's key does query the card.
    EXPECT_TRUE(made.card->log().empty());
    EXPECT_EQ(dbSignHex(CardSim::DbSignApplet::modulusOf(made.applet->key(0))),
              store.getRsaPublicKey(*keyOfType(0)).getModulus().toHexString());
}

} // namespace
} // namespace ZsTest
