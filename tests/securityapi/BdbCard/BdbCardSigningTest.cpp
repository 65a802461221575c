/*
 * Creates signatures on the simulated card and checks them in software, and checks signatures made
 * by a software bank key on the card. A test starts the card first, then adds a bank, then
 * generates or stores the key it needs, because each key identifier is derived from that bank. The
 * helpers clear the command log when they finish, so the log shows what the signer or verifier
 * sent. Other tests cover refused keys and kinds, the locked buffer, the signature counter and the
 * exact commands of one signature.
 */
#include "BdbCardKeyTestBase.h"

#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardPublicKeyStore.h"
#include "BdbCard/BdbCardSignatureCountManager.h"
#include "BdbCard/BdbCardSignatureVerifier.h"
#include "BdbCard/BdbCardSigner.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/PublicKeyRSA.h"

#include <gtest/gtest.h>

namespace ZsTest {
namespace {

using namespace SecurityApi;

const ByteArray kData(std::string("Auftrag 4711: 100,00 EUR an Mustermann"));

// Shares one bank between the helpers and the tests. The card has to be started before a helper is
// used, as they all work on the current medium.
class BdbCardSigningTest : public BdbCardKeyTest {
protected:
    // A bank in slot 1 with the user's signing key generated (status 07).
    HeapObjectPtr<KeyIdentifier> generatedSigningKey()
    {
        // Stores the account in the member, so a test can derive further keys of the same slot,
        // such as the buffer key.
        bank = addBank();
        HeapObjectPtr<KeyIdentifier> key = keys.getSigningKey(bank);
        BdbCardKeyGenerator(medium.get()).generateKeys(*key);
        card->clearLog();
        return key;
    }

    // The user's public key as the store reads it.
    RsaPublicKey userKey(const KeyIdentifier& key)
    {
        // Reads the key back from the card, so a signature is checked against what the card really
        // holds.
        const PublicKeyRSA stored = BdbCardPublicKeyStore(medium.get()).getKey(key);
        return RsaPublicKey(stored.getModulus(), stored.getExponent());
    }

    // A bank signing key stored and validated in slot 1.
    CardSim::BdbRsaKey storeBankKey(bool validate = true)
    {
        // The 768-bit modulus gives signatures of 96 bytes. The whole key is returned, private
        // part included, so a test can sign as the bank.
        CardSim::BdbRsaKey bankKey = CardSim::BdbRsaKey::generate(768);
        // Needs `bank` to be set already, by generatedSigningKey or by the test itself.
        const HeapObjectPtr<KeyIdentifier> key = keys.getVerifySignKey(bank);
        BdbCardPublicKeyStore(medium.get())
            .setKey(*key, PublicKeyRSA(byteArrayOf(bankKey.modulus()), ByteArray::fromHex("010001"),
                                       3, 1, "BANK"));
        // With false the key is stored but stays unvalidated, which the tests of the validation
        // check rely on.
        if (validate) {
            BdbCardKeyStateManager(medium.get()).activateKey(*key);
        }
        card->clearLog();
        return bankKey;
    }

