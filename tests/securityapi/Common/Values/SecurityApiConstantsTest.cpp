/*
 * Hand-written protocol constants are compared with independent references: digest prefixes with
 * what OpenSSL encodes, PIN and PUK prompts with their layout rule, and tags, application and file
 * identifiers with their hex bytes. The DigestInfo helper builds a complete structure and cuts off
 * the digest, leaving the prefix a signature puts before its hash.
 */
#include "Common/Values/SecurityApiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

using namespace SecurityApi;
namespace C = SecurityApi::Constants;

namespace {

// The DER DigestInfo that OpenSSL encodes for `nid` with a zero digest of
// `digestLength` bytes, without the digest: the reference for our prefixes.
ByteArray openSslDigestInfoPrefix(int nid, int digestLength)
{
    X509_SIG* sig = X509_SIG_new();
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* digest = nullptr;
    // Both pointers lead into `sig`, which keeps ownership, so freeing `sig` at the end releases
    // them too.
    X509_SIG_getm(sig, &algorithm, &digest);
    // V_ASN1_NULL writes explicit NULL parameters after the algorithm identifier. Leaving them out
    // would shorten the encoding and change its length bytes.
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr);
    // The digest's value is cut off again, but its length must be real because the DER length
    // bytes in the prefix count it.
    const std::string zeros(static_cast<size_t>(digestLength), '\0');
    ASN1_OCTET_STRING_set(digest, reinterpret_cast<const unsigned char*>(zeros.data()),
                          digestLength);
    unsigned char* der = nullptr;
    // With a null `der`, OpenSSL allocates the output buffer itself, hence the OPENSSL_free below.
    const int length = i2d_X509_SIG(sig, &der);
    // The digest is the last element, so dropping its bytes from the end leaves the prefix: for
    // SHA-1, 35 encoded bytes less 20 give 15.
    ByteArray prefix(der, static_cast<uint32_t>(length - digestLength));
    OPENSSL_free(der);
    X509_SIG_free(sig);
    return prefix;
}

} // namespace

TEST(SecurityApiConstants, DigestInfoPrefixesMatchTheDerEncoding)
{
    EXPECT_EQ(C::toByteArray(C::Sha1DigestInfoPrefix), openSslDigestInfoPrefix(NID_sha1, 20));
    EXPECT_EQ(C::toByteArray(C::Sha256DigestInfoPrefix), openSslDigestInfoPrefix(NID_sha256, 32));
    EXPECT_FALSE(C::toByteArray(C::Sha1DigestInfoPrefix).isSensitive());
}

TEST(SecurityApiConstants, PromptsBreakOnceAndEndWithOneBlank)
{
    for (std::string_view prompt : {C::CardPinPrompt, C::SignaturePinPrompt, C::TanPinPrompt,
                                    C::CardPukPrompt, C::SignaturePukPrompt}) {
        SCOPED_TRACE(std::string(prompt));
        EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 1);
        // This must abort the test on a shorter prompt, because size() - 2 would wrap around in
        // the index below.
        ASSERT_GE(prompt.size(), 2u);
        EXPECT_EQ(prompt.back(), ' ');
        EXPECT_NE(prompt[prompt.size() - 2], ' ');
    }
    EXPECT_EQ(C::TanPinPrompt, "Bitte TAN-PIN\neingeben ");
}

TEST(SecurityApiConstants, ByteStringsKeepTheirBytes)
{
    EXPECT_EQ(C::toByteArray(C::RdhRecordTag::D653), ByteArray::fromHex("D653"));
    EXPECT_EQ(C::toByteArray(C::RdhRecordTag::VN), ByteArray(std::string_view("VN")));
    // The zero bytes inside this identifier, and the one ending C500 below, would be lost if the
    // conversion stopped at a terminator.
    EXPECT_EQ(C::toByteArray(C::SeccosSignatureAid), ByteArray::fromHex("D27600006601"));
    EXPECT_EQ(C::toByteArray(C::CardFile::EF_C_X509_CH_AUT.identifier), ByteArray::fromHex("C500"));
}
