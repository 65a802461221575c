#include "model/CreditTransferDocument.h"

#include "writer/DocumentWriters.h"

namespace Paymorph {

PaymorphObjectPtr<CreditTransferDocument> CreditTransferDocument::create()
{
    return PaymorphObjectPtr<CreditTransferDocument>(new CreditTransferDocument());
}

CreditTransferDocument::~CreditTransferDocument() = default;

PaymorphString CreditTransferDocument::toXml() const
{
    return documentToXml(*this);
}

void CreditTransferDocument::writeFile(const PaymorphString& fileName) const
{
    documentToFile(*this, fileName);
}

} // namespace Paymorph
