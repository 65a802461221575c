/*
 * Pairs an identification text with optional details about its scheme and issuer.
 */
#pragma once

#include "model/IdentificationSchemeName.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// An identification by scheme of its own.
class OtherIdentification final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<OtherIdentification> create();
    ~OtherIdentification() override;

private:
    OtherIdentification() noexcept = default;

    // Identification is the one non-optional member; SchemeName is a child node with its own code
    // or proprietary text.
    PAYMORPH_TEXT(Identification)
    PAYMORPH_OPTIONAL_TEXT(IdentificationType)
    PAYMORPH_OPTIONAL_CHILD(IdentificationSchemeName, SchemeName)
    PAYMORPH_OPTIONAL_TEXT(Issuer)
};

} // namespace Paymorph
