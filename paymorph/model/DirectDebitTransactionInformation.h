/*
 * Ties together what one collection needs: its identification, amount, mandate data, the debtor
 * with agent and account, and optional ultimate parties and remittance. The nested parts are nodes
 * of their own, and the simple values, including the amount, are held as text.
 */
#pragma once

#include "model/DirectDebitTransaction.h"
#include "model/FinancialInstitutionIdentificationSepa003.h"
#include "model/PartyIdentification002.h"
#include "model/PartyIdentification005.h"
#include "model/PartyIdentification006.h"
#include "model/PaymentIdentification.h"
#include "model/PaymentTypeInformation001.h"
#include "model/RemittanceInformation002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// One collection from one debtor. The debtor's account is held as its IBAN
// text, so its getter never fails.
class DirectDebitTransactionInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<DirectDebitTransactionInformation> create();
    ~DirectDebitTransactionInformation() override;

private:
    DirectDebitTransactionInformation() noexcept = default;

    // Child macros take the type first and the member name second, so PartyIdentification006 is
    // the type behind UltimateCreditor. UltimateDebtor uses PartyIdentification005, which has no
    // postal address. The messages spell out class and getter by hand, so a rename has to change
    // them too.
    PAYMORPH_CHILD(
        PaymentIdentification, PaymentIdentification,
        "Paymorph::DirectDebitTransactionInformation::getPaymentIdentification(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_CHILD(PaymentTypeInformation001, PaymentTypeInformation)
    PAYMORPH_TEXT(InstructedAmount)
    PAYMORPH_OPTIONAL_TEXT(ChargeBearer)
    PAYMORPH_CHILD(
        DirectDebitTransaction, DirectDebitTransaction,
        "Paymorph::DirectDebitTransactionInformation::getDirectDebitTransaction(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification006, UltimateCreditor)
    PAYMORPH_CHILD(
        FinancialInstitutionIdentificationSepa003, DebtorAgent,
        "Paymorph::DirectDebitTransactionInformation::getDebtorAgent(): Invalid element pointer.")
    PAYMORPH_CHILD(
        PartyIdentification002, Debtor,
        "Paymorph::DirectDebitTransactionInformation::getDebtor(): Invalid element pointer.")
    PAYMORPH_TEXT(DebtorAccount)
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification005, UltimateDebtor)
    PAYMORPH_OPTIONAL_TEXT(Purpose)
    PAYMORPH_OPTIONAL_CHILD(RemittanceInformation002, RemittanceInformation)
};

} // namespace Paymorph
