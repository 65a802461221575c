#pragma once

#include "Common/Values/ByteArray.h"

#include <openssl/bio.h>

namespace SecurityApi {

// Owns one OpenSSL BIO, or none, and for a memory BIO the copy of the bytes
// it reads from, which must outlive it.
class OpensslBioPtr {
public:
    OpensslBioPtr() noexcept = default;
    OpensslBioPtr(const OpensslBioPtr&) = delete;
    OpensslBioPtr& operator=(const OpensslBioPtr&) = delete;
    ~OpensslBioPtr();

    // Replaces the held BIO by a new one of the method; SimpleException
    // (message 238) when OpenSSL cannot make it.
    void create(const BIO_METHOD* method);
    // Replaces the held BIO by a read-only memory BIO over a copy of the
    // bytes; SimpleException (message 238) when OpenSSL cannot make it.
    void assign(const ByteArray& bytes);

    BIO* get() const noexcept { return bio_; }

private:
    void reset(BIO* bio) noexcept;

    BIO* bio_ = nullptr;
    ByteArray bytes_;
};

} // namespace SecurityApi
