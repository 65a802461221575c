#pragma once

#include <openssl/x509.h>

namespace SecurityApi {

// Owns one stack of certificates, or none, together with one reference on
// each certificate in it.
class OpensslX509StackPtr {
public:
    OpensslX509StackPtr() noexcept = default;
    OpensslX509StackPtr(const OpensslX509StackPtr&) = delete;
    OpensslX509StackPtr& operator=(const OpensslX509StackPtr&) = delete;
    ~OpensslX509StackPtr() { reset(); }

    // Frees the held stack with its certificates and takes over the given
    // one.
    void reset(STACK_OF(X509) * adopted = nullptr) noexcept;
    // Replaces the held stack by a new empty one; false when OpenSSL cannot
    // make it.
    bool createEmpty() noexcept;
    // Pushes the certificate with a reference of its own; false when that
    // fails (the stack is then unchanged).
    bool push(X509* certificate) noexcept;
    STACK_OF(X509) * get() const noexcept { return stack_; }

private:
    STACK_OF(X509) * stack_ = nullptr;
};

} // namespace SecurityApi
