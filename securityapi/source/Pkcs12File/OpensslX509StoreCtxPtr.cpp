/*
 * Makes and initialises a verification context in one step, or throws.
 */
#include "Pkcs12File/OpensslX509StoreCtxPtr.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/OpensslX509StoreCtxPtr"};

} // namespace

OpensslX509StoreCtxPtr::OpensslX509StoreCtxPtr(X509_STORE* store, X509* certificate,
                                               STACK_OF(X509) * chain)
    : context_(X509_STORE_CTX_new())
{
    if (context_ == nullptr || X509_STORE_CTX_init(context_, store, certificate, chain) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here.
        // X509_STORE_CTX_free accepts null, which covers a failed X509_STORE_CTX_new.
        X509_STORE_CTX_free(context_);
        context_ = nullptr;
        raise<SimpleException>(kSource, MessageId::InternalError);
    }
}

} // namespace SecurityApi
