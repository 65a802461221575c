/*
 * Exercises the EBICS key box on key files written to disk for the test, from settling the
 * security method through opening, signing and verifying to key generation and copying. Boxes come
 * from the fixture's ebicsBox, either directly or through open(), which also sets the password and
 * selects an access. What happens is observed from outside: calls lists the medium makers that
 * were used, the trace holds the log lines, and companionCalls holds what reached the recording
 * signer and verifier. A test that needs its own signer fills equip before it calls open(), since
 * the signer has to be in place when the medium is made.
 */
#include "KeyFileBoxFixture.h"
#include "RecordingSigner.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Core/Tools.h"
#include "SecurityBox/SoftSecurityMethodCheckerEBICS.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fstream>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

// The files made by keyFile open with this password. It is also the text that must not turn up in
// the trace.
constexpr const char* kPassword = "secret.word";

SecurityMethod ebics(const char* text)
{
    return SecurityMethod::parseEbics(text);
}

// Hashes in one call and cuts the buffer to the length OpenSSL reports, so SHA-256 gives 32 bytes
// and RIPEMD-160 gives 20. The tests compute expected values with it, independently of the box.
ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.get(), data.size(), out, &length, md, nullptr);
    return ByteArray(out, length);
}

// Order data with the bytes EBICS leaves out of the hash: CR, LF, Ctrl-Z.
const ByteArray kOrderData{std::string_view("line one\r\nline two\n\x1a")};
// The 20 bytes above lose CR, both LFs and the final Ctrl-Z, which leaves these 16. Blanks stay,
// so the two lines join without a separator.
const ByteArray kFilteredOrderData{std::string_view("line oneline two")};

// Adds to the key file fixture a box that is ready to sign, and two ways to equip its medium:
// doubles that record their calls, or a signer that produces real signatures.
class SoftSecurityBoxEBICSTest : public KeyFileBoxFixture {
protected:
    // Writes an RDH-2 file, hands the box its password and selects the access. The password has to
    // come first because selecting the account already opens the file, without an initMedium call.
    // With the default arguments the box works as X001/A004.
    Ptr<SoftSecurityBoxEBICS> open(SecurityMethod method = SecurityMethod(),
                                   Ptr<InputParameters> params = nullptr)
    {
        const std::filesystem::path path = keyFile(RdhKind::Rdh2Ebics);
        Ptr<SoftSecurityBoxEBICS> box = ebicsBox(MediumKind::Rdh2, path, method, params);
        box->setPin(ByteArray(std::string_view(kPassword)));
        box->selectBankAccount("280", "12345678", "USER1");
        return box;
    }

    // Both doubles append to the one list, so signing and verifying calls stay in the order in
    // which they happened. The factory takes ownership of the doubles, and the shared list is what
    // the test can still read afterwards.
    void recordCompanions()
    {
        equip = [this](RdhTestMediaFactory& factory) {
            factory.setSigner(std::make_unique<RecordingSigner>(companionCalls));
            factory.setSignatureVerifier(std::make_unique<RecordingVerifier>(companionCalls));
        };
    }

    // OpenSSL's signer with the EBICS medium's key pairs: authentication
    // (type 0) on the file's decryption key, signature (type 6) on its
    // signing key.
    void signWithTheFileKeys()
    {
        // The lambda reaches file through this when it runs, not when it is stored. That is why it
        // can be set before open() has written the key file whose key pairs it uses.
        equip = [this](RdhTestMediaFactory& factory) {
            auto signer = std::make_unique<FakeSigner>();
            signer->useKey(0, *file.userDecryptionKey);
            signer->useKey(6, *file.userSigningKey);
            factory.setSigner(std::move(signer));
        };
    }

    // Shared ownership keeps the list valid for the doubles and the test alike, whichever of them
    // goes first.
    std::shared_ptr<std::vector<CompanionCall>> companionCalls =
        std::make_shared<std::vector<CompanionCall>>();
};

