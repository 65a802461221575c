/*
 * Identifies a referred document by its type and number.
 */
#pragma once

#include "model/ReferredDocumentType001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The document a structured remittance refers to.
class ReferredDocumentInformation001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<ReferredDocumentInformation001> create();
    ~ReferredDocumentInformation001() override;

private:
    ReferredDocumentInformation001() noexcept = default;

    // Both parts are optional and independent, so a number can be present without a type, and a
    // type without a number.
    PAYMORPH_OPTIONAL_CHILD(ReferredDocumentType001, ReferredDocumentType)
    PAYMORPH_OPTIONAL_TEXT(ReferredDocumentNumber)
};

} // namespace Paymorph
