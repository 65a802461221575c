/*
 * Collects the structured remittance as optional children and texts around one list of amounts.
 * The list has no presence flag, so its count, 0 at first, tells whether amounts exist. The
 * members follow document order, and moving one also changes the order in which they are released.
 */
#pragma once

#include "model/CreditorReferenceInformation.h"
#include "model/PartyIdentification009.h"
#include "model/ReferredDocumentAmountChoice.h"
#include "model/ReferredDocumentInformation001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Structured remittance of a direct debit; twin of
// StructuredRemittanceInformation001.
class StructuredRemittanceInformation002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<StructuredRemittanceInformation002> create();
    ~StructuredRemittanceInformation002() override;

private:
    StructuredRemittanceInformation002() noexcept = default;

    // The two parties are of type PartyIdentification009; a member added here usually needs its
    // counterpart in the twin, whose list differs only in that party type.
    PAYMORPH_OPTIONAL_CHILD(ReferredDocumentInformation001, ReferredDocumentInformation)
    PAYMORPH_OPTIONAL_TEXT(ReferredDocumentRelatedDate)
    PAYMORPH_OBJECT_LIST(
        ReferredDocumentAmountChoice, ReferredDocumentAmount,
        "Paymorph::StructuredRemittanceInformation002::getReferredDocumentAmount(int index): Parameter 'index' out of range.")
    PAYMORPH_OPTIONAL_CHILD(CreditorReferenceInformation, CreditorReferenceInformation)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification009, Invoicer)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification009, Invoicee)
    PAYMORPH_OPTIONAL_TEXT(AdditionalRemittanceInformation)
};

} // namespace Paymorph