// A part that EBICS knows is kept and the other is filled in. An authentication type other than
// X001 or X002 becomes X001; a missing digital type becomes A004 on an RDH-2 medium and A005 on
// PKCS#12. So X002 alone turns into X002/A004 or X002/A005, while RDH10 with A006 keeps its A006
// and becomes X001/A006.
TEST_F(SoftSecurityBoxEBICSTest, NormalisesTheSecurityMethod)
{
    struct Row {
        const char* name;
        SecurityMethod given;
        const char* rdh2;   // medium kind 1
        const char* pkcs12; // medium kind 3
    };
    const Row rows[] = {
        {"none", SecurityMethod(), "X001/A004", "X001/A005"},
        {"HBCI RDH2", SecurityMethod::parseHbci("RDH2"), "X001/A004", "X001/A005"},
        {"X002/A006", ebics("X002/A006"), "X002/A006", "X002/A006"},
        {"X001/A005", ebics("X001/A005"), "X001/A005", "X001/A005"},
        {"X002 alone", SecurityMethod(AuthSignatureType(AuthSignatureType::X002)), "X002/A004",
         "X002/A005"},
        {"RDH10 with A006",
         SecurityMethod(AuthSignatureType(AuthSignatureType::RDH10),
                        DigitalSignatureType(DigitalSignatureType::A006)),
         "X001/A006", "X001/A006"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ebicsBox(MediumKind::Rdh2, "x.key", row.given)->getSecurityMethod().toString(),
                  row.rdh2)
            << row.name;
        EXPECT_EQ(ebicsBox(MediumKind::Pkcs12, "x.p12", row.given)->getSecurityMethod().toString(),
                  row.pkcs12)
            << row.name;
        // Any kind but 3 is RDH-2.
        EXPECT_EQ(ebicsBox(MediumKind::Rdh10, "x.key", row.given)->getKeyFileKind(),
                  MediumKind::Rdh2);
    }
    // Neither x.key nor x.p12 exists. Building a box settles method and file kind without asking a
    // maker for a medium.
    EXPECT_TRUE(calls.empty());
}

// Unlike its HBCI counterpart, the checker accepts even an empty method and an HBCI profile here.
// The medium type matters for the default: 8 gives A004, while 10 and 0 give A005.
TEST_F(SoftSecurityBoxEBICSTest, CheckerTakesEveryMethod)
{
    const SoftSecurityMethodCheckerEBICS checker(nullptr);
    EXPECT_TRUE(checker.isSupported(8, SecurityMethod()));
    EXPECT_TRUE(checker.isSupported(10, SecurityMethod::parseHbci("RDH2")));
    EXPECT_EQ(checker.getDefaultSecurityMethod(8, true)->toString(), "X001/A004");
    EXPECT_EQ(checker.getDefaultSecurityMethod(10, false)->toString(), "X001/A005");
    EXPECT_EQ(checker.getDefaultSecurityMethod(0, false)->toString(), "X001/A005");
}