    BankingAccount bank;
};

TEST_F(BdbCardSigningTest, GeneratedKeySignsAndStaysGenerated)
{
    // Both card settings must lead to the same result: the smaller of the two values, whichever
    // one the card gives out.
    for (const bool complement : {false, true}) {
        startReady(2, 3, complement);
        const HeapObjectPtr<KeyIdentifier> key = generatedSigningKey();
        ASSERT_EQ(statusOf(0x81), 0x07);
        BdbCardSigner signer(medium.get());
        const ByteArray signature = signer.signDataDefault(*key, kData);
        // Signing must leave the status as it was: a key that is merely generated does not become
        // active by being used.
        EXPECT_EQ(statusOf(0x81), 0x07);
        EXPECT_EQ(signature.size(), 96U);
        // Annex A: the value handed on is the smaller of s and n - s.
        const RsaPublicKey publicKey = userKey(*key);
        const CardSim::Bytes other =
            CardSim::complement(bytesOf(publicKey.getModulus()), bytesOf(signature));
        // Comparing the hex text gives the order of the numbers as long as both have the same
        // length, leading zeros included.
        EXPECT_LT(signature.toHexString(), byteArrayOf(other).toHexString());
        EXPECT_TRUE(
            SoftVerifier::verify(publicKey, kData, signature, SignaturePaddingIso9796V1, 2, true))
            << "complement " << complement;
        // Padding 3 with hash 2 is the default kind, spelled out. The padding adds nothing random,
        // so signing the ready-made hash gives the same bytes as signing the data.
        EXPECT_EQ(signer.signHashValue(*key, ripemd160(kData), 3, 2), signature);
    }
}

TEST_F(BdbCardSigningTest, GeneratedStatusComesBackWhenTheCardRefuses)
{
    startReady();
    const HeapObjectPtr<KeyIdentifier> key = generatedSigningKey();
    // Makes the signing command itself fail, which comes after the signer has begun its work on
    // the key.
    card->scriptAnswer({0x00, 0x2A, 0x9E}, CardSim::Response{{}, 0x6985});
    EXPECT_THROW(BdbCardSigner(medium.get()).signDataDefault(*key, kData), CardCommandException);
    // The status has to be put back on the error path too; otherwise a failed signature would
    // leave the key in a different state.
    EXPECT_EQ(statusOf(0x81), 0x07);
}

TEST_F(BdbCardSigningTest, KeyWithoutKeyRefusedWithoutAWrite)
{
    startReady();
    // Adds a bank without generating a key, so the slot exists but its signing key is empty.
    bank = addBank();
    card->clearLog();
    try {
        BdbCardSigner(medium.get()).signDataDefault(*keys.getSigningKey(bank), kData);
        FAIL() << "signed";
    } catch (const KeyNotValidatedException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::SignatureKeyNotYetValidated));
    }
    // Neither a write to a file (00D6) nor the choice of a signing key (0022) may happen, so the
    // status has to be checked before both.
    EXPECT_TRUE(logStartingWith("00D6").empty());
    EXPECT_TRUE(logStartingWith("0022").empty());
}

TEST_F(BdbCardSigningTest, KindsOtherThanTheCardsAreRefused)
{
    startReady();
    const HeapObjectPtr<KeyIdentifier> key = generatedSigningKey();
    BdbCardSigner signer(medium.get());
    BdbCardSignatureVerifier verifier(medium.get(), nullptr);
    // Each pair differs from the accepted 3 and 2 in one value, the padding in the first and the
    // hash in the second, so both are shown to be checked.
    const struct {
        int32_t padding;
        int32_t hash;
    } kinds[] = {{2, 2}, {3, 0}};
    for (const auto& kind : kinds) {
        EXPECT_THROW(signer.signData(*key, kData, kind.padding, kind.hash), NotSupportedException);
        EXPECT_THROW(signer.signHashValue(*key, ByteArray(20, 1), kind.padding, kind.hash),
                     NotSupportedException);
        EXPECT_THROW(verifier.verifyData(*key, kData, ByteArray(96, 1), kind.padding, kind.hash),
                     NotSupportedException);
        EXPECT_THROW(
            verifier.verifyDataUnchecked(*key, kData, ByteArray(96, 1), kind.padding, kind.hash),
            NotSupportedException);
    }
    // The kind is refused before a key is chosen on the card, in the signer as in the verifier.
    EXPECT_TRUE(logStartingWith("0022").empty());
}

