#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"

namespace ZsTest {

// Documents with every member of every class set, built in document order:
// one payment block with one transaction, lists of two where the model has
// lists. Each text names its element, so that a reader or writer test can
// tell the members apart ("MsgId", "Ustrd", ...); texts of the same element
// at different places carry the place ("Dbtr/Nm", "UltmtCdtr/Nm").
Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument> fullDirectDebitDocument();
Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument> fullCreditTransferDocument();

} // namespace ZsTest