// Lengths are given in bits and kept in bytes, rounded up: 1500 bits become 188 bytes and 2049
// become 257. The result is used only if it exceeds the default, which is 256 bytes for the
// authentication key, and for the digital signature key 128 with A004 or 256 with A005 and A006.
// Hence 1500 bits count with A004 but not with A005. Empty or malformed text such as 30x2 leaves
// the default.
TEST_F(SoftSecurityBoxEBICSTest, KeyLengthParametersNeverLowerTheDefaults)
{
    struct Row {
        const char* signBits;
        const char* digBits;
        const char* method;
        int32_t sign;
        int32_t dig;
    };
    const Row rows[] = {
        {"3072", "", "X002/A005", 384, 256},     {"2048", "1024", "X002/A005", 256, 256},
        {"1024", "1500", "X001/A004", 256, 188}, {"", "1500", "X001/A005", 256, 256},
        {"30x2", "4096", "X002/A006", 256, 512}, {"2049", "1025", "X001/A004", 257, 129},
    };
    for (const Row& row : rows) {
        newTrace();
        const Ptr<SoftSecurityBoxEBICS> box =
            ebicsBox(MediumKind::Rdh2, "x.key", ebics(row.method),
                     parameters({{"NewUserSignKeyBitLength", row.signBits},
                                 {"NewUserDigSignKeyBitLength", row.digBits}}));
        EXPECT_EQ(box->getNewUserSignKeyLength(), row.sign) << row.signBits;
        EXPECT_EQ(box->getNewUserDigSignKeyLength(), row.dig) << row.digBits;
        // The log line is expected just when the parameter changed the length. A value equal to
        // the default, such as 2048 bits, leaves no line.
        EXPECT_EQ(traced("NewUserSignKeyBitLength from input parameter -> " +
                         std::to_string(row.sign) + " bytes."),
                  row.sign != 256);
        // Two defaults are excluded here because the digital key's default depends on the
        // signature type. No row raises an A004 key to exactly 256 bytes, which this condition
        // would take for a default.
        EXPECT_EQ(traced("NewUserDigSignKeyBitLength from input parameter -> " +
                         std::to_string(row.dig) + " bytes."),
                  row.dig != 256 && row.dig != 128);
    }
}

// Follows one opening from the parameters to the maker: 3072 bits arrive as 384 bytes for the
// authentication key, and the signature key without a parameter gets the 256 bytes of A006.
TEST_F(SoftSecurityBoxEBICSTest, OpensAnRdh2FileWithTheKeyLengths)
{
    const Ptr<SoftSecurityBoxEBICS> box =
        open(ebics("X002/A006"), parameters({{"NewUserSignKeyBitLength", "3072"}}));
    EXPECT_EQ(box->getUserId(), "USER1");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].kind, "rdh2Ebics");
    EXPECT_EQ(calls[0].authenticationKeyLength, 384);
    EXPECT_EQ(calls[0].signatureKeyLength, 256);
    EXPECT_FALSE(box->isFourStore());
    const std::string name = file.path.string();
    // A braced list in a range-for needs one element type. The first two entries are strings by
    // concatenation, so the plain literals must be wrapped in std::string.
    for (const std::string& line :
         {"Initializing RDH2 disk for EBICS ('" + name + "')...",
          "DiskFile ('" + name + "') looks like Rdh2Disk: yes",
          std::string("RDH2 disk for EBICS initialized successfully."),
          std::string("Checking security method..."), std::string("Security method supported")}) {
        EXPECT_TRUE(traced(line)) << line << "\n" << trace();
    }
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
    EXPECT_EQ(box->getMinPinLength(), 8);
    EXPECT_EQ(box->getMaxPinLength(), 255);
}