TEST_F(BdbCardSigningTest, BankSignaturesOnTheChipAndTheirComplement)
{
    for (const int variant : {2, 3}) {
        startReady(variant);
        bank = addBank();
        const CardSim::BdbRsaKey bankKey = storeBankKey();
        const HeapObjectPtr<KeyIdentifier> key = keys.getVerifySignKey(bank);
        BdbCardSignatureVerifier verifier(medium.get(), nullptr);
        // The raw s, which the chip takes at once, and n - s, which it
        // takes only once turned back.
        const CardSim::Bytes raw = *bankKey.privateOperation(
            CardSim::iso9796p1Block(CardSim::ripemd160(bytesOf(kData)), bankKey.bits()));
        const ByteArray signature = byteArrayOf(raw);
        const ByteArray other = byteArrayOf(CardSim::complement(bankKey.modulus(), raw));
        card->clearLog();
        EXPECT_TRUE(verifier.verifyDataDefault(*key, kData, signature));
        // One check command for the raw value. The complement costs two, as the first is refused
        // and the value is turned back and tried again.
        EXPECT_EQ(logStartingWith("002A00A8").size(), 1U);
        card->clearLog();
        EXPECT_TRUE(verifier.verifyDataDefault(*key, kData, other));
        EXPECT_EQ(logStartingWith("002A00A8").size(), 2U);
        // A copy, because the shared data is constant. One more character is enough to change the
        // hash.
        ByteArray changed(kData);
        changed.append('!');
        card->clearLog();
        EXPECT_FALSE(verifier.verifyDataDefault(*key, changed, signature));
        // Both forms are tried before the answer is false, so a wrong signature also costs two
        // commands.
        EXPECT_EQ(logStartingWith("002A00A8").size(), 2U);
    }
}

TEST_F(BdbCardSigningTest, UnvalidatedBankKeyIsCheckedOnlyWithTheCheck)
{
    startReady();
    bank = addBank();
    const CardSim::BdbRsaKey bankKey = storeBankKey(false);
    const HeapObjectPtr<KeyIdentifier> key = keys.getVerifySignKey(bank);
    BdbCardSignatureVerifier verifier(medium.get(), nullptr);
    const ByteArray signature = bankSignature(bankKey, kData);
    try {
        verifier.verifyDataDefault(*key, kData, signature);
        FAIL() << "verified";
    } catch (const KeyNotValidatedException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::VerifySignatureKeyNotYetValidated));
    }
    // The same key and signature pass here, which shows that the refusal above came from the
    // missing validation and not from the signature.
    EXPECT_TRUE(verifier.verifyDataUncheckedDefault(*key, kData, signature));
    try {
        // An encryption key has no state that says whether it may verify signatures, so this is
        // reported as a wrong parameter and not as an unvalidated key.
        verifier.verifyDataDefault(*keys.getEncryptionKey(bank), kData, signature);
        FAIL() << "verified";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::KeyStateCannotChecked));
    }
}

TEST_F(BdbCardSigningTest, Variant1VerifiesInSoftwareWithoutTheCheck)
{
    startReady(1);
    bank = addBank();
    const CardSim::BdbRsaKey bankKey = storeBankKey(false);
    BdbCardPublicKeyStore store(medium.get());
    // The verifier gets a store here, since it needs the bank's public key to compute the check
    // itself. The chip tests pass a null pointer instead.
    BdbCardSignatureVerifier verifier(medium.get(), &store);
    const HeapObjectPtr<KeyIdentifier> key = keys.getVerifySignKey(bank);
    // The key is not validated, yet the checking call accepts it: on this variant the state is not
    // asked.
    EXPECT_TRUE(verifier.verifyDataDefault(*key, kData, bankSignature(bankKey, kData)));
    EXPECT_FALSE(verifier.verifyDataDefault(*key, ByteArray(std::string("other")),
                                            bankSignature(bankKey, kData)));
    // No check command reached the card, for the right signature as for the wrong one.
    EXPECT_TRUE(logStartingWith("002A00A8").empty());
}

