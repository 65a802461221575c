#pragma once

#include "base/ParameterException.h"
#include "base/PaymorphArray.h"
#include "base/PaymorphObjectPtr.h"
#include "base/SepaParseException.h"
#include "xml/XmlParser.h"
#include "xml/XmlParserImpl.h"

namespace Paymorph {

// Reads the parser's input with a fresh `Reader` per candidate variant until
// one succeeds and returns its document. Only a SepaParseException moves on
// to the next candidate; when all fail, the one error is raised unchanged, or
// the combined error of every candidate in trial order.
template <class Reader, class Document>
PaymorphObjectPtr<Document> parseDocumentWith(const PaymorphObjectPtr<XmlParser>& parser)
{
    auto* impl = dynamic_cast<XmlParserImpl*>(parser.get());
    if (impl == nullptr) {
        throw ParameterException("Invalid XmlParser instance");
    }
    const SepaVariants candidates =
        impl->hasVariants() ? impl->getVariants() : impl->getDocumentInfo().getCandidateVariants();
    PaymorphArray<SepaParseException> errors;
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        const SepaVariant variant = candidates.get(i);
        try {
            const PaymorphObjectPtr<Reader> reader = Reader::create();
            impl->parseWithHandler(*reader->getContentHandler(), variant);
            return reader->takeDocument();
        } catch (const SepaParseException& e) {
            errors.add(e);
        }
    }
    if (errors.getCount() == 1) {
        throw SepaParseException(errors[0]);
    }
    throw SepaParseException(errors);
}

} // namespace Paymorph
