/*
 * Declares a node in which every member uses an optional form, so an amendment can record just the
 * values that changed. Party, account and agent are child objects, while the mandate
 * identification is plain text.
 */
#pragma once

#include "model/AccountIdentificationMandate.h"
#include "model/FinancialInstitutionIdentification002.h"
#include "model/PartyIdentification007.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The mandate's data before an amendment.
class AmendmentInformationDetails final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<AmendmentInformationDetails> create();
    ~AmendmentInformationDetails() override;

private:
    // Private, so outside code obtains instances through create().
    AmendmentInformationDetails() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(OriginalMandateIdentification)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification007, OriginalCreditorSchemeIdentification)
    PAYMORPH_OPTIONAL_CHILD(AccountIdentificationMandate, OriginalDebtorAccount)
    PAYMORPH_OPTIONAL_CHILD(FinancialInstitutionIdentification002, OriginalDebtorAgent)
};

} // namespace Paymorph
