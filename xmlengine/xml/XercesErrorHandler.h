#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

namespace Paymorph {

// Ends the parse at the first error: errors and fatal errors are raised as
// copies of the reader's SAX parse exception; warnings are ignored.
class XercesErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void resetErrors() override;
};

} // namespace Paymorph