// Covers the ways to a format: medium kind 3 fixes it, an existing file decides by its content,
// and a new file decides by the mode flags. The makers for both PKCS#12 formats end in
// NotSupportedException, but the call is recorded before that, so calls still shows the choice.
TEST_F(SoftSecurityBoxEBICSTest, ChoosesThePkcs12Formats)
{
    const std::string userName = base64Encode("Anna Muster");
    const Ptr<InputParameters> params =
        parameters({{"UserName", userName},
                    {"UserEmail", base64Encode("anna@example.org")},
                    {"ModeFlags", "RequireUserSignKeyCertificate"}});

    // Medium kind 3: the single-store file, new or not.
    const Ptr<SoftSecurityBoxEBICS> single =
        ebicsBox(MediumKind::Pkcs12, dir.path() / "u.p12", SecurityMethod(), params);
    EXPECT_EQ(single->getMinPinLength(), 6);
    EXPECT_THROW(single->initMedium(), SecurityApi::NotSupportedException);
    EXPECT_THROW(single->createMedium(), SecurityApi::NotSupportedException);
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, "pkcs12");
    EXPECT_EQ(calls[1].kind, "pkcs12");
    // The parameters carry name and e-mail as Base64; the maker gets them decoded.
    EXPECT_EQ(calls[0].pkcs12.userName, "Anna Muster");
    EXPECT_EQ(calls[0].pkcs12.userEmail, "anna@example.org");
    EXPECT_TRUE(traced("Initializing PKCS#12 file for EBICS ('" + (dir.path() / "u.p12").string() +
                       "')..."));

    // An existing file that is no RDH-2 file is a four-store file.
    calls.clear();
    newTrace();
    const std::filesystem::path other = dir.path() / "other.key";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the box inspects the file.
    std::ofstream(other) << "not framed as an RDH-2 file";
    // No parameters are passed, so the four-store choice can come only from the file's content.
    const Ptr<SoftSecurityBoxEBICS> existing = ebicsBox(MediumKind::Rdh2, other);
    EXPECT_THROW(existing->initMedium(), SecurityApi::NotSupportedException);
    EXPECT_EQ(calls.at(0).kind, "pkcs12File2");
    EXPECT_TRUE(existing->isFourStore());
    EXPECT_TRUE(traced("DiskFile ('" + other.string() + "') looks like Rdh2Disk: no"));

    // A new file is a four-store file when the mode flags ask for certificates.
    calls.clear();
    newTrace();
    const std::filesystem::path fresh = dir.path() / "fresh.key";
    const Ptr<SoftSecurityBoxEBICS> created =
        ebicsBox(MediumKind::Rdh2, fresh, SecurityMethod(), params);
    created->setNewPin(ByteArray(std::string_view("fresh.word")));
    EXPECT_THROW(created->createMedium(), SecurityApi::NotSupportedException);
    EXPECT_EQ(calls.at(0).kind, "pkcs12File2");
    EXPECT_TRUE(
        traced("DiskFile ('" + fresh.string() + "') will be created in format : Pkcs12File2"));
    // The refused creation must leave nothing behind. The next block also relies on it, as it
    // creates an RDH-2 file under the same name and would otherwise meet an existing file.
    EXPECT_FALSE(std::filesystem::exists(fresh));

    calls.clear();
    newTrace();
    // Same path, but without the mode flags: a new file then becomes an RDH-2 file.
    const Ptr<SoftSecurityBoxEBICS> rdh2 = ebicsBox(MediumKind::Rdh2, fresh);
    rdh2->setNewPin(ByteArray(std::string_view("fresh.word")));
    rdh2->createMedium();
    EXPECT_EQ(calls.at(0).kind, "rdh2Ebics");
    EXPECT_FALSE(rdh2->isFourStore());
    for (const std::string& line :
         {"Initializing medium for EBICS ('" + fresh.string() + "')...",
          "DiskFile ('" + fresh.string() + "') will be created in format : Rdh2Disk",
          std::string("Medium for EBICS created successfully."),
          std::string("Medium for EBICS initialized successfully."),
          std::string("Security method supported")}) {
        EXPECT_TRUE(traced(line)) << line << "\n" << trace();
    }
}

