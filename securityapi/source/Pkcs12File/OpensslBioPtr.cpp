/*
 * Replaces the held BIO so that the old one and its bytes stay untouched when OpenSSL cannot make
 * the new one.
 */
#include "Pkcs12File/OpensslBioPtr.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <climits>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/OpensslBioPtr"};

} // namespace

OpensslBioPtr::~OpensslBioPtr()
{
    reset(nullptr);
}

void OpensslBioPtr::reset(BIO* bio) noexcept
{
    if (bio_ != nullptr) {
        BIO_free(bio_);
    }
    bio_ = bio;
}

void OpensslBioPtr::create(const BIO_METHOD* method)
{
    BIO* bio = BIO_new(method);
    if (bio == nullptr) {
        raise<SimpleException>(kSource, MessageId::InternalError);
    }
    reset(bio);
    bytes_ = ByteArray();
}

void OpensslBioPtr::assign(const ByteArray& bytes)
{
    ByteArray copy(bytes);
    // BIO_new_mem_buf takes an int length and reads a negative one as "use strlen", so larger
    // sizes are refused before the cast.
    if (copy.size() > static_cast<size_t>(INT_MAX)) {
        raise<SimpleException>(kSource, MessageId::InternalError);
    }
    BIO* bio = BIO_new_mem_buf(copy.get(), static_cast<int>(copy.size()));
    if (bio == nullptr) {
        raise<SimpleException>(kSource, MessageId::InternalError);
    }
    // The old BIO goes first, as it may still point into the bytes_ that are overwritten next.
    reset(bio);
    bytes_ = std::move(copy);
}

} // namespace SecurityApi
