#pragma once

#include <openssl/x509_vfy.h>

namespace SecurityApi {

// Owns one certificate store (the trust anchors of a verification).
class OpensslX509StorePtr {
public:
    // A new empty store; check get() for null when OpenSSL cannot make one.
    OpensslX509StorePtr() noexcept : store_(X509_STORE_new()) {}
    OpensslX509StorePtr(const OpensslX509StorePtr&) = delete;
    OpensslX509StorePtr& operator=(const OpensslX509StorePtr&) = delete;
    ~OpensslX509StorePtr() { X509_STORE_free(store_); }

    X509_STORE* get() const noexcept { return store_; }

private:
    X509_STORE* store_;
};

} // namespace SecurityApi
