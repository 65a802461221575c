/*
 * Signs order data through the signers of four kinds of key medium and has the OpenSSL command
 * line check the results. A table combines medium, key type, call form and codes; each row signs,
 * picks the matching public key from the key file or the medium, and checks the signature and the
 * signature counter. The counter rises by one for a key in use, stays put for a new key still in
 * its buffer, and must survive reopening the medium. A second table holds calls that must fail and
 * leave the counter alone. The remaining tests pin the order of the access checks, the hash
 * handling and the exact PKCS#1 block.
 */
#include "RdhFactoryFixture.h"
#include "RdhOpensslPeer.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/SecurityApiConstants.h"
#include "support/ExceptionMessage.h"

#include <functional>
#include <set>
#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;
namespace Peer = RdhOpensslPeer;

namespace {

// The signer method a row calls. The data forms let the signer hash, the hash forms pass a
// finished hash value, and the forms with codes name padding and hash instead of taking the
// medium's default.
enum class Form { Data, Hash, DataWithCodes, HashWithCodes };

const char* nameOf(Form form)
{
    switch (form) {
    case Form::Data:
        return "signDataDefault";
    case Form::Hash:
        return "signHashValueDefault";
    case Form::DataWithCodes:
        return "signData";
    case Form::HashWithCodes:
        return "signHashValue";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// How OpenSSL checks a signature.
enum class Check {
    Iso9796,     // s^e (or n - s^e) is the ISO/IEC 9796-2 block of RIPEMD-160(data)
    PssOfHash,   // RSASSA-PSS with SHA-256 over the message SHA-256(data)
    PssOfData,   // RSASSA-PSS with SHA-256 over the data
    Pkcs1Sha1,   // PKCS#1 v1.5 with SHA-1 over the data
    Pkcs1Sha256, // PKCS#1 v1.5 with SHA-256 over the data
};

struct SignCase {
    RdhMedium medium;
    // The table writes key types as plain numbers, and they are compared with the KeyType
    // constants when the key and the expected count are chosen.
    int32_t keyType;
    Form form;
    // Used only by the forms with codes; -1 stands in the rows that rely on the medium's default
    // procedure.
    int32_t padding = -1;
    int32_t hash = -1;
    // The hash of the data that the hash-value forms are given.
    int32_t inputHash = -1;
    // ISO 9796-2 is the default, so rows that expect it can end early.
    Check check = Check::Iso9796;
};

// Any other value, including the -1 of the data forms, falls through to RIPEMD-160. That does no
// harm there, since the data forms never use the result.
ByteArray hashOf(int32_t algorithm, const ByteArray& data)
{
    switch (algorithm) {
    case HashAlgorithmSha1:
        return sha1(data);
    case HashAlgorithmSha256:
        return sha256(data);
    default:
        return ripemd160(data);
    }
}

// Always builds the same text, so separate calls can be compared. The 300 entries have 9 fixed
// characters each plus 790 digits in all, which makes 3490 bytes.
ByteArray orderData()
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "Auftrag " + std::to_string(i) + ";";
    }
    return ByteArray(text);
}

class RdhDiskSignerTest : public RdhFactoryTest {
protected:
    ByteArray sign(const SignCase& row, const ByteArray& data)
    {
        Signer& signer = *open(row.medium).getSigner();
        const auto key = keyOf(row.keyType);
        // Computed for every row, though only the two hash forms pass it on.
        const ByteArray hash = hashOf(row.inputHash, data);
        switch (row.form) {
        case Form::Data:
            return signer.signDataDefault(*key, data);
        case Form::Hash:
            return signer.signHashValueDefault(*key, hash);
        case Form::DataWithCodes:
            return signer.signData(*key, data, row.padding, row.hash);
        case Form::HashWithCodes:
            return signer.signHashValue(*key, hash, row.padding, row.hash);
        }
        return {};
    }

