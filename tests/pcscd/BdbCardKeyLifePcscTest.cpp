/*
 * Drives a simulated card through the life of its keys for one bank: the bank is added, its public
 * keys are stored and validated, the user's keys are generated and activated, and signatures and
 * message keys then pass in both directions. Software RSA keys held by the test play the bank. The
 * steps go through the managers of one factory and build on the card state left by earlier ones,
 * so their order matters. Variant 1 ends after the message keys; the others go on to renew the
 * signing key through a buffer.
 */
#include "VpcdRig.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardFactory.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"

#include "bdbapplet/BdbRsa.h"
#include "support/BdbCardImage.h"
#include "support/HbciPeer.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Bdb = ZsTest::BdbImage;

CardSim::Bytes bytesOf(const ByteArray& value)
{
    return CardSim::Bytes(value.get(), value.get() + value.size());
}

ByteArray byteArrayOf(const CardSim::Bytes& value)
{
    return ByteArray(value.data(), static_cast<uint32_t>(value.size()));
}

// A bank's key pair as the bank makes it.
CardSim::BdbRsaKey bankKey()
{
    // 768 bits give a modulus of 96 bytes.
    return CardSim::BdbRsaKey::generate(768);
}

std::string hexOf(const CardSim::Bytes& bytes)
{
    return byteArrayOf(bytes).toHexString();
}

// The comparison is made on hex text, so the prefix has to use the letter case that toHexString()
// produces.
size_t count(const std::vector<CardSim::Bytes>& log, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const CardSim::Bytes& c) {
        return hexOf(c).rfind(prefix, 0) == 0;
    }));
}

