/*
 * Connects the direct-debit document to the shared parsing and writing helpers. parse() differs
 * from other uses of the helper in its handler and document types, and both output methods pass
 * this object on as const.
 */
#include "model/DirectDebitDocument.h"

#include "reader/DirectDebitSaxHandler.h"
#include "reader/DocumentParsing.h"
#include "writer/DocumentWriters.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitDocument> DirectDebitDocument::create()
{
    return PaymorphObjectPtr<DirectDebitDocument>(new DirectDebitDocument());
}

DirectDebitDocument::~DirectDebitDocument() = default;

PaymorphObjectPtr<DirectDebitDocument>
DirectDebitDocument::parse(PaymorphObjectPtr<XmlParser> parser)
{
    return parseDocumentWith<DirectDebitSaxHandler, DirectDebitDocument>(parser);
}

PaymorphString DirectDebitDocument::toXml() const
{
    return documentToXml(*this);
}

void DirectDebitDocument::writeFile(const PaymorphString& fileName) const
{
    documentToFile(*this, fileName);
}

} // namespace Paymorph
