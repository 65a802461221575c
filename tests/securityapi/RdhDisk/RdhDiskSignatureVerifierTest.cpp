/*
 * Runs the signature verifiers of four kinds of key medium against signatures that OpenSSL makes
 * with the bank's key. One set of signatures in several formats is made once, and a table then
 * sends them through each call form and states whether the medium must accept them. Every row is
 * also tried with altered data, which must be refused. The other tests pin the refusals: bank keys
 * not validated, a missing bank key, and padding and hash codes that belong to another procedure.
 */
#include "RdhFactoryFixture.h"
#include "RdhOpensslPeer.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <openssl/rand.h>

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;
namespace Peer = RdhOpensslPeer;

namespace {

// The bank's signatures of one piece of data, made by OpenSSL with the
// bank's signing key.
struct BankSignatures {
    ByteArray iso;        // ISO/IEC 9796-2 with RIPEMD-160, s
    ByteArray isoSmaller; // the same as n - s
    ByteArray pss;        // RSASSA-PSS with SHA-256 over SHA-256(data)
    ByteArray pkcs1;      // PKCS#1 v1.5 with SHA-1
};

// The ISO block is laid out by hand and put through the raw private key operation, while OpenSSL
// does the padding for the other two formats. The results can be compared with any medium that
// holds this bank key.
BankSignatures bankSignatures(const ZsTest::TestRsaKey& bank, const ByteArray& data)
{
    // Positions count back from the end of the k-byte block. With k = 128, byte 98 is 0x01, bytes
    // 99 to 106 are random, bytes 107 to 126 hold the 20-byte hash and byte 127 is 0xBC. The
    // leading 0x60 keeps the block below a modulus whose top bit is set, as the raw operation
    // needs.
    const ByteArray modulus = bank.publicKey.getModulus();
    const uint32_t k = modulus.size();
    ByteArray block(k, 0x00);
    block.at(0) = 0x60;
    block.at(k - 30) = 0x01;
    // Fresh random bytes give a different block on each run, so a verifier has to accept any value
    // here.
    RAND_bytes(block.get() + k - 29, 8);
    block.replace(k - 21, ripemd160(data));
    block.at(k - 1) = 0xBC;
    BankSignatures made;
    made.iso = ZsTest::opensslPrivateRaw(bank, block);
    // The public exponent is odd, so raising n - s to it gives n minus the block. Only a verifier
    // that also tries the complement can accept this one.
    made.isoSmaller = Peer::complement(modulus, made.iso);
    // The hash is handed over as the message and hashed again inside PSS, so the data is hashed
    // twice.
    made.pss = ZsTest::opensslSign(bank, sha256(data), EVP_sha256(), true);
    made.pkcs1 = ZsTest::opensslSign(bank, data, EVP_sha1(), false);
    return made;
}

// The verifier method a row calls. The checked forms insist on validated bank keys and the
// unchecked ones do not; the forms with codes name padding and hash themselves; WithKey takes a
// public key instead of a key identifier.
enum class Form { Checked, Unchecked, CheckedWithCodes, UncheckedWithCodes, WithKey };

struct VerifyCase {
    RdhMedium medium;
    Form form;
    // A member pointer, so the constant table can name a signature that is only made when the test
    // runs.
    ByteArray BankSignatures::*signature;
    bool valid;
    // Passed on only by the two forms with codes; elsewhere -1 just shows up in the trace.
    int32_t padding = -1;
    int32_t hash = -1;
};

// Code pairs read padding/hash: 2/2 is ISO 9796-2 with RIPEMD-160, 0/1 is PSS with SHA-256, 1/0
// and 1/1 are PKCS#1 with SHA-1 and SHA-256. Rdh2Raw accepts s alone, while Rdh2Smaller accepts
// both s and n - s.
const VerifyCase kVerifyCases[] = {
    {RdhMedium::Rdh2Raw, Form::Checked, &BankSignatures::iso, true},
    {RdhMedium::Rdh2Raw, Form::Unchecked, &BankSignatures::iso, true},
    {RdhMedium::Rdh2Raw, Form::CheckedWithCodes, &BankSignatures::iso, true, 2, 2},
    {RdhMedium::Rdh2Raw, Form::UncheckedWithCodes, &BankSignatures::iso, true, 2, 2},
    {RdhMedium::Rdh2Raw, Form::Checked, &BankSignatures::isoSmaller, false},
    {RdhMedium::Rdh2Raw, Form::Checked, &BankSignatures::pkcs1, false},
    {RdhMedium::Rdh2Smaller, Form::Checked, &BankSignatures::iso, true},
    {RdhMedium::Rdh2Smaller, Form::Checked, &BankSignatures::isoSmaller, true},
    {RdhMedium::Rdh2Smaller, Form::Unchecked, &BankSignatures::isoSmaller, true},
    {RdhMedium::Rdh10, Form::Checked, &BankSignatures::pss, true},
    {RdhMedium::Rdh10, Form::Unchecked, &BankSignatures::pss, true},
    {RdhMedium::Rdh10, Form::CheckedWithCodes, &BankSignatures::pss, true, 0, 1},
    {RdhMedium::Rdh10, Form::UncheckedWithCodes, &BankSignatures::pss, true, 0, 1},
    {RdhMedium::Rdh10, Form::Checked, &BankSignatures::iso, false},
    {RdhMedium::Ebics, Form::Checked, &BankSignatures::pkcs1, true},
    {RdhMedium::Ebics, Form::Checked, &BankSignatures::iso, false},
    {RdhMedium::Ebics, Form::CheckedWithCodes, &BankSignatures::iso, true, 2, 2},
    {RdhMedium::Ebics, Form::CheckedWithCodes, &BankSignatures::pkcs1, true, 1, 0},
    {RdhMedium::Ebics, Form::CheckedWithCodes, &BankSignatures::pkcs1, false, 1, 1},
    {RdhMedium::Ebics, Form::Unchecked, &BankSignatures::pkcs1, true},
    // The unchecked forms are the RDH-2 ones, verifying by the EBICS
    // procedure.
    {RdhMedium::Ebics, Form::UncheckedWithCodes, &BankSignatures::pkcs1, true, 2, 2},
    {RdhMedium::Ebics, Form::UncheckedWithCodes, &BankSignatures::iso, false, 2, 2},
    {RdhMedium::Rdh2Raw, Form::WithKey, &BankSignatures::iso, true},
    {RdhMedium::Rdh2Raw, Form::WithKey, &BankSignatures::isoSmaller, false},
    {RdhMedium::Rdh2Smaller, Form::WithKey, &BankSignatures::isoSmaller, true},
    {RdhMedium::Rdh10, Form::WithKey, &BankSignatures::pss, true},
    {RdhMedium::Ebics, Form::WithKey, &BankSignatures::pkcs1, true},
    {RdhMedium::Ebics, Form::WithKey, &BankSignatures::iso, false},
};

class RdhDiskSignatureVerifierTest : public RdhFactoryTest {};

TEST_F(RdhDiskSignatureVerifierTest, AcceptsTheBanksSignaturesOfItsProcedure)
{
    const ByteArray data(std::string_view("Kontoauszug vom 1. Oktober"));
    // Differs from the signed text in a single digit, so no row may accept it.
    const ByteArray other(std::string_view("Kontoauszug vom 2. Oktober"));
    open(RdhMedium::Rdh2Raw);
    // Every test file holds the same bank key.
    const ZsTest::TestRsaKey& bank = *fileOf(RdhMedium::Rdh2Raw).bankSigningKey;
    const BankSignatures signatures = bankSignatures(bank, data);
    for (const VerifyCase& row : kVerifyCases) {
        SCOPED_TRACE(std::string(nameOf(row.medium)) + " form " +
                     std::to_string(static_cast<int>(row.form)) + " " +
                     std::to_string(row.padding) + "/" + std::to_string(row.hash));
        SignatureVerifier& verifier = *open(row.medium).getSignatureVerifier();
        const auto key = keyOf(KeyType::BankSignature);
        // The member access binds before the .* operator, so this picks the member of signatures
        // that the row points to.
        const ByteArray& signature = signatures.*row.signature;
        const auto verifyOnce = [&](const ByteArray& signed_) {
            switch (row.form) {
            case Form::Checked:
                return verifier.verifyDataDefault(*key, signed_, signature);
            case Form::Unchecked:
                return verifier.verifyDataUncheckedDefault(*key, signed_, signature);
            case Form::CheckedWithCodes:
                return verifier.verifyData(*key, signed_, signature, row.padding, row.hash);
            case Form::UncheckedWithCodes:
                return verifier.verifyDataUnchecked(*key, signed_, signature, row.padding,
                                                    row.hash);
            case Form::WithKey:
                return verifier.verifyWithKey(bank.publicKey, signed_, signature);
            }
            // Reached only by a value outside the enum; it gives every path a result.
            return false;
        };
        // A PKCS#1 block that cannot be taken off is refused by the
        // verifier of the padding with an exception of its own.
        const auto verify = [&](const ByteArray& signed_) {
            try {
                return verifyOnce(signed_);
            } catch (const SimpleException& refused) {
                // Only this message counts as a refusal. Another SimpleException is recorded as a
                // failure here, and an exception of a different type ends the test.
                EXPECT_EQ(refused.getMessage(),
                          formatMessage(MessageId::UnpaddingPkcs1Type1Failed));
                return false;
            }
        };
        EXPECT_EQ(verify(data), row.valid);
        EXPECT_FALSE(verify(other));
    }
}

TEST_F(RdhDiskSignatureVerifierTest, CheckedFormsNeedValidatedBankKeys)
{
    ZsTest::RdhKeyFileOptions options;
    options.keyState = KeyState(true, true, false, false, false, false, false, false);
    // The bank key is missing as well as not validated, so the exception that arrives shows which
    // condition is looked at first.
    options.withBankSigningKey = false;
    for (const RdhMedium medium : {RdhMedium::Rdh2Raw, RdhMedium::Rdh10, RdhMedium::Ebics}) {
        SCOPED_TRACE(nameOf(medium));
        SignatureVerifier& verifier = *open(medium, options).getSignatureVerifier();
        const auto key = keyOf(KeyType::BankSignature);
        // Not validated comes before the missing key.
        EXPECT_EQ(messageOf<KeyNotValidatedException>(
                      [&] { verifier.verifyDataDefault(*key, ByteArray(), ByteArray()); }),
                  formatMessage(MessageId::BankKeysNotValidated));
        // Each medium gets its own pair (0/1 for RDH-10, 1/0 for EBICS, 2/2 for RDH-2), so the
        // refusal cannot come from an unsupported procedure.
        const int32_t padding = medium == RdhMedium::Rdh10 ? 0 : medium == RdhMedium::Ebics ? 1 : 2;
        const int32_t hash = medium == RdhMedium::Rdh10 ? 1 : medium == RdhMedium::Ebics ? 0 : 2;
        EXPECT_EQ(messageOf<KeyNotValidatedException>(
                      [&] { verifier.verifyData(*key, ByteArray(), ByteArray(), padding, hash); }),
                  formatMessage(MessageId::BankKeysNotValidated));
        // The unchecked form passes over the validation state and gets as far as looking up the
        // key, which the options left out.
        EXPECT_EQ(messageOf<KeyNotFoundException>(
                      [&] { verifier.verifyDataUncheckedDefault(*key, ByteArray(), ByteArray()); }),
                  formatMessage(MessageId::BankKeysMissingBankCodeCountryCode,
                                "12345678                      ", "280"));
    }
}

// Each medium is asked for a pair that the table above uses with another medium or form. The empty
// data and signature do not matter, because the codes are refused first.
TEST_F(RdhDiskSignatureVerifierTest, OtherProceduresAreRefused)
{
    const auto key = keyOf(KeyType::BankSignature);
    SignatureVerifier& rdh2 = *open(RdhMedium::Rdh2Raw).getSignatureVerifier();
    EXPECT_EQ(messageOf<NotSupportedException>(
                  [&] { rdh2.verifyData(*key, ByteArray(), ByteArray(), 1, 0); }),
              formatMessage(MessageId::FunctionNotSupportedMedium));
    SignatureVerifier& rdh10 = *open(RdhMedium::Rdh10).getSignatureVerifier();
    EXPECT_EQ(messageOf<NotSupportedException>(
                  [&] { rdh10.verifyDataUnchecked(*key, ByteArray(), ByteArray(), 2, 2); }),
              formatMessage(MessageId::FunctionNotSupportedMedium));
    // EBICS accepts 1/0 in the checked form but refuses it in the unchecked one, which takes the
    // RDH-2 pair 2/2.
    SignatureVerifier& ebics = *open(RdhMedium::Ebics).getSignatureVerifier();
    EXPECT_EQ(messageOf<NotSupportedException>(
                  [&] { ebics.verifyDataUnchecked(*key, ByteArray(), ByteArray(), 1, 0); }),
              formatMessage(MessageId::FunctionNotSupportedMedium));
}

} // namespace
