/*
 * Pairs a proprietary identification text with its optional issuer.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Proprietary identification of an organisation.
class ProprietaryIdentification final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<ProprietaryIdentification> create();
    ~ProprietaryIdentification() override;

private:
    ProprietaryIdentification() noexcept = default;

    // Identification is not optional, so a node without it is incomplete; Issuer may be absent.
    PAYMORPH_TEXT(Identification)
    PAYMORPH_OPTIONAL_TEXT(Issuer)
};

} // namespace Paymorph