    // The public half of the key the case signs with, from the file's own
    // records: the test's keys for the keys in use, the medium's entry for
    // a new key in its buffer.
    RsaPublicKey publicKeyOf(const SignCase& row)
    {
        // Three cases, tested in this order: a new key in its buffer, the EBICS signing key, and
        // the user signing key for everything else. The buffer comes first because it applies to
        // each medium.
        const ZsTest::RdhKeyFile& file = fileOf(row.medium);
        const bool ebics = row.medium == RdhMedium::Ebics;
        if (row.keyType == KeyType::UserSigningBuffer) {
            MediaFactory& factory = open(row.medium);
            // RDH-10 needs its own connection type to reach the buffer, and EBICS holds the new
            // signing key in the buffer of the decryption key. Reading the wrong buffer would give
            // a public key that does not match the signature.
            const RsaPrivateKey key =
                row.medium == RdhMedium::Rdh10 ? connectionOf<Rdh10DiskFileBankConnection>(factory)
                                                     .getSigningKeyBuffer()
                                                     .getPrivateKey()
                : ebics ? connectionOf(factory).getDecryptionKeyBuffer().getPrivateKey()
                        : connectionOf(factory).getSigningKeyBuffer().getPrivateKey();
            // Modulus and public exponent are all that the check needs, and the private key
            // carries both.
            return RsaPublicKey(key.getModulus(), key.getPublicExponent());
        }
        // On EBICS the UserSigning key type signs with the key that the file lists as the user's
        // decryption key. Other EBICS key types in use, such as 6, go on to the signing key below.
        if (ebics && row.keyType == KeyType::UserSigning) {
            return file.userDecryptionKey->publicKey;
        }
        return file.userSigningKey->publicKey;
    }

    // Whether OpenSSL finds the signature right for the data.
    void expectOpensslAccepts(const SignCase& row, const ByteArray& data,
                              const ByteArray& signature)
    {
        // Data, signature and public key are written to files, because the checks run as OpenSSL
        // commands and are judged by whether the command succeeds.
        const RsaPublicKey publicKey = publicKeyOf(row);
        // The signature must fill the whole modulus length, leading zero bytes included. The
        // comparison of hex strings further down relies on this.
        EXPECT_EQ(signature.size(), publicKey.getModulus().size());
        const std::filesystem::path dir = dir_.path();
        const std::filesystem::path pem = Peer::writePublicKey(dir, publicKey);
        const std::string dataFile = (dir / "data.bin").string();
        const std::string signatureFile = (dir / "signature.bin").string();
        Peer::writeFile(dataFile, data);
        Peer::writeFile(signatureFile, signature);
        switch (row.check) {
        case Check::Iso9796: {
            const std::string hashFile = (dir / "hash.bin").string();
            // OpenSSL makes the hash as well, so an error in the library's own RIPEMD-160 cannot
            // cancel itself out. A failed ASSERT leaves only this helper, and the calling test
            // carries on with its counter check.
            ASSERT_TRUE(
                Peer::succeeds({"dgst", "-ripemd160", "-binary", "-out", hashFile, dataFile}));
            const ByteArray hash = Peer::readFile(hashFile);
            // Applies the public key without removing any padding, so the whole block can be
            // looked at.
            const ByteArray recovered = Peer::recover(dir, pem, signature);
            // Comparing hex text orders the numbers correctly only because both strings have the
            // same length. A toy case with n = 33 and e = 3: block 25 gives s = 31, the smaller
            // value 2 is issued, 2^3 = 8 is recovered, and 33 - 8 = 25 is the block again.
            if (row.medium == RdhMedium::Rdh2Smaller) {
                // The signature is the smaller of s and n - s, so either
                // s^e or n - s^e is the block.
                EXPECT_LE(signature.toHexString(),
                          Peer::complement(publicKey.getModulus(), signature).toHexString());
                expectIsoBlock(isIsoBlock(recovered, hash)
                                   ? recovered
                                   : Peer::complement(publicKey.getModulus(), recovered),
                               hash);
            } else {
                // Elsewhere s itself is issued, so the complement is not tried and would count as
                // an error.
                expectIsoBlock(recovered, hash);
            }
            return;
        }
        case Check::PssOfHash:
        case Check::PssOfData: {
            std::string message = dataFile;
            // Here the message is SHA-256(data), and the verify command below hashes it once more.
            // For PssOfData the data file itself is the message and is hashed once.
            if (row.check == Check::PssOfHash) {
                message = (dir / "message.bin").string();
                ASSERT_TRUE(
                    Peer::succeeds({"dgst", "-sha256", "-binary", "-out", message, dataFile}));
            }
            // The salt length is fixed at 32 bytes, the size of a SHA-256 hash, so a signature
            // with another salt length fails.
            EXPECT_TRUE(Peer::succeeds({"dgst", "-sha256", "-sigopt", "rsa_padding_mode:pss",
                                        "-sigopt", "rsa_pss_saltlen:32", "-verify", pem.string(),
                                        "-signature", signatureFile, message}));
            return;
        }
        // Both variants sign the data directly and differ only in the digest named to OpenSSL.
        case Check::Pkcs1Sha1:
        case Check::Pkcs1Sha256:
            EXPECT_TRUE(
                Peer::succeeds({"dgst", row.check == Check::Pkcs1Sha1 ? "-sha1" : "-sha256",
                                "-verify", pem.string(), "-signature", signatureFile, dataFile}));
            return;
        }
    }

