/*
 * Declares a node pairing the reference text with a child that describes its type; both are
 * optional, so either can be present without the other.
 */
#pragma once

#include "model/CreditorReferenceType001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The creditor's reference of a structured remittance.
class CreditorReferenceInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CreditorReferenceInformation> create();
    ~CreditorReferenceInformation() override;

private:
    CreditorReferenceInformation() noexcept = default;

    PAYMORPH_OPTIONAL_CHILD(CreditorReferenceType001, CreditorReferenceType)
    PAYMORPH_OPTIONAL_TEXT(CreditorReference)
};

} // namespace Paymorph
