#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CreditTransferDocument.h"
#include "model/CreditTransferPaymentInformation.h"
#include "model/CreditTransferTransactionInformation.h"
#include "model/PartyChoice001.h"
#include "model/PartyChoice002.h"
#include "model/PartyIdentification001.h"
#include "model/PartyIdentification002.h"
#include "model/PartyIdentification003.h"
#include "model/PartyIdentification006.h"
#include "model/PaymentTypeInformation003.h"
#include "model/PaymentTypeInformation004.h"
#include "model/PostalAddress001.h"
#include "model/PostalAddress002.h"
#include "model/RemittanceInformation001.h"
#include "model/StructuredRemittanceInformation001.h"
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

template <class X> class StructuredSaxHandler;

// The element rules of the credit-transfer reader and its state: the
// document being built and the current object of every element position that
// makes one. Element ids run from 2 to 486; each position keeps its id in
// every variant, also where its tag differs.
class CreditTransferXmlHandler
    : public MessageRules<CreditTransferDocument>,
      public RemittanceRules<RemittanceInformation001, StructuredRemittanceInformation001,
                             PartyIdentification001, PartyChoice001, 348> {
public:
    using Walk = StructuredSaxHandler<CreditTransferXmlHandler>;

    void dispatchElement(Walk& walk, SaxElement& element);

    // Every grammar table the reader pushes, for checks over all of them.
    static std::vector<ReaderGrammar> grammars();

    PaymorphObjectPtr<CreditTransferPaymentInformation> paymentInformation;
    PaymentTypeRules<PaymentTypeInformation003, 67, 71> paymentType;
    PartySubtree<PartyIdentification003, PostalAddress002, PartyChoice002, 75,
                 PartyLayout::Standard>
        debtor;
    AccountRules<123> debtorAccount;
    AgentRules<127> debtorAgent;
    PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002, 132,
                 PartyLayout::Standard>
        ultimateDebtor;
    PaymorphObjectPtr<CreditTransferTransactionInformation> transaction;
    PaymentIdentificationRules<182> paymentIdentification;
    PaymentTypeRules<PaymentTypeInformation004, 186, 190> transactionPaymentType;
    PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002, 196,
                 PartyLayout::Standard>
        transactionUltimateDebtor;
    PartySubtree<PartyIdentification002, PostalAddress002, PartyChoice002, 247,
                 PartyLayout::Standard>
        creditor;
    PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002, 298,
                 PartyLayout::Standard>
        ultimateCreditor;

private:
    bool dispatchPaymentInformation(Walk& walk, int32_t id);
    bool dispatchTransaction(Walk& walk, int32_t id, SaxElement& element);
};

} // namespace Paymorph
