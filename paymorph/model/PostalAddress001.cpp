/*
 * Creates full address nodes for the invoicer and invoicee types.
 */
#include "model/PostalAddress001.h"

namespace Paymorph {

PaymorphObjectPtr<PostalAddress001> PostalAddress001::create()
{
    return PaymorphObjectPtr<PostalAddress001>(new PostalAddress001());
}

PostalAddress001::~PostalAddress001() = default;

} // namespace Paymorph
