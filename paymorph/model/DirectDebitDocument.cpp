#include "model/DirectDebitDocument.h"

#include "writer/DocumentWriters.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitDocument> DirectDebitDocument::create()
{
    return PaymorphObjectPtr<DirectDebitDocument>(new DirectDebitDocument());
}

DirectDebitDocument::~DirectDebitDocument() = default;

PaymorphString DirectDebitDocument::toXml() const
{
    return documentToXml(*this);
}

void DirectDebitDocument::writeFile(const PaymorphString& fileName) const
{
    documentToFile(*this, fileName);
}

} // namespace Paymorph
