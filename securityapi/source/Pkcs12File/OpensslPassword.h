#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// A password as OpenSSL's password-based functions take it: a copy with a
// zero byte behind it, held in storage that is wiped when it goes. The
// copy is the only one made for OpenSSL.
class OpensslPassword {
public:
    explicit OpensslPassword(const ByteArray& password);
    OpensslPassword(const OpensslPassword&) = delete;
    OpensslPassword& operator=(const OpensslPassword&) = delete;

    // The zero-terminated text.
    const char* text() const noexcept { return reinterpret_cast<const char*>(text_.get()); }
    // The number of password bytes, without the terminator.
    int length() const noexcept { return static_cast<int>(text_.size()) - 1; }

private:
    ByteArray text_;
};

} // namespace SecurityApi
