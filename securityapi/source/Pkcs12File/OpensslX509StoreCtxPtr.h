#pragma once

#include <openssl/x509_vfy.h>

namespace SecurityApi {

// Owns one verification context of a certificate against a store.
class OpensslX509StoreCtxPtr {
public:
    // The context for verifying `certificate` with the anchors of `store`
    // and the untrusted `chain`; SimpleException (message 238) when it
    // cannot be made or initialised. The arguments must outlive it.
    OpensslX509StoreCtxPtr(X509_STORE* store, X509* certificate, STACK_OF(X509) * chain);
    OpensslX509StoreCtxPtr(const OpensslX509StoreCtxPtr&) = delete;
    OpensslX509StoreCtxPtr& operator=(const OpensslX509StoreCtxPtr&) = delete;
    ~OpensslX509StoreCtxPtr() { X509_STORE_CTX_free(context_); }

    X509_STORE_CTX* get() const noexcept { return context_; }

private:
    X509_STORE_CTX* context_;
};

} // namespace SecurityApi
