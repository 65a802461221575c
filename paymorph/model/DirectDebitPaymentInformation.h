/*
 * Declares the middle level of a direct debit, between the document and its transactions. It
 * mirrors the credit-transfer block with the sides exchanged: creditor, account and agent stand
 * here once for the whole list.
 */
#pragma once

#include "model/CashAccount001.h"
#include "model/DirectDebitTransactionInformation.h"
#include "model/FinancialInstitutionIdentificationSepa003.h"
#include "model/PartyIdentification006.h"
#include "model/PartyIdentification008.h"
#include "model/PaymentTypeInformation001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// One creditor's collection: its dates, creditor, account, agent and the
// transactions.
class DirectDebitPaymentInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<DirectDebitPaymentInformation> create();
    ~DirectDebitPaymentInformation() override;

private:
    // Private, so outside code obtains instances through create().
    DirectDebitPaymentInformation() noexcept = default;

    // NumberOfTransactions and ControlSum are texts declared apart from the transaction list.
    // CreditorSchemeIdentification is a text here, whereas the original one in
    // AmendmentInformationDetails is a party object. The error texts name class and getter
    // literally, so they must be edited along with any rename.
    PAYMORPH_OPTIONAL_TEXT(PaymentInformationIdentification)
    PAYMORPH_OPTIONAL_TEXT(BatchBooking)
    PAYMORPH_OPTIONAL_TEXT(NumberOfTransactions)
    PAYMORPH_OPTIONAL_TEXT(ControlSum)
    PAYMORPH_OPTIONAL_CHILD(PaymentTypeInformation001, PaymentTypeInformation)
    PAYMORPH_TEXT(RequestedCollectionDate)
    PAYMORPH_CHILD(
        PartyIdentification008, Creditor,
        "Paymorph::DirectDebitPaymentInformation::getCreditor(): Invalid element pointer.")
    PAYMORPH_CHILD(
        CashAccount001, CreditorAccount,
        "Paymorph::DirectDebitPaymentInformation::getCreditorAccount(): Invalid element pointer.")
    PAYMORPH_CHILD(
        FinancialInstitutionIdentificationSepa003, CreditorAgent,
        "Paymorph::DirectDebitPaymentInformation::getCreditorAgent(): Invalid element pointer.")
    PAYMORPH_OPTIONAL_CHILD(PartyIdentification006, UltimateCreditor)
    PAYMORPH_OPTIONAL_TEXT(ChargeBearer)
    PAYMORPH_OPTIONAL_TEXT(CreditorSchemeIdentification)
    PAYMORPH_OBJECT_LIST(
        DirectDebitTransactionInformation, TransactionInformation,
        "Paymorph::DirectDebitPaymentInformation::getTransactionInformation(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
