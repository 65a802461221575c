/*
 * Creates the former debtor agent node; new is called inside the class because the constructor is
 * private to outside callers.
 */
#include "model/FinancialInstitutionIdentification002.h"

namespace Paymorph {

PaymorphObjectPtr<FinancialInstitutionIdentification002>
FinancialInstitutionIdentification002::create()
{
    return PaymorphObjectPtr<FinancialInstitutionIdentification002>(
        new FinancialInstitutionIdentification002());
}

FinancialInstitutionIdentification002::~FinancialInstitutionIdentification002() = default;

} // namespace Paymorph