// Authentication hands the data over unfiltered and lets the signer hash it. Digital signatures
// are different: the box filters and hashes the data itself and passes a hash value. An omitted
// type stands for the box's own method, here X002 or A005.
TEST_F(SoftSecurityBoxEBICSTest, PassesEachTypesProcedureToTheSigner)
{
    recordCompanions();
    const Ptr<SoftSecurityBoxEBICS> box = open(ebics("X002/A005"));
    const ByteArray hash = digest(EVP_sha256(), kFilteredOrderData);
    box->signAut(kOrderData, std::nullopt);
    box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::X001));
    box->signHashValueAut(hash, std::nullopt);
    box->signDigitally(kOrderData, std::nullopt);
    box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A004));
    box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A006));
    box->signHashValueDigitally(hash, DigitalSignatureType(DigitalSignatureType::A006));
    box->signHashValueDigitally(hash, std::nullopt);

    struct Expected {
        const char* operation;
        int32_t keyType;
        ByteArray bytes;
        int32_t padding;
        int32_t hash;
    };
    // One row for each call above, in the same order. Padding and hash are 1 and 1 for X002 and
    // A005, 1 and 0 for X001, 2 and 2 for A004, 0 and 1 for A006. For A006 the bytes are the hash
    // of the hash, whether the caller gave data or a hash value; A005 passes a given hash on
    // unchanged.
    const Expected expected[] = {
        {"signData", 0, kOrderData, 1, 1},
        {"signData", 0, kOrderData, 1, 0},
        {"signHashValue", 0, hash, 1, 1},
        {"signHashValue", 6, hash, 1, 1},
        {"signHashValue", 6, digest(EVP_ripemd160(), kFilteredOrderData), 2, 2},
        {"signHashValue", 6, digest(EVP_sha256(), hash), 0, 1},
        {"signHashValue", 6, digest(EVP_sha256(), hash), 0, 1},
        {"signHashValue", 6, hash, 1, 1},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(companionCalls->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CompanionCall& call = (*companionCalls)[i];
        EXPECT_EQ(call.operation, expected[i].operation) << i;
        EXPECT_EQ(call.keyType, expected[i].keyType) << i;
        EXPECT_EQ(call.bytes, expected[i].bytes) << i;
        EXPECT_EQ(call.padding, expected[i].padding) << i;
        EXPECT_EQ(call.hash, expected[i].hash) << i;
    }
}

// The key type, padding and hash must be those of X001, not of the digital type A006, for which
// padding would be 0 and hash 1. The last argument of verifySignature selects the unchecked
// operation. Data and signature can be arbitrary text because the recording verifier takes their
// place.
TEST_F(SoftSecurityBoxEBICSTest, VerifiesWithItsOwnAuthenticationType)
{
    recordCompanions();
    const Ptr<SoftSecurityBoxEBICS> box = open(ebics("X001/A006"));
    box->verifySignature(ByteArray(std::string_view("data")), ByteArray(std::string_view("sig")),
                         false);
    box->verifySignature(ByteArray(std::string_view("data")), ByteArray(std::string_view("sig")),
                         true);
    ASSERT_EQ(companionCalls->size(), 2U);
    EXPECT_EQ((*companionCalls)[0].operation, "verifyData");
    EXPECT_EQ((*companionCalls)[1].operation, "verifyDataUnchecked");
    for (const CompanionCall& call : *companionCalls) {
        EXPECT_EQ(call.keyType, 1);
        EXPECT_EQ(call.padding, 1);
        EXPECT_EQ(call.hash, 0);
    }
}

// Checks the signatures themselves and not just the arguments, by giving them to OpenSSL with the
// public side of the file's key pairs. The last argument of opensslVerify selects PSS.
TEST_F(SoftSecurityBoxEBICSTest, SignaturesVerifyWithOpenssl)
{
    signWithTheFileKeys();
    const Ptr<SoftSecurityBoxEBICS> box = open(ebics("X002/A005"));

    // X002: PKCS#1 v1.5 with SHA-256 over the data, with the authentication
    // key pair.
    EXPECT_TRUE(opensslVerify(*file.userDecryptionKey, kOrderData,
                              box->signAut(kOrderData, std::nullopt), EVP_sha256(), false));
    // A005: PKCS#1 v1.5 with SHA-256 over the filtered data.
    EXPECT_TRUE(opensslVerify(*file.userSigningKey, kFilteredOrderData,
                              box->signDigitally(kOrderData, std::nullopt), EVP_sha256(), false));
    // A006: RSASSA-PSS (SHA-256, MGF1 with SHA-256, salt 32) whose message is
    // the filtered hash value.
    const ByteArray filteredHash = digest(EVP_sha256(), kFilteredOrderData);
    const ByteArray a006 =
        box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A006));
    EXPECT_TRUE(opensslVerify(*file.userSigningKey, filteredHash, a006, EVP_sha256(), true));
    // Counter-check: opensslVerify hashes its message once, so the filtered data would fit a
    // signature over a single hash. A006 hashes twice and must fail here.
    EXPECT_FALSE(opensslVerify(*file.userSigningKey, kFilteredOrderData, a006, EVP_sha256(), true));
    // PSS salts are random, so two A006 signatures over the same input differ. The hash value
    // route is therefore checked by verifying, not by comparing bytes with a006.
    EXPECT_TRUE(opensslVerify(
        *file.userSigningKey, filteredHash,
        box->signHashValueDigitally(filteredHash, DigitalSignatureType(DigitalSignatureType::A006)),
        EVP_sha256(), true));
}

