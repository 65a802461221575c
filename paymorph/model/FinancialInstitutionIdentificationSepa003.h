#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// An agent (bank) by BIC or other identifier.
class FinancialInstitutionIdentificationSepa003 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<FinancialInstitutionIdentificationSepa003> create();
    ~FinancialInstitutionIdentificationSepa003() override;

private:
    FinancialInstitutionIdentificationSepa003() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(BIC)
    PAYMORPH_OPTIONAL_TEXT(Other)
};

} // namespace Paymorph
