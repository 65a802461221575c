#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/SepaDocumentInfo.h"
#include "xml/SepaParseResult.h"
#include "xml/SepaVariant.h"
#include "xml/SepaVariants.h"

namespace Paymorph {

// The library's entry to XML input: one reader over bytes in memory or a
// file, a cheap pre-parse that tells what the input is, and a validating
// parse under the candidate variants. Every failure while the reader runs
// leaves as SepaParseException (or OutOfMemoryException, or an unchanged
// library exception such as FileAccessException).
class XmlParser : public HeapObject {
public:
    static PaymorphObjectPtr<XmlParser> create();

    virtual void setValidation(bool on) = 0;
    virtual bool getValidation() const = 0;
    // Pre-parses the input once and then returns copies of what it learnt,
    // until the input changes.
    virtual SepaDocumentInfo getDocumentInfo() = 0;
    // Validates the whole input under each candidate variant in turn and
    // returns the first that accepts it; when none does, raises the one
    // error or the combined errors of all candidates.
    virtual SepaParseResult parseDocument() = 0;
    virtual void setInputData(const PaymorphString& data) = 0;
    virtual void setInputFile(const PaymorphString& fileName) = 0;
    virtual void setVariant(SepaVariant variant) = 0;
    virtual void setVariants(const SepaVariants& variants) = 0;
    virtual bool hasVariants() const = 0;
    virtual void clearVariants() = 0;
    // Schemas preloaded before every validating parse, in order.
    virtual void addSchemaText(const PaymorphString& schemaText) = 0;
    virtual void addSchemaFile(const PaymorphString& fileName) = 0;

protected:
    XmlParser() = default;
};

} // namespace Paymorph
