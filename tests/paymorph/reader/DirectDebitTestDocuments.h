#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/DirectDebitDocument.h"
#include "xml/SepaVariant.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PaymorphTest {

// The text of a direct-debit file of tests/paymorph/data/directdebit.
std::string directDebitFile(const std::string& name);

// `text` with the first occurrence of each `from` replaced by its `to`; a
// `from` that is missing fails the test.
std::string edited(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& replacements);

struct ReadOptions {
    std::optional<Paymorph::SepaVariant> variant; // fixed variant, else the namespace's
    bool validation = false;
};

Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>
readDirectDebit(const std::string& xml, const ReadOptions& options = {});

// The message of the SepaParseException that reading raises, without the
// " - Path: ..." that the parser appends; fails the test when reading
// succeeds.
std::string readError(const std::string& xml, const ReadOptions& options = {});

std::string text(const Paymorph::PaymorphString& s);

// The first transaction of the first payment information block.
Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitTransactionInformation>
firstTransaction(const Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>& document);
// The structured remittance of the first transaction.
Paymorph::PaymorphObjectPtr<Paymorph::StructuredRemittanceInformation002>
firstStructured(const Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>& document);

} // namespace PaymorphTest