    // 0x60, zero bytes, 0x01, eight bytes, the hash, 0xBC.
    static bool isIsoBlock(const ByteArray& block, const ByteArray& hash)
    {
        // The eight bytes between 0x01 and the hash may hold anything and are not looked at.
        const uint32_t k = block.size();
        // The length test has to come first: k is unsigned, so k - 30 would wrap round for a
        // shorter block and the reads would go out of range.
        if (k < 30 || block.at(0) != 0x60 || block.at(k - 1) != 0xBC || block.at(k - 30) != 0x01 ||
            block.subArray(k - 21, 20) != hash) {
            return false;
        }
        // The zero bytes run from 1 to k - 31, which for k = 128 means bytes 1 to 97.
        for (uint32_t i = 1; i < k - 30; ++i) {
            if (block.at(i) != 0x00) {
                return false;
            }
        }
        return true;
    }

    // Prints the block on failure, which shows whether padding, hash or trailer is wrong.
    static void expectIsoBlock(const ByteArray& block, const ByteArray& hash)
    {
        EXPECT_TRUE(isIsoBlock(block, hash)) << block.toHexString();
    }

    // Reads the counter under the UserSigning key type whatever key a row signs with. Signatures
    // with key type 6 are expected to raise this same counter.
    int32_t counterOf(RdhMedium medium)
    {
        return open(medium).getSignatureCountManager()->getSignatureCounter(
            *keyOf(KeyType::UserSigning));
    }
};

// The same codes can mean different input: 0/1 is PSS over the hash of the data on RDH-10, but PSS
// over the data itself on EBICS. The EBICS row with 0/2 still takes a SHA-256 value and must
// verify as PSS with SHA-256.
const SignCase kSignCases[] = {
    {RdhMedium::Rdh2Raw, 0, Form::Data},
    {RdhMedium::Rdh2Raw, 0, Form::Hash, -1, -1, HashAlgorithmRipemd160},
    {RdhMedium::Rdh2Raw, 0, Form::DataWithCodes, 2, 2},
    {RdhMedium::Rdh2Raw, 0, Form::HashWithCodes, 2, 2, HashAlgorithmRipemd160},
    {RdhMedium::Rdh2Raw, 4, Form::Data},
    {RdhMedium::Rdh2Raw, 4, Form::Hash, -1, -1, HashAlgorithmRipemd160},
    {RdhMedium::Rdh2Smaller, 0, Form::Data},
    {RdhMedium::Rdh2Smaller, 0, Form::Hash, -1, -1, HashAlgorithmRipemd160},
    {RdhMedium::Rdh2Smaller, 0, Form::DataWithCodes, 2, 2},
    {RdhMedium::Rdh2Smaller, 4, Form::Data},
    {RdhMedium::Rdh10, 0, Form::Data, -1, -1, -1, Check::PssOfHash},
    {RdhMedium::Rdh10, 0, Form::Hash, -1, -1, HashAlgorithmSha256, Check::PssOfHash},
    {RdhMedium::Rdh10, 0, Form::DataWithCodes, 0, 1, -1, Check::PssOfHash},
    {RdhMedium::Rdh10, 0, Form::HashWithCodes, 0, 1, HashAlgorithmSha256, Check::PssOfHash},
    {RdhMedium::Rdh10, 4, Form::Data, -1, -1, -1, Check::PssOfHash},
    {RdhMedium::Rdh10, 4, Form::Hash, -1, -1, HashAlgorithmSha256, Check::PssOfHash},
    {RdhMedium::Ebics, 0, Form::Data, -1, -1, -1, Check::Pkcs1Sha1},
    {RdhMedium::Ebics, 0, Form::Hash, -1, -1, HashAlgorithmSha1, Check::Pkcs1Sha1},
    {RdhMedium::Ebics, 4, Form::Data, -1, -1, -1, Check::Pkcs1Sha1},
    {RdhMedium::Ebics, 4, Form::Hash, -1, -1, HashAlgorithmSha1, Check::Pkcs1Sha1},
    {RdhMedium::Ebics, 6, Form::Data},
    {RdhMedium::Ebics, 6, Form::Hash, -1, -1, HashAlgorithmRipemd160},
    {RdhMedium::Ebics, 0, Form::DataWithCodes, 1, 1, -1, Check::Pkcs1Sha256},
    {RdhMedium::Ebics, 6, Form::DataWithCodes, 1, 0, -1, Check::Pkcs1Sha1},
    {RdhMedium::Ebics, 6, Form::HashWithCodes, 1, 1, HashAlgorithmSha256, Check::Pkcs1Sha256},
    {RdhMedium::Ebics, 0, Form::DataWithCodes, 2, 2},
    {RdhMedium::Ebics, 0, Form::DataWithCodes, 0, 1, -1, Check::PssOfData},
    {RdhMedium::Ebics, 6, Form::HashWithCodes, 0, 2, HashAlgorithmSha256, Check::PssOfData},
    {RdhMedium::Ebics, 4, Form::DataWithCodes, 0, 1, -1, Check::PssOfData},
};

// Works through the table on media that stay in use from row to row, so the counts add up and can
// be compared with the stored value at the end.
TEST_F(RdhDiskSignerTest, EverySignatureIsCheckedByOpensslAndCountedForTheKeyInUse)
{
    const ByteArray data = orderData();
    // Running total for each medium, starting from the counter read after key generation.
    std::map<RdhMedium, int32_t> expected;
    for (const RdhMedium medium :
         {RdhMedium::Rdh2Raw, RdhMedium::Rdh2Smaller, RdhMedium::Rdh10, RdhMedium::Ebics}) {
        // Rows that sign with the buffered key need one to be there, so a new key is made in each
        // medium before the table runs.
        open(medium).getKeyGenerator()->generateKeys(*keyOf(KeyType::UserSigningBuffer));
        expected[medium] = counterOf(medium);
    }
    for (const SignCase& row : kSignCases) {
        SCOPED_TRACE(std::string(nameOf(row.medium)) + " key type " + std::to_string(row.keyType) +
                     " " + nameOf(row.form) + " " + std::to_string(row.padding) + "/" +
                     std::to_string(row.hash));
        const int32_t before = counterOf(row.medium);
        const ByteArray signature = sign(row, data);
        expectOpensslAccepts(row, data, signature);
        // A new key still in its buffer does not count; a signature with any other key type in the
        // table counts once.
        const int32_t counted = row.keyType == KeyType::UserSigningBuffer ? 0 : 1;
        EXPECT_EQ(counterOf(row.medium), before + counted);
        expected[row.medium] += counted;
    }
    for (const auto& [medium, counter] : expected) {
        SCOPED_TRACE(nameOf(medium));
        // Opening the medium afresh shows that the counts were saved and not just held in memory.
        reopen(medium);
        EXPECT_EQ(counterOf(medium), counter);
    }
}

// A failure that is not a signature leaves the counter as it was.
struct SignFailure {
    RdhMedium medium;
    int32_t keyType;
    Form form;
    int32_t padding;
    int32_t hash;
    // Length of the filler hash given to the hash forms; the data forms ignore it and carry 0.
    uint32_t hashLength;
    MessageId message;
};

// The rows fall into groups: key types that cannot sign, code pairs the medium does not offer,
// code pairs EBICS rejects as parameters, and hash values of a wrong length. The EBICS row with
// 0/1 passes 20 bytes where SHA-256 gives 32, so it fails only when the PSS padding is built.
const SignFailure kSignFailures[] = {
    {RdhMedium::Rdh2Raw, 5, Form::Data, -1, -1, 0, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Rdh2Raw, 6, Form::Hash, -1, -1, 20, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Rdh10, 5, Form::Hash, -1, -1, 32, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Ebics, 5, Form::Data, -1, -1, 0, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Ebics, 7, Form::Data, -1, -1, 0, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Ebics, 7, Form::HashWithCodes, 1, 0, 20, MessageId::InvalidKeyTypePassed},
    {RdhMedium::Rdh2Raw, 0, Form::DataWithCodes, 1, 0, 0, MessageId::FunctionNotSupportedMedium},
    {RdhMedium::Rdh2Smaller, 0, Form::HashWithCodes, 2, 1, 20,
     MessageId::FunctionNotSupportedMedium},
    {RdhMedium::Rdh10, 0, Form::HashWithCodes, 2, 2, 32, MessageId::FunctionNotSupportedMedium},
    {RdhMedium::Rdh10, 0, Form::DataWithCodes, 0, 0, 0, MessageId::FunctionNotSupportedMedium},
    {RdhMedium::Ebics, 6, Form::HashWithCodes, 1, 2, 20, MessageId::InvalidParameterSignature},
    {RdhMedium::Ebics, 0, Form::DataWithCodes, 1, 3, 0, MessageId::InvalidParameterSignature},
    {RdhMedium::Ebics, 6, Form::HashWithCodes, 3, 2, 20, MessageId::InvalidParameterSignature},
    {RdhMedium::Ebics, 0, Form::HashWithCodes, 0, 1, 20,
     MessageId::ErrorDuringPaddingAccordingEmsaPssSign},
    {RdhMedium::Rdh2Raw, 0, Form::Hash, -1, -1, 119, MessageId::DigestTooLong},
};

TEST_F(RdhDiskSignerTest, RefusalsLeaveTheCounterAlone)
{
    for (const SignFailure& row : kSignFailures) {
        SCOPED_TRACE(std::string(nameOf(row.medium)) + " key type " + std::to_string(row.keyType) +
                     " " + nameOf(row.form) + " " + std::to_string(row.padding) + "/" +
                     std::to_string(row.hash));
        // The reference is used again after counterOf has opened the medium once more, so the row
        // depends on open leaving the medium's signer in place.
        Signer& signer = *open(row.medium).getSigner();
        const int32_t before = counterOf(row.medium);
        const auto key = keyOf(row.keyType);
        // The content is arbitrary, since only the length decides whether the hash is refused.
        const ByteArray hash(row.hashLength, 0x11);
        const std::function<void()> call = [&] {
            switch (row.form) {
            case Form::Data:
                signer.signDataDefault(*key, orderData());
                break;
            case Form::Hash:
                signer.signHashValueDefault(*key, hash);
                break;
            case Form::DataWithCodes:
                signer.signData(*key, orderData(), row.padding, row.hash);
                break;
            case Form::HashWithCodes:
                signer.signHashValue(*key, hash, row.padding, row.hash);
                break;
            }
        };
        // The refusals arrive as different exception types, so the common base is caught and the
        // message tells them apart.
        EXPECT_EQ(messageOf<BaseException>(call), formatMessage(row.message));
        EXPECT_EQ(counterOf(row.medium), before);
    }
}

TEST_F(RdhDiskSignerTest, TheBankReferenceFindsTheAccessBeforeTheKeyTypeIsLookedAt)
{
    Signer& signer = *open(RdhMedium::Rdh2Raw).getSigner();
    BankingAccount account = ZsTest::rdhTestAccount();
    // Neither 0 nor the 2 used below is a valid position in this medium. The first call also
    // passes a key type that cannot sign, yet the complaint is about the reference, which shows
    // that the access is looked up first.
    account.setBankReference(0);
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  signer.signDataDefault(*keyOf(KeyType::UserDecryptionBuffer, account), {});
              }),
              formatMessage(MessageId::ElementOutBounds));
    account.setBankReference(2);
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { signer.signDataDefault(*keyOf(KeyType::UserSigning, account), {}); }),
              formatMessage(MessageId::ElementOutBounds));
    // An account whose reference was never set is reported differently from one whose reference is
    // out of range.
    EXPECT_EQ(messageOf<ContentException>([&] {
                  signer.signDataDefault(*keyOf(KeyType::UserSigning, BankingAccount()), {});
              }),
              formatMessage(MessageId::BankReferenceNotSet));
    // The access is found this time, but no new key was generated in this test, so the buffer is
    // empty.
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { signer.signDataDefault(*keyOf(KeyType::UserSigningBuffer), {}); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));
}

