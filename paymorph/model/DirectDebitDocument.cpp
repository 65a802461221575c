#include "model/DirectDebitDocument.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitDocument> DirectDebitDocument::create()
{
    return PaymorphObjectPtr<DirectDebitDocument>(new DirectDebitDocument());
}

DirectDebitDocument::~DirectDebitDocument() = default;

} // namespace Paymorph
