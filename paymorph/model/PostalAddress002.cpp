/*
 * Creates short address nodes for the parties outside structured remittances.
 */
#include "model/PostalAddress002.h"

namespace Paymorph {

PaymorphObjectPtr<PostalAddress002> PostalAddress002::create()
{
    return PaymorphObjectPtr<PostalAddress002>(new PostalAddress002());
}

PostalAddress002::~PostalAddress002() = default;

} // namespace Paymorph
