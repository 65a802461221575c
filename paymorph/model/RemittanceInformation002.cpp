/*
 * Builds the remittance object of a direct debit; create() is the way in, since the constructor is
 * private.
 */
#include "model/RemittanceInformation002.h"

namespace Paymorph {

PaymorphObjectPtr<RemittanceInformation002> RemittanceInformation002::create()
{
    return PaymorphObjectPtr<RemittanceInformation002>(new RemittanceInformation002());
}

RemittanceInformation002::~RemittanceInformation002() = default;

} // namespace Paymorph
