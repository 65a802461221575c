#pragma once

#include "base/PaymorphString.h"
#include "writer/XmlWriter.h"

namespace Paymorph {

class CreditTransferDocument;
class DirectDebitDocument;

// The XML declaration, a line feed and the "Document" element of the
// document's variant; a variant the document cannot be written in raises
// Paymorph::ParameterException after "<Document".
void writeDocument(const DirectDebitDocument& document, XmlWriter& writer);
void writeDocument(const CreditTransferDocument& document, XmlWriter& writer);

// The whole document as UTF-8 bytes.
template <class Document> PaymorphString documentToXml(const Document& document)
{
    const PaymorphObjectPtr<XmlWriter> writer = XmlWriter::create();
    writeDocument(document, *writer);
    return writer->getBuffer();
}

// The same bytes into a file, which is replaced only once the whole
// document is written; after any failure it is left as it was.
template <class Document>
void documentToFile(const Document& document, const PaymorphString& fileName)
{
    const PaymorphObjectPtr<XmlWriter> writer = XmlWriter::create();
    writer->openFile(fileName);
    writeDocument(document, *writer);
    writer->flush();
    writer->closeFile();
}

} // namespace Paymorph
