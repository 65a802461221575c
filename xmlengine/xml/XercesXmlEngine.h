#pragma once

#include "xml/XmlEngine.h"

namespace Paymorph {

// The engine over Xerces-C: one SAX2 reader per XmlReader.
class XercesXmlEngine : public XmlEngine {
public:
    static XercesXmlEngine& instance();

    std::unique_ptr<XmlReader> createReader(const XmlReaderOptions& options) override;

private:
    XercesXmlEngine() = default;
};

} // namespace Paymorph
