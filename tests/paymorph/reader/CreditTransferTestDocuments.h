#pragma once

#include "DirectDebitTestDocuments.h"
#include "base/PaymorphObjectPtr.h"
#include "model/CreditTransferDocument.h"

#include <string>

namespace PaymorphTest {

// The text of a credit-transfer file of tests/paymorph/data/credittransfer.
std::string creditTransferFile(const std::string& name);

Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>
readCreditTransfer(const std::string& xml, const ReadOptions& options = {});

// The message of the SepaParseException that reading a credit transfer
// raises, without the " - Path: ..." that the parser appends; fails the test
// when reading succeeds.
std::string creditTransferError(const std::string& xml, const ReadOptions& options = {});

// The first transaction of the first payment information block.
Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferTransactionInformation>
firstTransfer(const Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>& document);

} // namespace PaymorphTest