// The value is 32 bytes long, so the same bytes can be passed once as a finished hash and once as
// plain data.
TEST_F(RdhDiskSignerTest, Rdh10SignsTheHashValueAsTheMessage)
{
    Signer& signer = *open(RdhMedium::Rdh10).getSigner();
    const ByteArray value = sha256(orderData());
    const RsaPublicKey key = fileOf(RdhMedium::Rdh10).userSigningKey->publicKey;
    const auto id = keyOf(KeyType::UserSigning);
    // signHashValue(H) is PSS over the message H, signData(H) over SHA-256(H).
    const ByteArray ofHash = signer.signHashValueDefault(*id, value);
    const ByteArray ofData = signer.signDataDefault(*id, value);
    EXPECT_TRUE(
        SoftVerifier::verify(key, value, ofHash, SignaturePaddingPss, HashAlgorithmSha256, false));
    // The counter-check: the two forms must not be interchangeable, so the data signature fails
    // against the value itself and holds only against its hash.
    EXPECT_FALSE(
        SoftVerifier::verify(key, value, ofData, SignaturePaddingPss, HashAlgorithmSha256, false));
    EXPECT_TRUE(SoftVerifier::verify(key, sha256(value), ofData, SignaturePaddingPss,
                                     HashAlgorithmSha256, false));
    // hashData returns the message that signData signs, so hashing first and then calling
    // signHashValue follows the same path.
    EXPECT_EQ(signer.hashData(*id, value), sha256(value));
}

