/*
 * Declares the middle level of a credit transfer: the document lists these blocks, and each block
 * lists its transactions. Debtor-side data stands here once for the whole list, while creditor
 * data belongs to the single transaction.
 */
#pragma once

#include "model/CashAccount001.h"
#include "model/CreditTransferTransactionInformation.h"
#include "model/FinancialInstitutionIdentificationSepa003.h"
#include "model/PartyIdentification003.h"
#include "model/PartyIdentification006.h"
#include "model/PaymentTypeInformation003.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// One debtor's transfers: execution date, debtor, account, agent and the
// transactions.
class CreditTransferPaymentInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CreditTransferPaymentInformation> create();
    ~CreditTransferPaymentInformation() override;

private:
    // Private, so outside code obtains instances through create().
    CreditTransferPaymentInformation() noexcept = default;

    // NumberOfTransactions and ControlSum are texts of their own, declared apart from the
    // transaction list. The required children and the list are given error texts that spell out
    // class and getter by hand, so renaming a member means editing its string too.
    PAYMORPH_OPTIONAL_TEXT(PaymentInformationIdentification)
    PAYMORPH_OPTIONAL_TEXT(BatchBooking)
    PAYMORPH_OPTIONAL_TEXT(NumberOfTransactions)
    PAYMORPH_OPTIONAL_TEXT(ControlSum)
    PAYMORPH_OPTIONAL_CHILD(PaymentTypeInformation003, PaymentTypeInformation)
    PAYMORPH_TEXT(RequestedExecutionDate)
    PAYMORPH_CHILD(
        PartyIdentification003, Debtor,
        "Paymorph::CreditTransferPaymentInformation::getDebtor(): Invalid element pointer.")
    PAYMORPH_CHILD(
        CashAccount001, DebtorAccount,
        "Paymorph::CreditTransferPaymentInformation::getDebtorAccount(): Invalid element pointer.")
    PAYMORPH_CHILD(
        FinancialInstitutionIdentificationSepa003, DebtorAgent,
        "Paymorph::CreditTransferPaymentInformation::getDebtorAgent(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification006, UltimateDebtor)
    PAYMORPH_OPTIONAL_TEXT(ChargeBearer)
    PAYMORPH_OBJECT_LIST(
        CreditTransferTransactionInformation, TransactionInformation,
        "Paymorph::CreditTransferPaymentInformation::getTransactionInformation(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
