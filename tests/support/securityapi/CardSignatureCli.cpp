/*
 * Checks signatures and encrypts with the openssl command line, starting from a card's public key
 * given as modulus and exponent. The key is first turned into PEM and written to a temporary
 * folder, where the commands read it. Verification then either lets openssl decide, with exit code
 * 0 meaning accepted, or has it recover the signed block and compares that here. Binary data
 * crosses between byte arrays and strings with explicit lengths, so zero bytes survive.
 */
#include "support/CardSignatureCli.h"

#include "support/OpensslCli.h"
#include "support/OpensslKeyMaker.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>
#include <string>
#include <vector>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct BignumDeleter {
    void operator()(BIGNUM* number) const noexcept { BN_free(number); }
};
struct ParamBuilderDeleter {
    void operator()(OSSL_PARAM_BLD* builder) const noexcept { OSSL_PARAM_BLD_free(builder); }
};
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const noexcept { OSSL_PARAM_free(params); }
};
using BignumPtr = std::unique_ptr<BIGNUM, BignumDeleter>;

// Reads the bytes as an unsigned big-endian number, so 01 00 01 becomes 65537 and leading zeros
// don't change the value.
BignumPtr bignumOf(const ByteArray& bytes)
{
    return BignumPtr(BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), nullptr));
}

std::string textOf(const ByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

ByteArray bytesOf(const std::string& text)
{
    return ByteArray(text.data(), static_cast<uint32_t>(text.size()));
}

// The ISO 9796-2 block of a RIPEMD-160 signature: 6x, padding ending in a
// byte with its low bit set, eight bytes, the hash, BC.
bool isIso9796Block(const ByteArray& block, const ByteArray& hash, uint32_t modulusLength)
{
    // The minimum keeps the unsigned index arithmetic below from wrapping: with a 20-byte hash, a
    // 30-byte block gives hashAt 9 and puts the odd byte at index 0.
    if (block.size() != modulusLength || block.size() < hash.size() + 10) {
        return false;
    }
    const uint32_t hashAt = block.size() - 1 - hash.size();
    return (block.at(0) & 0xF0) == 0x60 && block.at(block.size() - 1) == 0xBC &&
           block.subArray(hashAt, hash.size()) == hash && (block.at(hashAt - 9) & 0x01) == 0x01;
}

} // namespace

std::string publicKeyPemOf(const SecurityApi::RsaPublicKey& key)
{
    // Both numbers must outlive the OSSL_PARAM_BLD_to_param call, because the builder keeps only
    // pointers to them until then.
    const BignumPtr modulus = bignumOf(key.getModulus());
    const BignumPtr exponent = bignumOf(key.getExponent());
    std::unique_ptr<OSSL_PARAM_BLD, ParamBuilderDeleter> builder(OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get());
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(builder.get()));
    PkeyCtxPtr fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* made = nullptr;
    if (EVP_PKEY_fromdata_init(fromData.get()) != 1 ||
        EVP_PKEY_fromdata(fromData.get(), &made, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        failOpenssl("EVP_PKEY_fromdata");
    }
    const EvpPkeyPtr pkey(made);
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PUBKEY(bio.get(), pkey.get()) != 1) {
        failOpenssl("PEM_write_bio_PUBKEY");
    }
    // The memory belongs to the BIO and has no terminating zero, so the text is copied out by
    // length before the BIO is freed.
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

bool signatureVerifiesByCli(const SecurityApi::RsaPublicKey& key, SignatureCheck check,
                            const ByteArray& message, const ByteArray& signature)
{
    const TempDir folder;
    const std::string keyFile = (folder.path() / "card.pem").string();
    const std::string signatureFile = (folder.path() / "signature.bin").string();
    writeTestFile(keyFile, publicKeyPemOf(key));
    writeTestFile(signatureFile, textOf(signature));
    const std::vector<std::string> pss = {"-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt",
                                          "rsa_pss_saltlen:32"};
    std::vector<std::string> arguments;
    // The first three checks return from inside the switch; the two that break need the recovered
    // block and share the code after it.
    switch (check) {
    case SignatureCheck::PssOverData:
        arguments = {"dgst",       "-sha256",
                     "-sigopt",    "rsa_padding_mode:pss",
                     "-sigopt",    "rsa_pss_saltlen:32",
                     "-verify",    keyFile,
                     "-signature", signatureFile};
        // The command names no input file, so the message goes in as standard input and dgst
        // hashes it.
        return runOpenssl(arguments, textOf(message)).exitCode == 0;
    case SignatureCheck::PssOverHash:
    case SignatureCheck::Pkcs1Sha256:
        arguments = {"pkeyutl",  "-verify",     "-pubin",   "-inkey",       keyFile,
                     "-sigfile", signatureFile, "-pkeyopt", "digest:sha256"};
        if (check == SignatureCheck::PssOverHash) {
            arguments.insert(arguments.end(), pss.begin(), pss.end());
        }
        // Here the input is already the hash: pkeyutl doesn't hash it, and the digest option only
        // tells it which algorithm made it.
        return runOpenssl(arguments, textOf(message)).exitCode == 0;
    case SignatureCheck::Pkcs1Raw:
    case SignatureCheck::Iso9796Ripemd:
        break;
    }
    // Recovery takes the signature as its input instead of through -sigfile. Without a padding
    // option pkeyutl strips PKCS#1 padding; with none it returns the whole block, which the ISO
    // 9796-2 check needs.
    arguments = {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", keyFile};
    if (check == SignatureCheck::Iso9796Ripemd) {
        arguments.insert(arguments.end(), {"-pkeyopt", "rsa_padding_mode:none"});
    }
    const OpensslRun run = runOpenssl(arguments, textOf(signature));
    if (run.exitCode != 0) {
        return false;
    }
    const ByteArray recovered = bytesOf(run.output);
    return check == SignatureCheck::Pkcs1Raw
               ? recovered == message
               : isIso9796Block(recovered, message, key.getModulus().size());
}

// With no padding option pkeyutl uses PKCS#1 v1.5, so the message may be at most the modulus
// length minus 11 bytes, 117 for a 128-byte modulus. The padding is random: equal messages give
// different ciphertexts, so compare them only after decryption.
ByteArray encryptedByCli(const SecurityApi::RsaPublicKey& key, const ByteArray& message)
{
    const TempDir folder;
    const std::string keyFile = (folder.path() / "card.pem").string();
    writeTestFile(keyFile, publicKeyPemOf(key));
    return bytesOf(
        opensslOutput({"pkeyutl", "-encrypt", "-pubin", "-inkey", keyFile}, textOf(message)));
}

} // namespace ZsTest
