#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The former debtor agent of an amended mandate.
class FinancialInstitutionIdentification002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<FinancialInstitutionIdentification002> create();
    ~FinancialInstitutionIdentification002() override;

private:
    FinancialInstitutionIdentification002() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(BIC)
    PAYMORPH_OPTIONAL_TEXT(Other)
};

} // namespace Paymorph
