// The key-file boxes as the factories make them, over the security library's
// own RDH media and their signers: every signature is checked by OpenSSL.
// While this build's key-file media factories refuse (they join with the
// RDH signers), the cases are skipped.

#include "SecurityBoxTestBase.h"

#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"
#include "support/RdhKeyFileMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

// No case sets a password in the file options, so this has to equal the password the key-file
// maker uses by default.
constexpr const char* kPassword = "secret.word";
// Twenty bytes, four of them CR, LF, LF and Ctrl-Z. EBICS digital signatures leave these four out
// of the hash, while authentication signatures and HBCI hash them too.
const ByteArray kOrderData{std::string_view("line one\r\nline two\n\x1a")};
// The 16 bytes that remain, written out by hand so that the expected value does not depend on the
// filter under test.
const ByteArray kFilteredOrderData{std::string_view("line oneline two")};

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

// Reads the bytes as an unsigned big-endian number; the null last argument makes OpenSSL allocate
// the number, which the returned pointer then owns.
Bn bn(const ByteArray& bytes)
{
    return Bn(BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), nullptr));
}

// Pads with zero bytes on the left, so that the positions in an RSA block can be counted from its
// end even when the number has leading zeros. The value has to fit into the length.
ByteArray bytesOf(const BIGNUM* value, uint32_t length)
{
    ByteArray out(length, 0);
    BN_bn2binpad(value, out.get(), static_cast<int>(length));
    return out;
}

ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.get(), data.size(), out, &length, md, nullptr);
    return ByteArray(out, length);
}

// The block needs at least 11 bytes besides the hash value: 60, 01, the eight bytes and BC. The
// positions are unsigned and would wrap around for a shorter one.
bool isIso9796Block(const ByteArray& block, const ByteArray& hash)
{
    const uint32_t k = block.size();
    if (block.at(0) != 0x60 || block.at(k - 1) != 0xBC) {
        return false;
    }
    // For a block of 256 bytes and a 20-byte hash value, hashAt is 256 - 1 - 20 = 235: the hash
    // value fills 235 to 254, BC is at 255, the eight bytes are at 227 to 234 and the 01 is at
    // 226.
    const uint32_t hashAt = k - 1 - hash.size();
    return block.subArray(hashAt, hash.size()) == hash && block.at(hashAt - 9) == 0x01;
}

// Whether the RSA signature opens, with OpenSSL's big numbers, to the
// ISO/IEC 9796-2 frame 60 .. 01 <8 bytes> H BC around the hash value: s^e
// mod n itself, or, for a signature in the smaller-of-s-and-n-s form (which
// is then at most n - s), n minus it.
bool opensIso9796Block(const SecurityApi::RsaPublicKey& key, const ByteArray& signature,
                       const ByteArray& hash, bool smallerForm)
{
    const Bn n = bn(key.getModulus());
    const Bn e = bn(key.getExponent());
    const Bn s = bn(signature);
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    const uint32_t k = key.getModulus().size();
    // The smaller form requires s <= n - s. With n = 33, s = 13 passes (13 <= 20), and s = 20 is
    // refused (20 > 13) although it may belong to the same frame.
    if (smallerForm) {
        Bn rest(BN_new());
        BN_sub(rest.get(), n.get(), s.get());
        if (BN_cmp(s.get(), rest.get()) > 0) {
            return false;
        }
    }
    Bn m(BN_new());
    BN_mod_exp(m.get(), s.get(), e.get(), n.get(), ctx.get());
    if (isIso9796Block(bytesOf(m.get(), k), hash)) {
        return true;
    }
    // If the signer replaced s by n - s, the odd exponent turns the result into n minus the frame.
    // With n = 33 and e = 3, 8 gives 17 and 25 = 33 - 8 gives 16 = 33 - 17. One more subtraction
    // therefore brings the frame back; this counts in the smaller form alone.
    BN_sub(m.get(), n.get(), m.get());
    return smallerForm && isIso9796Block(bytesOf(m.get(), k), hash);
}

class KeyFileBoxEndToEnd : public SecurityBoxTestBase {
protected:
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    // The box gets the path in `file`, so a case writes its key file first. An empty method leaves
    // the choice to the box, which then reports the method of the file, as the HBCI cases check.
    Ptr<BaseSecurityBox> make(const SoftSecurityBoxFactory& factory, const std::string& method,
                              int32_t mediumKind, const std::string& modeFlags = "")
    {
        Ptr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("ModeFlags", modeFlags);
        const Optional<SecurityMethod> parsed =
            method.empty() ? Optional<SecurityMethod>() : factory.parseSecurityMethod(method);
        // The last argument is derived from the mode flags: "DisableAnnexACorrection" gives false,
        // any other text without that flag gives true.
        Ptr<BaseSecurityBox> box = factory.createSecurityBox(
            parsed, SignatureKindAuthentication, nullptr, file.path.string(), logger, mediumKind,
            false, params, !params->hasModeFlag("DisableAnnexACorrection"));
        box->setPin(ByteArray(std::string_view(kPassword)));
        return box;
    }

