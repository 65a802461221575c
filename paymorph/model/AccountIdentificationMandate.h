#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The former debtor account of an amended mandate.
class AccountIdentificationMandate final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<AccountIdentificationMandate> create();
    ~AccountIdentificationMandate() override;

private:
    AccountIdentificationMandate() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(IBAN)
    PAYMORPH_OPTIONAL_TEXT(Other)
};

} // namespace Paymorph
