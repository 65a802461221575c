#pragma once

#include <openssl/evp.h>

namespace SecurityApi {

// Owns one OpenSSL key, or none.
class OpensslEvpPkeyPtr {
public:
    OpensslEvpPkeyPtr() noexcept = default;
    // Takes over the caller's reference.
    explicit OpensslEvpPkeyPtr(EVP_PKEY* adopted) noexcept : key_(adopted) {}
    OpensslEvpPkeyPtr(const OpensslEvpPkeyPtr&) = delete;
    OpensslEvpPkeyPtr& operator=(const OpensslEvpPkeyPtr&) = delete;
    ~OpensslEvpPkeyPtr() { EVP_PKEY_free(key_); }

    // Frees the held key and takes over the given one.
    void reset(EVP_PKEY* adopted = nullptr) noexcept
    {
        EVP_PKEY_free(key_);
        key_ = adopted;
    }
    EVP_PKEY* get() const noexcept { return key_; }

private:
    EVP_PKEY* key_ = nullptr;
};

} // namespace SecurityApi
