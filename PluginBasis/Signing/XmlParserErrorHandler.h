#pragma once

#include "Common/Objects/HeapObject.h"

#include <xercesc/sax/ErrorHandler.hpp>

namespace ZeroradaRudazazUdozar {

// Ends a parse at the first error the reader reports: errors and fatal
// errors are raised as a copy of the reported exception; warnings are
// ignored.
class XmlParserErrorHandler : public SecurityApi::HeapObject, public xercesc::ErrorHandler {
public:
    XmlParserErrorHandler() = default;
    ~XmlParserErrorHandler() override;

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override;

    bool hasError() const noexcept { return errorReported_; }

private:
    bool errorReported_ = false;
};

} // namespace ZeroradaRudazazUdozar