TEST_F(BdbCardSigningTest, BufferKeySignsOnlyWhileLocked)
{
    startReady();
    const HeapObjectPtr<KeyIdentifier> key = generatedSigningKey();
    // An active key makes the next generation a renewal, which goes into the buffer instead of the
    // slot.
    BdbCardKeyStateManager(medium.get()).activateKey(*key);
    const HeapObjectPtr<KeyIdentifier> buffer = keys.getSigningKeyBuffer(bank);
    BdbCardSigner signer(medium.get());
    try {
        signer.signDataDefault(*buffer, kData);
        FAIL() << "signed";
    } catch (const ActionNotAllowedException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::BufferMayOnlyReadWhenBlocked));
    }
    // Renewal puts the new pair into the buffer and locks it.
    BdbCardKeyGenerator(medium.get()).generateKeys(*key);
    // The top bit of the key-log header is the lock that allows the buffer key to sign.
    EXPECT_EQ(keyLogHeader() & 0x80, 0x80);
    const ByteArray signature = signer.signDataDefault(*buffer, kData);
    // Checked with the public key read for the buffer. The slot's own key is still the old one and
    // would not match.
    EXPECT_TRUE(SoftVerifier::verify(userKey(*buffer), kData, signature, SignaturePaddingIso9796V1,
                                     2, true));
}

TEST_F(BdbCardSigningTest, CounterReadsTheSlotsRecordAndTheBuffersAfterThem)
{
    startReady();
    bank = addBank();
    BdbCardSignatureCountManager counter(medium.get());
    // The last two bytes count upwards from the right: 01 02 is 1 * 256 + 2 = 258.
    card->scriptAnswer({0x00, 0xB2, 0x01}, CardSim::Response{{0x00, 0x00, 0x01, 0x02}, 0x9000});
    EXPECT_EQ(counter.getSignatureCounter(*keys.getSigningKey(bank)), 258);
    card->clearLog();
    counter.getSignatureCounter(*keys.getSigningKeyBuffer(bank));
    ASSERT_EQ(logStartingWith("00B2").size(), 1U);
    // Characters 4 and 5 are the record number in the command. The buffer's counter is in record
    // 04, behind those of the slots.
    EXPECT_EQ(logStartingWith("00B2")[0].substr(4, 2), "04");
    try {
        counter.setSignatureCounter(*keys.getSigningKey(bank), 3);
        FAIL() << "set";
    } catch (const NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(),
                  formatMessage(MessageId::SettingSignatureCounterNotSupportedChipcards, "BdB"));
    }
    // A bank key has no signature counter on the card, so asking for one is a wrong parameter.
    EXPECT_THROW(counter.getSignatureCounter(*keys.getVerifySignKey(bank)), ParameterException);
}

} // namespace
} // namespace ZsTest

namespace ZsTest {
namespace {

// What one signature with an active key costs on the card: two key-log
// reads, the three signing commands and the key's IPF record (one command
// on variant 3, the file selected and the record read on variant 2).
TEST_F(BdbCardSigningTest, CommandsOfOneSignature)
{
    // One prefix for each expected command, in order. The variants agree up to the signature and
    // differ in how they read the key's record afterwards.
    const struct {
        int variant;
        std::vector<std::string> prefixes;
    } cases[] = {
        {2, {"00B0", "00B0", "002241B6", "002A9081", "002A9E9A", "00A4000C02B300", "00B0"}},
        {3, {"00B0", "00B0", "002241B6", "002A9081", "002A9E9A", "80F09C00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        startReady(c.variant);
        const HeapObjectPtr<KeyIdentifier> key = generatedSigningKey();
        // An active key is used because a generated one also has its status to be kept, which
        // would add commands to the count.
        BdbCardKeyStateManager(medium.get()).activateKey(*key);
        BdbCardSigner signer(medium.get());
        // The first signature may cost extra commands for what is set up once; the log is cleared
        // after it, so the second shows the regular cost.
        signer.signHashValueDefault(*key, ByteArray(20U, 0x11));
        card->clearLog();
        signer.signHashValueDefault(*key, ByteArray(20U, 0x11));
        const std::vector<std::string> sent = log();
        // Stops the test on a different count, since the loop uses one index for both lists.
        ASSERT_EQ(sent.size(), c.prefixes.size()) << ::testing::PrintToString(sent);
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].rfind(c.prefixes[i], 0), 0U) << sent[i];
        }
    }
}

} // namespace
} // namespace ZsTest