TEST_F(RdhDiskSignerTest, EbicsPkcs1WithSha256IsTheExactBlock)
{
    Signer& signer = *open(RdhMedium::Ebics).getSigner();
    const ZsTest::RdhKeyFile& file = fileOf(RdhMedium::Ebics);
    const ByteArray data = orderData();
    // UserSigning on EBICS uses the file's decryption key, so the block is recovered with that
    // public key below.
    const ByteArray signature = signer.signData(*keyOf(KeyType::UserSigning), data,
                                                SignaturePaddingPkcs1Type1, HashAlgorithmSha256);
    const std::filesystem::path pem =
        Peer::writePublicKey(dir_.path(), file.userDecryptionKey->publicKey);
    const ByteArray block = Peer::recover(dir_.path(), pem, signature);
    const uint32_t k = file.userDecryptionKey->publicKey.getModulus().size();
    ByteArray expected = ByteArray::fromHex("0001");
    // Three bytes go to the leading 00 01 and the separating 00, 19 to the DigestInfo prefix and
    // 32 to the hash. With k = 256 that leaves 202 bytes of FF.
    expected.append(ByteArray(k - 3 - 19 - 32, 0xFF));
    expected.append(ByteArray::fromHex("00"));
    // The DER prefix that names SHA-256; its last two bytes announce an octet string of 32 bytes,
    // which the hash then fills.
    expected.append(ByteArray::fromHex("3031300D060960864801650304020105000420"));
    expected.append(sha256(data));
    // Comparing the full block also covers the padding bytes, and the hex form shows where a
    // difference lies.
    EXPECT_EQ(block.toHexString(), expected.toHexString());
}

// The hashes match what the default signing forms use on EBICS: SHA-1 for the signing key, new or
// in use, and RIPEMD-160 for the digital signing key. A decryption key has no signing hash, so the
// call is refused instead of falling back to one.
TEST_F(RdhDiskSignerTest, EbicsChoosesTheHashByKeyType)
{
    Signer& signer = *open(RdhMedium::Ebics).getSigner();
    const ByteArray data = orderData();
    EXPECT_EQ(signer.hashData(*keyOf(KeyType::UserSigning), data), sha1(data));
    EXPECT_EQ(signer.hashData(*keyOf(KeyType::UserSigningBuffer), data), sha1(data));
    EXPECT_EQ(signer.hashData(*keyOf(KeyType::UserDigitalSigning), data), ripemd160(data));
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { signer.hashData(*keyOf(KeyType::UserDecryption), data); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
}

} // namespace
