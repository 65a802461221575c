#include "model/CreditTransferDocument.h"

namespace Paymorph {

PaymorphObjectPtr<CreditTransferDocument> CreditTransferDocument::create()
{
    return PaymorphObjectPtr<CreditTransferDocument>(new CreditTransferDocument());
}

CreditTransferDocument::~CreditTransferDocument() = default;

} // namespace Paymorph
