#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "xml/SepaVariant.h"

namespace ZsTest {

// Documents that stay within the schema of their variant, as a bank takes
// them: one payment block of two transactions, the first with unstructured,
// the second with structured remittance information, with postal
// addresses, party identifications and (for direct debits) an amended
// mandate. Names hold an umlaut and an ampersand, so that the written text
// goes through transcoding and escaping.
Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>
schemaValidDirectDebitDocument(Paymorph::SepaVariant variant);
Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>
schemaValidCreditTransferDocument(Paymorph::SepaVariant variant);

} // namespace ZsTest
