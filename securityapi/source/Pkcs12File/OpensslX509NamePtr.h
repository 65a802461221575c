#pragma once

#include <openssl/x509.h>

namespace SecurityApi {

// Owns one OpenSSL X.509 name, or none.
class OpensslX509NamePtr {
public:
    OpensslX509NamePtr() noexcept = default;
    // Takes over the caller's name.
    explicit OpensslX509NamePtr(X509_NAME* adopted) noexcept : name_(adopted) {}
    OpensslX509NamePtr(const OpensslX509NamePtr&) = delete;
    OpensslX509NamePtr& operator=(const OpensslX509NamePtr&) = delete;
    ~OpensslX509NamePtr() { X509_NAME_free(name_); }

    // Frees the held name and takes over the given one.
    void reset(X509_NAME* adopted = nullptr) noexcept
    {
        X509_NAME_free(name_);
        name_ = adopted;
    }
    X509_NAME* get() const noexcept { return name_; }

private:
    X509_NAME* name_ = nullptr;
};

} // namespace SecurityApi