    // Opens the box and selects the file's access; false when this build's
    // media factories still refuse.
    void open(BaseSecurityBox& box, const std::string& bankCode = "12345678")
    {
        box.initMedium();
        // The access must be the one in the file. A case passes its own bank code once setBankCode
        // has changed the stored one.
        box.selectBankAccount("280", bankCode, "USER1");
    }

    TempDir dir;
    // Holds the key pairs of the file written last; the signatures are checked against them, so it
    // has to match the file the box has open.
    RdhKeyFile file;
};

TEST_F(KeyFileBoxEndToEnd, EbicsOverRdh2SignsEveryType)
{
    RdhKeyFileOptions options;
    options.kind = RdhKind::Rdh2Ebics;
    file = writeRdhKeyFile(dir.path() / "ebics.key", options);
    const SoftSecurityBoxFactoryEBICS factory;
    const Ptr<BaseSecurityBox> box = make(factory, "X002/A005", MediumKind::Rdh2);
    open(*box);
    // Authentication signatures are made with the pair the file maker calls the decryption key,
    // and order signatures with the signing key. Swapping the two makes the checks below fail.
    const TestRsaKey& authentication = *file.userDecryptionKey;
    const TestRsaKey& signature = *file.userSigningKey;

    EXPECT_TRUE(opensslVerify(authentication, kOrderData, box->signAut(kOrderData, std::nullopt),
                              EVP_sha256(), false));
    // An explicit type overrides the X002 of the box's method: X001 signs the same unfiltered
    // data, but with SHA-1.
    EXPECT_TRUE(opensslVerify(authentication, kOrderData,
                              box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::X001)),
                              EVP_sha1(), false));
    EXPECT_TRUE(opensslVerify(signature, kFilteredOrderData,
                              box->signDigitally(kOrderData, std::nullopt), EVP_sha256(), false));
    const ByteArray filteredHash = digest(EVP_sha256(), kFilteredOrderData);
    // A006 hashes twice: the SHA-256 value of the filtered data is itself the message of the PSS
    // signature, which hashes it again.
    EXPECT_TRUE(opensslVerify(
        signature, filteredHash,
        box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A006)),
        EVP_sha256(), true));
    EXPECT_TRUE(opensIso9796Block(
        signature.publicKey,
        box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A004)),
        digest(EVP_ripemd160(), kFilteredOrderData), false));

    // The new bank code has to reach the file: a second box over the same path selects the access
    // by it. That box also has A006 as its method, so the call without a type must now give a PSS
    // signature.
    box->setBankCode("99988877");
    const Ptr<BaseSecurityBox> reopened = make(factory, "X002/A006", MediumKind::Rdh2);
    open(*reopened, "99988877");
    EXPECT_TRUE(opensslVerify(signature, filteredHash,
                              reopened->signDigitally(kOrderData, std::nullopt), EVP_sha256(),
                              true));
}

TEST_F(KeyFileBoxEndToEnd, HbciOverRdh2WithAndWithoutAnnexACorrection)
{
    for (const bool disabled : {false, true}) {
        file = writeRdhKeyFile(dir.path() / (disabled ? "raw.key" : "annexa.key"));
        const SoftSecurityBoxFactoryHBCI factory;
        const Ptr<BaseSecurityBox> box =
            make(factory, "", MediumKind::Rdh2, disabled ? "DisableAnnexACorrection" : "");
        open(*box);
        EXPECT_EQ(box->getSecurityMethod().toString(), "RDH2");
        const ByteArray hash = digest(EVP_ripemd160(), kOrderData);
        // Even without the reduction a value can lie in the lower half. If the frame's eight bytes
        // differ between signatures, four in a row do so by chance about once in 16 times.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(opensIso9796Block(file.userSigningKey->publicKey,
                                          box->signAut(kOrderData, std::nullopt), hash, !disabled))
                << disabled;
        }
    }
}

TEST_F(KeyFileBoxEndToEnd, HbciOverRdh10ChangesTheBankCodeAndSignsAgain)
{
    RdhKeyFileOptions options;
    options.kind = RdhKind::Rdh10;
    // RDH-10 takes bank keys of 2048 bits and more.
    options.userKeyBits = 2048;
    options.bankKeyBits = 2048;
    file = writeRdhKeyFile(dir.path() / "rdh10.key", options);
    const SoftSecurityBoxFactoryHBCI factory;
    const Ptr<BaseSecurityBox> box = make(factory, "RDH10", MediumKind::Rdh10);
    open(*box);
    // HBCI hashes the order data unfiltered. As with A006, this hash value is the message of the
    // PSS signature and is hashed once more.
    const ByteArray message = digest(EVP_sha256(), kOrderData);
    EXPECT_TRUE(opensslVerify(*file.userSigningKey, message, box->signAut(kOrderData, std::nullopt),
                              EVP_sha256(), true));

    box->setBankCode("99988877");
    const Ptr<BaseSecurityBox> reopened = make(factory, "", MediumKind::Rdh10);
    open(*reopened, "99988877");
    EXPECT_EQ(reopened->getSecurityMethod().toString(), "RDH10");
    EXPECT_TRUE(opensslVerify(*file.userSigningKey, message,
                              reopened->signAut(kOrderData, std::nullopt), EVP_sha256(), true));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

} // namespace
} // namespace ZsTest
