/*
 * Fills a document model from the top down: the group header, one payment block, then one
 * transaction per index in that block. Each create or add call yields the element that the setters
 * after it fill. The per-transfer values come from the shared constants and transferTexts, while
 * the header and debtor values are literals of their own.
 */
#pragma once

// The SEPA benchmarks' credit transfer as a model, built from the texts of
// SepaBenchDocument.h as the reader builds it: every text a string of its
// own, every element an object of its own.

#include "SepaBenchDocument.h"
#include "base/PaymorphString.h"
#include "model/CreditTransferDocument.h"

#include <string>

namespace SepaBench {

inline Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>
creditTransferModel(int transactions)
{
    // Called afresh for constant values too: each transfer makes six strings, three of them from
    // constants, so 100000 transfers make 600000 besides the 11 of the header and block. Creating
    // the constant ones once outside the loop would change the load being measured.
    const auto text = [](const std::string& value) {
        return Paymorph::PaymorphString::create(value);
    };
    const auto document = Paymorph::CreditTransferDocument::create();
    const auto header = document->createGroupHeader();
    // The literals from here to the charge bearer repeat those in creditTransfer, so a change
    // there has to be made here as well.
    header->setMessageIdentification(text("BENCH-1"));
    header->setCreationDateTime(text("2024-01-01T10:00:00"));
    header->setNumberOfTransactions(text(std::to_string(transactions)));
    header->createInitiatingParty()->setName(text("Initiator"));
    const auto block = document->addPaymentInformation();
    block->setPaymentInformationIdentification(text("PMT-1"));
    block->createPaymentTypeInformation()->setServiceLevel(text("SEPA"));
    block->setRequestedExecutionDate(text("2024-01-02"));
    block->createDebtor()->setName(text("Debtor"));
    block->createDebtorAccount()->setIBAN(text("DE87200500001234567890"));
    block->createDebtorAgent()->setBIC(text("BANKDEFFXXX"));
    block->setChargeBearer(text("SLEV"));
    for (int i = 0; i < transactions; ++i) {
        const TransferTexts texts = transferTexts(i);
        const auto transfer = block->addTransactionInformation();
        transfer->createPaymentIdentification()->setEndToEndIdentification(text(texts.endToEndId));
        transfer->setInstructedAmount(text(kInstructedAmount));
        transfer->setCreditorAgent(text(kCreditorBic));
        transfer->createCreditor()->setName(text(texts.creditorName));
        transfer->setCreditorAccount(text(kCreditorIban));
        transfer->createRemittanceInformation()->setUnstructured(text(texts.remittance));
    }
    return document;
}

} // namespace SepaBench
