/*
 * Declares the lowest level of a credit transfer, listed by its payment block. Payment type,
 * charge bearer and ultimate debtor can be given here as well as on the block, and are optional in
 * both places.
 */
#pragma once

#include "model/PartyIdentification002.h"
#include "model/PartyIdentification006.h"
#include "model/PaymentIdentification.h"
#include "model/PaymentTypeInformation004.h"
#include "model/RemittanceInformation001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// One transfer to one creditor. The creditor's agent and account are held as
// their BIC and IBAN texts, so their getters never fail.
class CreditTransferTransactionInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CreditTransferTransactionInformation> create();
    ~CreditTransferTransactionInformation() override;

private:
    // Private, so outside code obtains instances through create().
    CreditTransferTransactionInformation() noexcept = default;

    // Identification and creditor are required children with their own error texts, whereas the
    // amount is a plain text with no currency member beside it.
    PAYMORPH_CHILD(
        PaymentIdentification, PaymentIdentification,
        "Paymorph::CreditTransferTransactionInformation::getPaymentIdentification(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_CHILD(PaymentTypeInformation004, PaymentTypeInformation)
    PAYMORPH_TEXT(InstructedAmount)
    PAYMORPH_OPTIONAL_TEXT(ChargeBearer)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification006, UltimateDebtor)
    PAYMORPH_OPTIONAL_TEXT(CreditorAgent)
    PAYMORPH_CHILD(
        PartyIdentification002, Creditor,
        "Paymorph::CreditTransferTransactionInformation::getCreditor(): Invalid element pointer.")
    PAYMORPH_TEXT(CreditorAccount)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification006, UltimateCreditor)
    PAYMORPH_OPTIONAL_TEXT(Purpose)
    PAYMORPH_OPTIONAL_CHILD(RemittanceInformation001, RemittanceInformation)
};

} // namespace Paymorph