// The box returns the new public key right after generation, with no further call to activate it.
// Comparing the modulus shows that the pair was really replaced, and the key version is then 2.
TEST_F(SoftSecurityBoxEBICSTest, GeneratesAndActivatesANewDigitalSigningKey)
{
    const Ptr<SoftSecurityBoxEBICS> box = open();
    const ByteArray before = box->getPublicUserDigSignKey().getModulus();
    box->generateUserDigSignKey();
    EXPECT_TRUE(traced("Generating new user digital signing key..."));
    const ByteArray after = box->getPublicUserDigSignKey().getModulus();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.size(), kEbicsSignatureKeyLength);
    EXPECT_EQ(box->getUserDigSignKeyVersion(), 2);
}

} // namespace
} // namespace ZsTest

namespace ZsTest {
namespace {

// The copy is made from the open box and protected with the password from setNewPin, while the
// source keeps the old one. It is then opened by a second box, so the check rests on what the file
// holds and not on the first box's memory.
TEST_F(SoftSecurityBoxEBICSTest, CopiesTheSelectedAccessIntoANewRdh2FileUnderTheNewPassword)
{
    const Ptr<SoftSecurityBoxEBICS> box = open();
    const std::string oldBytes = readTestFile(file.path);
    box->setNewPin(ByteArray(std::string_view("fresh.word")));
    // An empty file is a name claimed for the new file.
    const std::filesystem::path target = dir.path() / "user-V0002.key";
    // Leaves a file of zero bytes. Copying must accept it as a target although the name already
    // exists.
    std::ofstream(target).close();
    box->copyBankAccountToNewDisk(target.string());
    for (const char* line :
         {"Generating new RDH2 disk for EBICS...", "RDH2 disk for EBICS created successfully.",
          "Copying bank account to new disk...", "Bank account copied successfully."}) {
        EXPECT_TRUE(traced(line)) << line;
    }
    // Opening the source already recorded a call, so the one for the new file is the last.
    EXPECT_EQ(calls.back().kind, "rdh2Ebics");
    EXPECT_EQ(calls.back().path, target.string());

    // The box keeps its own file, which is unchanged.
    EXPECT_EQ(box->getUserId(), "USER1");
    EXPECT_EQ(readTestFile(file.path), oldBytes);

    // The new file opens with the new password and holds the access with
    // its keys.
    const Ptr<SoftSecurityBoxEBICS> copy = ebicsBox(MediumKind::Rdh2, target);
    copy->setPin(ByteArray(std::string_view("fresh.word")));
    copy->selectBankAccount("280", "12345678", "USER1");
    EXPECT_EQ(copy->getPublicUserDigSignKey().getModulus(),
              file.userSigningKey->publicKey.getModulus());
    EXPECT_EQ(copy->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());
}

// The refusal comes before any maker is asked and before the target is created, which is why the
// box needs neither a password nor an existing u.p12.
TEST_F(SoftSecurityBoxEBICSTest, APkcs12FileHasNoAccessToCopy)
{
    const Ptr<SoftSecurityBoxEBICS> box = ebicsBox(MediumKind::Pkcs12, dir.path() / "u.p12");
    const std::filesystem::path target = dir.path() / "new.key";
    try {
        box->copyBankAccountToNewDisk(target.string());
        ADD_FAILURE() << "no exception";
    } catch (const SecurityApi::SecurityFileException& e) {
        EXPECT_EQ(e.getMessage(), "Copying bank accounts between PKCS12 files is not supported.");
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace ZsTest
