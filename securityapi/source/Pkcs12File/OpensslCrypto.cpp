/*
 * Sets OpenSSL up for the process and turns its per-thread error queue into exceptions. init
 * passes each load step through checkError, so the first step that leaves a reason queued ends it,
 * and the flag is stored only after the last one. checkError itself only peeks; getErrorText takes
 * the entry off.
 */
#include "Pkcs12File/OpensslCrypto.h"

#include "Common/Crypto/OpensslProviders.h"
#include "Common/Exceptions/SecurityFileException.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <atomic>
#include <cstdint>
#include <string_view>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/OpensslCrypto"};

std::atomic<bool>& initialisedFlag() noexcept
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::string_view baseName(std::string_view path)
{
    // For example "../source/Pkcs12File/OpensslBioPtr" gives "OpensslBioPtr"; a path without a
    // separator comes back whole.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

void OpensslCrypto::init()
{
    for (const uint64_t options :
         {uint64_t{OPENSSL_INIT_LOAD_CRYPTO_STRINGS}, uint64_t{OPENSSL_INIT_ADD_ALL_DIGESTS},
          uint64_t{OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS},
          uint64_t{OPENSSL_INIT_ADD_ALL_CIPHERS}}) {
        OPENSSL_init_crypto(options, nullptr);
        checkError(MessageId::ErrorProcessingPkcs12SecurityFile, kSource);
    }
    loadOpensslProviders();
    checkError(MessageId::ErrorProcessingPkcs12SecurityFile, kSource);
    // The release store pairs with the acquire load in isInitialised: a thread that reads true
    // also sees everything loaded before it.
    initialisedFlag().store(true, std::memory_order_release);
}

bool OpensslCrypto::isInitialised() noexcept
{
    return initialisedFlag().load(std::memory_order_acquire);
}

void OpensslCrypto::checkError(MessageId id, const ErrorSource& source, SourceLine where)
{
    if (ERR_peek_error() == 0) {
        return;
    }
    // Takes off the oldest entry only; further ones stay queued after the throw.
    std::string text = getErrorText();
    text += ": ";
    text += baseName(source.text());
    text += ":";
    text += std::to_string(where.line());
    raise<SecurityFileException>(RaiseSite(source, where), id, text);
}

std::string OpensslCrypto::getErrorText()
{
    const unsigned long code = ERR_get_error();
    if (code == 0) {
        return "no error (0)";
    }
    char buffer[256] = {};
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (buffer[0] == '\0') {
        return "unknown (" + std::to_string(code) + ")";
    }
    return buffer;
}

void OpensslCrypto::clearErrors() noexcept
{
    ERR_clear_error();
}

} // namespace SecurityApi
