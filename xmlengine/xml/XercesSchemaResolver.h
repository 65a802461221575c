#pragma once

#include "xml/XmlEngine.h"

#include <xercesc/util/XMLEntityResolver.hpp>

namespace Paymorph {

// Hands the reader the schema texts of a schema source by namespace. The
// schema location a document or an importing schema names is never used to
// pick the text, so nothing is fetched from outside the program.
class XercesSchemaResolver : public xercesc::XMLEntityResolver {
public:
    explicit XercesSchemaResolver(XmlSchemaSource* source = nullptr) : source_(source) {}

    void setSource(XmlSchemaSource* source) noexcept { source_ = source; }

    // An input source over the text bound to the identifier's namespace,
    // read as ISO-8859-1; null when there is none.
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* identifier) override;

private:
    XmlSchemaSource* source_;
};

} // namespace Paymorph
