/*
 * Groups the direct-debit details of one collection under a single node.
 */
#pragma once

#include "model/MandateRelatedInformation.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The mandate of a collection and the creditor scheme identifier.
class DirectDebitTransaction final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<DirectDebitTransaction> create();
    ~DirectDebitTransaction() override;

private:
    DirectDebitTransaction() noexcept = default;

    // The mandate is not declared optional and supplies the message for its getter's failure,
    // while the creditor scheme identifier is optional text.
    PAYMORPH_CHILD(
        MandateRelatedInformation, MandateRelatedInformation,
        "Paymorph::DirectDebitTransaction::getMandateRelatedInformation(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_TEXT(CreditorSchemeIdentification)
};

} // namespace Paymorph
