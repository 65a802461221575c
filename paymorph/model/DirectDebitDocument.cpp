#include "model/DirectDebitDocument.h"

#include "reader/DirectDebitSaxHandler.h"
#include "reader/DocumentParsing.h"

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

} // namespace Paymorph