// A bank added, its keys stored and validated, the user's keys made and
// activated, signatures both ways, message keys both ways, and on cards with
// a generation buffer the signing key renewed and activated from it.
void runKeyLife(int variant, int slots)
{
    SCOPED_TRACE("variant " + std::to_string(variant));
    ZsTest::VpcdRig rig(true);
    ZsTest::ScriptedCallbacks host;
    Bdb::Options options;
    options.variant = variant;
    options.slots = slots;
    options.initialEgPin = false;
    options.initialPin = false;
    const auto card = Bdb::make(options);
    rig.insert(card);
    // The answer is in place before start() and verify(), so a PIN request during either finds
    // one.
    host.alwaysAnswerPin("24680");
    auto factory = makeHeapObject<BdbCardFactory>(rig.reader(), host.container(), 0, 0);
    factory->getMedia()->start();
    factory->getMedia()->verify();

    BankingAccount bank;
    bank.setCountryCode("280");
    bank.setBankCode("10020030");
    bank.setUserId("USER1");
    bank.setCommunicationService(2);
    bank.setCommunicationAddress("hbci.bank.de");
    factory->getBankManager()->addBank(bank);
    // addBank() writes the assigned reference back into bank, and the key lookups below take that
    // object, so a wrong reference ends the run here.
    ASSERT_EQ(bank.getBankReference(), 1);
    KeyManager& keys = *factory->getKeyManager();
    const auto bankSigning = keys.getVerifySignKey(bank);
    const auto bankCipher = keys.getEncryptionKey(bank);
    const auto userSigning = keys.getSigningKey(bank);
    const auto userCipher = keys.getDecryptionKey(bank);
    const CardSim::BdbRsaKey bankSigningKey = bankKey();
    const CardSim::BdbRsaKey bankCipherKey = bankKey();
    PublicKeyStore& store = *factory->getPublicKeyStore();
    // Only the public half goes to the card; the private half stays in the test, which later signs
    // and deciphers with it as the bank. Hex 010001 is the exponent 65537.
    store.setKey(*bankSigning, PublicKeyRSA(byteArrayOf(bankSigningKey.modulus()),
                                            ByteArray::fromHex("010001"), 3, 1, "BANKSIGN"));
    store.setKey(*bankCipher, PublicKeyRSA(byteArrayOf(bankCipherKey.modulus()),
                                           ByteArray::fromHex("010001"), 3, 1, "BANKSIGN"));
    KeyStateManager& states = *factory->getKeyStateManager();
    // Storing a bank key does not validate it; that takes the activateKey() calls that follow.
    EXPECT_FALSE(states.getKeyState(bank).isBankSigningKeyValidated());
    states.activateKey(*bankSigning);
    states.activateKey(*bankCipher);
    factory->getKeyGenerator()->generateKeys(*userCipher);
    factory->getKeyGenerator()->generateKeys(*userSigning);
    // A generated pair is likewise not active until it is activated.
    EXPECT_FALSE(states.getKeyState(bank).isUserSigningKeyActive());
    states.activateKey(*userSigning);
    states.activateKey(*userCipher);
    const KeyState active = states.getKeyState(bank);
    EXPECT_TRUE(active.isUserSigningKeyActive());
    EXPECT_TRUE(active.isUserCipherKeyActive());
    EXPECT_TRUE(active.isBankSigningKeyValidated());
    EXPECT_TRUE(active.isBankCipherKeyValidated());

    // Our signature as HBCI4Java checks it.
    const ByteArray data(std::string("HNSHK:2:3+PKI?:PIN:1+1+1+1"));
    const ByteArray signature = factory->getSigner()->signDataDefault(*userSigning, data);
    // The public key is read back through the store, so the check also shows that the store
    // returns the partner of the key that signed.
    const PublicKeyRSA userKey = store.getKey(*userSigning);
    EXPECT_TRUE(
        HbciPeer::iso9796p1Verify(userKey.getModulus(), userKey.getExponent(), data, signature));

    // The bank's signature: s, n - s, and the data changed.
    SignatureVerifier& verifier = *factory->getSignatureVerifier();
    // Signs as the bank would: the RIPEMD-160 hash of the data is laid out as an ISO 9796-1 block
    // for the key's bit length, and the private operation is applied to that block.
    const CardSim::Bytes raw = *bankSigningKey.privateOperation(
        CardSim::iso9796p1Block(CardSim::ripemd160(bytesOf(data)), bankSigningKey.bits()));
    EXPECT_TRUE(verifier.verifyDataDefault(*bankSigning, data, byteArrayOf(raw)));
    // Under ISO 9796-1 the signer may send n - s in place of s, so the verifier has to accept both
    // forms.
    EXPECT_TRUE(verifier.verifyDataDefault(
        *bankSigning, data, byteArrayOf(CardSim::complement(bankSigningKey.modulus(), raw))));
    ByteArray changed(data);
    changed.append('X');
    // One byte appended to the data is enough to make the same signature fail.
    EXPECT_FALSE(verifier.verifyDataDefault(*bankSigning, changed, byteArrayOf(raw)));

    // Message keys: made on the chip, enciphered for the bank; one the bank
    // enciphered for us opened on the chip.
    const ByteArray messageKey = factory->getHybridEncrypter()->makeMessageKey();
    ASSERT_EQ(messageKey.size(), 16U);
    const ByteArray forBank =
        factory->getHybridEncrypter()->encryptMessageKey(*bankCipher, messageKey);
    // Variant 1 is left out because forBank is then enciphered under the card's single cipher key,
    // which bankCipherKey cannot open.
    if (variant != 1) {
        const CardSim::Bytes plain = *bankCipherKey.privateOperation(bytesOf(forBank));
        // The message key is taken from the last 16 bytes of the deciphered block; what stands
        // before it is not compared.
        EXPECT_EQ(byteArrayOf(CardSim::Bytes(plain.end() - 16, plain.end())), messageKey);
    }
    const CardSim::BdbRsaKey userCipherPublic =
        CardSim::BdbRsaKey::fromPublic(bytesOf(store.getKey(*userCipher).getModulus()));
    // The 16 bytes enter the RSA operation as they are, with no padding added by the test.
    const ByteArray forUser = byteArrayOf(*userCipherPublic.publicOperation(bytesOf(messageKey)));
    EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*userCipher, forUser),
              messageKey);
    if (variant == 1) {
        // The one cipher key of a variant-1 card is the user's own.
        EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*userCipher, forBank),
                  messageKey);
        return;
    }

    // Renewal into the buffer: the old key stays in use (02) until the new
    // pair is activated; the buffer key signs only while the buffer is locked.
    const auto buffer = keys.getSigningKeyBuffer(bank);
    // The same call as for the first pair. As userSigning is active by now, the new pair goes to
    // the buffer and the active one is not overwritten.
    factory->getKeyGenerator()->generateKeys(*userSigning);
    EXPECT_TRUE(states.getKeyState(bank).isSignatureKeyBuffered());
    EXPECT_EQ(factory->getKeyInfoManager()->getKeyInfo(*buffer).getKeyVersion(), 2);
    const ByteArray renewed = factory->getSigner()->signDataDefault(*buffer, data);
    const PublicKeyRSA bufferKey = store.getKey(*buffer);
    EXPECT_TRUE(
        HbciPeer::iso9796p1Verify(bufferKey.getModulus(), bufferKey.getExponent(), data, renewed));
    // Clears the log so that the count below covers the activation alone, which has to send
    // exactly one command with that prefix.
    card->clearLog();
    states.activateKey(*userSigning);
    EXPECT_EQ(count(card->log(), "F0478F81"), 1U);
    EXPECT_FALSE(states.getKeyState(bank).isSignatureKeyBuffered());
    // Activation has used up the buffer, so the key that signed a moment ago is now refused.
    EXPECT_THROW(factory->getSigner()->signDataDefault(*buffer, data), ActionNotAllowedException);
    const ByteArray after = factory->getSigner()->signDataDefault(*userSigning, data);
    // bufferKey was read before the activation. Equal moduli show that the pair now in use is the
    // buffered one and not a further new one.
    EXPECT_EQ(store.getKey(*userSigning).getModulus(), bufferKey.getModulus());
    EXPECT_TRUE(
        HbciPeer::iso9796p1Verify(bufferKey.getModulus(), bufferKey.getExponent(), data, after));
    // The version first seen on the buffer key has moved to the signing key together with the
    // pair.
    EXPECT_EQ(factory->getKeyInfoManager()->getKeyInfo(*userSigning).getKeyVersion(), 2);
}

} // namespace

TEST(BdbCardKeyLifePcsc, Variant2WithThreeSlots)
{
    runKeyLife(2, 3);
}

TEST(BdbCardKeyLifePcsc, CoreOnVariants1And3)
{
    // Each call builds its own rig, card and factory, so nothing carries over from variant 3,
    // which includes the renewal, to variant 1, which returns before it.
    runKeyLife(3, 3);
    runKeyLife(1, 3);
}
