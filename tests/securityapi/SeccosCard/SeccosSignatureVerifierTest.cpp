/*
 * These tests check which signatures the verifier accepts, using one made by OpenSSL as the bank's
 * and others made by the simulated card. The fixture's start builds the card with a chosen
 * generation and key state byte, then the stores and managers that share it, and last reads the
 * account from record 1. Checked verification depends on both the key state on the card and the
 * key in the store, whereas the unchecked forms skip the state. The PSS test shows that the key
 * type decides which message a signature covers.
 */
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSignatureVerifier.h"
#include "SeccosCard/SeccosSigner.h"

#include "SeccosCardTestBase.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// A PKCS#1 v1.5 SHA-1 signature by OpenSSL.
ByteArray opensslSignSha1(const TestRsaKey& key, const ByteArray& data)
{
    // The deleter frees the context on return, including when one of the expectations below fails,
    // since those don't stop the function.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    EXPECT_GT(EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.openssl.get()), 0);
    // With a null output the call just reports the room needed; the second call signs and sets
    // length to the bytes written, which is the size returned.
    EXPECT_GT(EVP_DigestSign(md.get(), nullptr, &length, data.get(), data.size()), 0);
    CardSim::Bytes out(length);
    EXPECT_GT(EVP_DigestSign(md.get(), out.data(), &length, data.get(), data.size()), 0);
    return ByteArray(out.data(), static_cast<uint32_t>(length));
}

class SeccosVerifierTest : public SeccosCardTest {
protected:
    // The order matters: the PIN is verified before the entry is read, and the state manager and
    // verifier get raw pointers to the objects built before them. Calling start again yields an
    // empty key store, so a bank key has to be set anew.
    void start(uint8_t generation, const std::string& stateHex)
    {
        Image::Options options;
        options.generation = generation;
        options.notepadContent = {{1, bankEntryWithKeyState(stateHex)}};
        medium = startOn(options);
        host.answerPin("card1234");
        medium->verify();
        publicKeys = std::make_unique<SeccosPublicKeyStore>(medium.get());
        banks = std::make_unique<SeccosBankManager>(medium.get());
        keyManager = std::make_unique<SeccosKeyManager>(medium.get());
        states = std::make_unique<SeccosKeyStateManager>(medium.get(), publicKeys.get(),
                                                         banks.get(), keyManager.get());
        verifier =
            std::make_unique<SeccosSignatureVerifier>(medium.get(), publicKeys.get(), states.get());
        account = banks->getBankingAccount(1);
    }

    std::unique_ptr<SeccosCard> medium;
    std::unique_ptr<SeccosPublicKeyStore> publicKeys;
    std::unique_ptr<SeccosBankManager> banks;
    std::unique_ptr<SeccosKeyManager> keyManager;
    std::unique_ptr<SeccosKeyStateManager> states;
    std::unique_ptr<SeccosSignatureVerifier> verifier;
    BankingAccount account;
};

} // namespace

TEST_F(SeccosVerifierTest, CheckedFormsNeedAValidatedPresentBankKey)
{
    const TestRsaKey& bank = rsaTestKey(1024);
    const ByteArray data(std::string("bank statement"));
    const ByteArray signature = opensslSignSha1(bank, data);
    const PublicKeyRSA bankKey(bank.publicKey.getModulus(), bank.publicKey.getExponent(), 1, 1, "");

    start(5, "00");
    const auto key = KeyIdentifier::create(1, account);
    publicKeys->setKey(*key, bankKey);
    // The key is already in the store here, so the refusal that follows rests on the state byte 00
    // alone.
    EXPECT_TRUE(states->getKeyState(account).isBankSigningKeyValidated() == false);
    EXPECT_EQ(messageOf<KeyNotValidatedException>(
                  [&] { verifier->verifyDataDefault(*key, data, signature); }),
              formatMessage(MessageId::BankKeysNotValidated));
    EXPECT_TRUE(verifier->verifyDataUncheckedDefault(*key, data, signature));
    // Padding 1 with hash 0 is PKCS#1 with SHA-1. The default form accepts the same signature on
    // this generation 5 card, so both must pick that method.
    EXPECT_TRUE(verifier->verifyDataUnchecked(*key, data, signature, 1, 0));
    EXPECT_FALSE(
        verifier->verifyDataUncheckedDefault(*key, ByteArray(std::string("other")), signature));

    // Validated (key state byte 04): the checked forms need the key in the
    // store.
    start(5, "04");
    const auto validated = KeyIdentifier::create(1, account);
    // The second start left the store empty. A validated state without a key gives
    // BankKeysNotFoundException, distinct from the exception for a key that is present but not
    // validated.
    EXPECT_EQ(messageOf<BankKeysNotFoundException>(
                  [&] { verifier->verifyData(*validated, data, signature, 1, 0); }),
              formatMessage(MessageId::VerificationKeyMissing));
    publicKeys->setKey(*validated, bankKey);
    EXPECT_TRUE(verifier->verifyDataDefault(*validated, data, signature));
    EXPECT_TRUE(verifier->verifyData(*validated, data, signature, 1, 0));
}

TEST_F(SeccosVerifierTest, CardPssIsCheckedOverTheHashOfTheDataAndWithAKeyOverTheData)
{
    // An authentication signature's PSS message is SHA-256 of the data (the
    // card hashes what it is sent once more); a digital signature's is the
    // data itself (the card takes the hash value as the message hash).
    start(7, "00");
    SeccosSigner signer(medium.get(), publicKeys.get());
    const ByteArray data(std::string("order"));
    const auto aut = KeyIdentifier::create(0, account);
    const auto ds = KeyIdentifier::create(6, account);
    const ByteArray autSignature = signer.signDataDefault(*aut, data);
    // The AUT signature above needs no further PIN because start has verified the card's; the DS
    // key asks for its own.
    host.answerPin("246810");
    const ByteArray dsSignature = signer.signDataDefault(*ds, data);
    const Image::Keys keys = Image::keys();

    EXPECT_TRUE(verifier->verifyDataUnchecked(*aut, data, autSignature, 0, 1));
    EXPECT_TRUE(verifier->verifyDataUncheckedDefault(*aut, data, autSignature));
    // PSS hashes its message once. For AUT the hash inside is SHA-256(SHA-256(data)), for DS it is
    // SHA-256(data). Checking an AUT signature over the plain data therefore fails, and so does
    // the reverse case below, where verifyDataUnchecked hashes the data first for a DS signature.
    EXPECT_FALSE(verifier->verifyWithKey(keys.aut->publicKey, data, autSignature));

    EXPECT_TRUE(verifier->verifyWithKey(keys.ds->publicKey, data, dsSignature));
    EXPECT_FALSE(verifier->verifyDataUnchecked(*ds, data, dsSignature, 0, 1));
}
