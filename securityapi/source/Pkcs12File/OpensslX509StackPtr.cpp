/*
 * Manages a certificate stack in which each entry carries a reference, dropped when the stack is
 * freed.
 */
#include "Pkcs12File/OpensslX509StackPtr.h"

namespace SecurityApi {

void OpensslX509StackPtr::reset(STACK_OF(X509) * adopted) noexcept
{
    if (stack_ != nullptr) {
        sk_X509_pop_free(stack_, X509_free);
    }
    stack_ = adopted;
}

bool OpensslX509StackPtr::createEmpty() noexcept
{
    STACK_OF(X509)* fresh = sk_X509_new_null();
    if (fresh == nullptr) {
        return false;
    }
    // Only now is the old stack given up, so a failed allocation leaves it held.
    reset(fresh);
    return true;
}

bool OpensslX509StackPtr::push(X509* certificate) noexcept
{
    if (stack_ == nullptr || certificate == nullptr || X509_up_ref(certificate) != 1) {
        return false;
    }
    if (sk_X509_push(stack_, certificate) <= 0) {
        // Gives back the reference taken above, which the stack did not take over.
        X509_free(certificate);
        return false;
    }
    return true;
}

} // namespace SecurityApi
