/*
 * Creates the agent node used for a collection's debtor agent, a type separate from
 * FinancialInstitutionIdentification002 although both declare the same members.
 */
#include "model/FinancialInstitutionIdentificationSepa003.h"

namespace Paymorph {

PaymorphObjectPtr<FinancialInstitutionIdentificationSepa003>
FinancialInstitutionIdentificationSepa003::create()
{
    return PaymorphObjectPtr<FinancialInstitutionIdentificationSepa003>(
        new FinancialInstitutionIdentificationSepa003());
}

FinancialInstitutionIdentificationSepa003::~FinancialInstitutionIdentificationSepa003() = default;

} // namespace Paymorph
