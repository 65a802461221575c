/*
 * Holds three optional texts, each with its own presence flag. The class does not check how they
 * combine, so Code and Proprietary may both be set.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Type of a referred document.
class ReferredDocumentType001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<ReferredDocumentType001> create();
    ~ReferredDocumentType001() override;

private:
    ReferredDocumentType001() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Code)
    PAYMORPH_OPTIONAL_TEXT(Proprietary)
    PAYMORPH_OPTIONAL_TEXT(Issuer)
};

} // namespace Paymorph
