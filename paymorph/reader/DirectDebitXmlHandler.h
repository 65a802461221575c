/*
 * Declares the rules that map direct-debit elements to model objects, together with the cursor
 * they share. The walk calls dispatchElement for an element, and the private methods narrow the id
 * down to one position. Rules common to several messages come from the base classes and the rule
 * templates, whose numeric arguments place them in this message's id range. The public members are
 * working state: a pointer stays on the object last created for its position until the next one
 * replaces it.
 */
#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/AccountIdentificationMandate.h"
#include "model/AmendmentInformationDetails.h"
#include "model/DirectDebitDocument.h"
#include "model/DirectDebitPaymentInformation.h"
#include "model/DirectDebitTransaction.h"
#include "model/DirectDebitTransactionInformation.h"
#include "model/FinancialInstitutionIdentification002.h"
#include "model/MandateRelatedInformation.h"
#include "model/PartyChoice002.h"
#include "model/PartyChoice003.h"
#include "model/PartyIdentification002.h"
#include "model/PartyIdentification005.h"
#include "model/PartyIdentification006.h"
#include "model/PartyIdentification007.h"
#include "model/PartyIdentification008.h"
#include "model/PartyIdentification009.h"
#include "model/PaymentTypeInformation001.h"
#include "model/PostalAddress001.h"
#include "model/PostalAddress002.h"
#include "model/RemittanceInformation002.h"
#include "model/StructuredRemittanceInformation002.h"
#include "reader/AccountRules.h"
#include "reader/AgentRules.h"
#include "reader/MessageRules.h"
#include "reader/PartySubtree.h"
#include "reader/PaymentIdentificationRules.h"
#include "reader/PaymentTypeRules.h"
#include "reader/ReaderGrammars.h"
#include "reader/RemittanceRules.h"
#include "xml/GrammarRow.h"
#include "xml/SaxElement.h"

#include <cstdint>
#include <vector>

namespace Paymorph {

// A forward declaration is enough here because the walk is only passed by reference; the source
// file includes the full definition.
template <class X> class StructuredSaxHandler;

// The element rules of the direct-debit reader and its state: the document
// being built and the current object of every element position that makes
// one. Element ids run from 2 to 493; each position keeps its id in every
// variant, also where its tag differs.
class DirectDebitXmlHandler
    : public MessageRules<DirectDebitDocument>,
      public RemittanceRules<RemittanceInformation002, StructuredRemittanceInformation002,
                             PartyIdentification009, PartyChoice003, 355> {
public:
    using Walk = StructuredSaxHandler<DirectDebitXmlHandler>;

    void dispatchElement(Walk& walk, SaxElement& element);

    // Every grammar table the reader pushes, for checks over all of them.
    static std::vector<ReaderGrammar> grammars();

    PaymorphObjectPtr<DirectDebitPaymentInformation> paymentInformation;
    // The numbers are the ids of the first position and of the last one in its 71 form. Id 70
    // between them, the sequence type, is left to dispatchPaymentInformation.
    PaymentTypeRules<PaymentTypeInformation001, 66, 71> paymentType;
    // The creditor has just a name and an address in this message, ids 76 to 79, so two plain
    // pointers take the place of a party subtree.
    PaymorphObjectPtr<PartyIdentification008> creditor;
    PaymorphObjectPtr<PostalAddress002> creditorAddress;
    AccountRules<80> creditorAccount;
    AgentRules<84> creditorAgent;
    PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002, 89,
                 PartyLayout::Standard>
        ultimateCreditor;
    PaymorphObjectPtr<DirectDebitTransactionInformation> transaction;
    PaymentIdentificationRules<149> paymentIdentification;
    PaymentTypeRules<PaymentTypeInformation001, 153, 158> transactionPaymentType;
    // Created by id 163 and the starting point for the mandate objects below, each made from the
    // one before it.
    PaymorphObjectPtr<DirectDebitTransaction> directDebit;
    PaymorphObjectPtr<MandateRelatedInformation> mandate;
    PaymorphObjectPtr<AmendmentInformationDetails> amendment;
    // This and the next two are siblings, all created from the current amendment.
    PaymorphObjectPtr<PartyIdentification007> originalCreditorScheme;
    PaymorphObjectPtr<AccountIdentificationMandate> originalDebtorAccount;
    PaymorphObjectPtr<FinancialInstitutionIdentification002> originalDebtorAgent;
    // Separate from the payment-level ultimateCreditor, so a transaction's own party does not
    // overwrite that one.
    PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002, 204,
                 PartyLayout::Standard>
        transactionUltimateCreditor;
    AgentRules<252> debtorAgent;
    PartySubtree<PartyIdentification002, PostalAddress002, PartyChoice002, 257,
                 PartyLayout::Standard>
        debtor;
    // The layout without an address takes fewer ids: 308 to 352 is 45 numbers, against 48 for the
    // debtor's 257 to 304.
    PartySubtree<PartyIdentification005, PostalAddress002, PartyChoice002, 308,
                 PartyLayout::WithoutAddress>
        ultimateDebtor;

private:
    // These three return false for an id they do not handle.
    bool dispatchPaymentInformation(Walk& walk, int32_t id);
    bool dispatchTransaction(Walk& walk, int32_t id, SaxElement& element);
    bool dispatchMandate(Walk& walk, int32_t id);
};

} // namespace Paymorph
