/*
 * Holds a free text and a structured child, both optional and each with its own presence flag.
 * Setting one does not clear the other, so callers should test both flags.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"
#include "model/StructuredRemittanceInformation001.h"

namespace Paymorph {

// Remittance of a credit-transfer transaction; twin of
// RemittanceInformation002.
class RemittanceInformation001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<RemittanceInformation001> create();
    ~RemittanceInformation001() override;

private:
    RemittanceInformation001() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Unstructured)
    PAYMORPH_OPTIONAL_CHILD(StructuredRemittanceInformation001, Structured)
};

} // namespace Paymorph
