/*
 * Declares a node made up of optional texts only.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Type of a creditor reference.
class CreditorReferenceType001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CreditorReferenceType001> create();
    ~CreditorReferenceType001() override;

private:
    CreditorReferenceType001() noexcept = default;

    // Code, Proprietary and CodeOrProprietary are separate texts; these declarations do not make
    // one exclude another.
    PAYMORPH_OPTIONAL_TEXT(Code)
    PAYMORPH_OPTIONAL_TEXT(Proprietary)
    PAYMORPH_OPTIONAL_TEXT(CodeOrProprietary)
    PAYMORPH_OPTIONAL_TEXT(Issuer)
};

} // namespace Paymorph
