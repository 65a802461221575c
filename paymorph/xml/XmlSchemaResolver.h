#pragma once

#include "base/PaymorphArray.h"
#include "base/PaymorphString.h"
#include "xml/XmlEngine.h"

namespace Paymorph {

// Serves the embedded schema texts to the reader by namespace. The schema
// location a document or an importing schema names is never used to pick
// the text, so nothing is fetched from outside the program.
class XmlSchemaResolver : public XmlSchemaSource {
public:
    XmlSchemaResolver() = default;

    // Replaces both lists; entry i of one belongs to entry i of the other.
    // Lists of unequal length raise ParameterException and leave the
    // resolver empty.
    void setSupportedNamespaces(const PaymorphArray<PaymorphString>& namespaces,
                                const PaymorphArray<PaymorphString>& fileNames);

    // The embedded text bound to the namespace; false when there is none. A
    // namespace beyond ISO-8859-1 raises EncodingException.
    bool findSchema(std::u16string_view nameSpace, std::string_view& text) override;

    const PaymorphArray<PaymorphString>& getNamespaces() const noexcept { return namespaces_; }
    const PaymorphArray<PaymorphString>& getFileNames() const noexcept { return fileNames_; }

private:
    PaymorphArray<PaymorphString> namespaces_;
    PaymorphArray<PaymorphString> fileNames_;
};

} // namespace Paymorph
