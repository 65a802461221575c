#include "Common/Crypto/OpensslProviders.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace SecurityApi {

namespace {

// Holds the two providers for the process. Built on first use, after
// OpenSSL has initialised itself, so it is destroyed before OpenSSL's own
// clean-up at exit, which then finds nothing of ours left.
class LoadedProviders {
public:
    LoadedProviders()
        : default_(OSSL_PROVIDER_load(nullptr, "default")),
          legacy_(OSSL_PROVIDER_load(nullptr, "legacy"))
    {
        ERR_clear_error();
    }
    ~LoadedProviders()
    {
        if (legacy_ != nullptr) {
            OSSL_PROVIDER_unload(legacy_);
        }
        if (default_ != nullptr) {
            OSSL_PROVIDER_unload(default_);
        }
    }
    LoadedProviders(const LoadedProviders&) = delete;
    LoadedProviders& operator=(const LoadedProviders&) = delete;

private:
    OSSL_PROVIDER* default_;
    OSSL_PROVIDER* legacy_;
};

} // namespace

void loadOpensslProviders()
{
    // The initialisation of a local static is thread-safe.
    static const LoadedProviders providers;
}

void initialiseOpensslForProgram()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace SecurityApi
