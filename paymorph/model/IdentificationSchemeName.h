#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Scheme of an other identification, by code or proprietary name.
class IdentificationSchemeName final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<IdentificationSchemeName> create();
    ~IdentificationSchemeName() override;

private:
    IdentificationSchemeName() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Code)
    PAYMORPH_OPTIONAL_TEXT(Proprietary)
};

} // namespace Paymorph
