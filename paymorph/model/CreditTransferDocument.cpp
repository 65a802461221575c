/*
 * Connects the credit-transfer document to the shared reading and writing templates or functions.
 * parse() selects the SAX handler and result type, while toXml() and writeFile() pass the same
 * object to the string and file writers without changing it.
 */
#include "model/CreditTransferDocument.h"

#include "reader/CreditTransferSaxHandler.h"
#include "reader/DocumentParsing.h"
#include "writer/DocumentWriters.h"

namespace Paymorph {

PaymorphObjectPtr<CreditTransferDocument> CreditTransferDocument::create()
{
    return PaymorphObjectPtr<CreditTransferDocument>(new CreditTransferDocument());
}

CreditTransferDocument::~CreditTransferDocument() = default;

PaymorphObjectPtr<CreditTransferDocument>
CreditTransferDocument::parse(PaymorphObjectPtr<XmlParser> parser)
{
    return parseDocumentWith<CreditTransferSaxHandler, CreditTransferDocument>(parser);
}

PaymorphString CreditTransferDocument::toXml() const
{
    return documentToXml(*this);
}

void CreditTransferDocument::writeFile(const PaymorphString& fileName) const
{
    documentToFile(*this, fileName);
}

} // namespace Paymorph
