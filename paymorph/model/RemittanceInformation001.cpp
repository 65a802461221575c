/*
 * Builds the remittance object of a credit transfer; create() is the way in, since the constructor
 * is private.
 */
#include "model/RemittanceInformation001.h"

namespace Paymorph {

PaymorphObjectPtr<RemittanceInformation001> RemittanceInformation001::create()
{
    return PaymorphObjectPtr<RemittanceInformation001>(new RemittanceInformation001());
}

RemittanceInformation001::~RemittanceInformation001() = default;

} // namespace Paymorph
