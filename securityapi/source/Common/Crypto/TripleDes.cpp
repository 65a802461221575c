/*
 * Encrypts and decrypts whole 8-byte blocks with two-key or three-key Triple-DES in CBC mode
 * through OpenSSL's EVP interface. The four public methods differ only in the direction and
 * key-length flags they hand to one helper, which checks the lengths, runs the cipher and returns
 * output as long as the input. No state is kept between calls, so going on with a CBC chain means
 * passing the last cipher block as the next start vector.
 */
#include "Common/Crypto/TripleDes.h"

#include "Common/Crypto/OpensslAlgorithms.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <new>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/TripleDes"};

// Lets unique_ptr free the context on the throwing path as well.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

// encrypt is OpenSSL's direction flag: 1 encrypts, 0 decrypts.
ByteArray run(const ByteArray& key, const ByteArray& data, const ByteArray& startVector,
              int encrypt, bool threeKeys)
{
    if (threeKeys && key.size() != 24) {
        raise<ParameterException>(kSource, "Length of three-key triple DES key is not 24.");
    }
    if (!threeKeys && key.size() != 16) {
        raise<ParameterException>(kSource, MessageId::LengthTripleDesKeyNot16);
    }
    if (startVector.size() != 8) {
        raise<ParameterException>(kSource, MessageId::LengthStartVectorNot8);
    }
    if (data.size() % 8 != 0) {
        raise<ParameterException>(kSource, "Length of triple DES data is not a multiple of 8.");
    }
    // Comes after the key and start-vector checks, so a key of the wrong length raises even for
    // empty data.
    if (data.empty()) {
        return ByteArray();
    }
    // DES-EDE-CBC is the two-key variant: K1 = key bytes 0-7, K2 = 8-15, K3 = K1;
    // DES-EDE3-CBC takes K3 from bytes 16-23.
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    ByteArray output(data.size(), 0);
    // The result takes over the sensitive mark of either input, so text decrypted with a sensitive
    // key is marked too.
    if (key.isSensitive() || data.isSensitive()) {
        output.setSensitive();
    }
    int written = 0;
    int finalWritten = 0;
    // Padding has to be switched off because EVP pads by default: encrypting 16 bytes would then
    // give 24, past the end of output.
    if (!context ||
        EVP_CipherInit_ex(context.get(),
                          threeKeys ? OpensslAlgorithms::desEde3Cbc()
                                    : OpensslAlgorithms::desEdeCbc(),
                          nullptr, key.get(), startVector.get(), encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), output.get(), &written, data.get(),
                         static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), output.get() + written, &finalWritten) != 1) {
        // Only running out of memory gets here: the lengths are checked above.
        ERR_clear_error();
        throw std::bad_alloc();
    }
    return output;
}

} // namespace

ByteArray TripleDes::encrypt(const ByteArray& key, const ByteArray& data,
                             const ByteArray& startVector)
{
    return run(key, data, startVector, 1, false);
}

ByteArray TripleDes::decrypt(const ByteArray& key, const ByteArray& data,
                             const ByteArray& startVector)
{
    return run(key, data, startVector, 0, false);
}

ByteArray TripleDes::encryptThreeKey(const ByteArray& key, const ByteArray& data,
                                     const ByteArray& startVector)
{
    return run(key, data, startVector, 1, true);
}

ByteArray TripleDes::decryptThreeKey(const ByteArray& key, const ByteArray& data,
                                     const ByteArray& startVector)
{
    return run(key, data, startVector, 0, true);
}

} // namespace SecurityApi
