/*
 * Copies the password into a zero-filled buffer one byte longer, which leaves the terminator in
 * place.
 */
#include "Pkcs12File/OpensslPassword.h"

#include <cstring>

namespace SecurityApi {

OpensslPassword::OpensslPassword(const ByteArray& password) : text_(password.size() + 1, 0)
{
    text_.setSensitive();
    if (!password.empty()) {
        std::memcpy(text_.get(), password.get(), password.size());
    }
}

} // namespace SecurityApi
