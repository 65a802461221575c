/*
 * Collects the structured remittance as optional children and texts around one list of amounts.
 * The list has no presence flag: a count of 0 means that there are no amounts. The child headers
 * are included, not forward declared, because the generated accessors call each child's create()
 * inside the class.
 */
#pragma once

#include "model/CreditorReferenceInformation.h"
#include "model/PartyIdentification001.h"
#include "model/ReferredDocumentAmountChoice.h"
#include "model/ReferredDocumentInformation001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Structured remittance of a credit transfer; twin of
// StructuredRemittanceInformation002.
class StructuredRemittanceInformation001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<StructuredRemittanceInformation001> create();
    ~StructuredRemittanceInformation001() override;

private:
    StructuredRemittanceInformation001() noexcept = default;

    // The two parties are of type PartyIdentification001; the twin uses PartyIdentification009 and
    // otherwise declares the same members in the same order.
    PAYMORPH_OPTIONAL_CHILD(ReferredDocumentInformation001, ReferredDocumentInformation)
    PAYMORPH_OPTIONAL_TEXT(ReferredDocumentRelatedDate)
    PAYMORPH_OBJECT_LIST(
        ReferredDocumentAmountChoice, ReferredDocumentAmount,
        "Paymorph::StructuredRemittanceInformation001::getReferredDocumentAmount(int index): Parameter 'index' out of range.")
    PAYMORPH_OPTIONAL_CHILD(CreditorReferenceInformation, CreditorReferenceInformation)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification001, Invoicer)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification001, Invoicee)
    PAYMORPH_OPTIONAL_TEXT(AdditionalRemittanceInformation)
};

} // namespace Paymorph
