/*
 * Stops a parse at the first error or fatal error by throwing a copy of the exception, after
 * setting a flag that outlasts the throw until resetErrors clears it; warnings leave no trace.
 */
#include "Signing/XmlParserErrorHandler.h"

#include <xercesc/sax/SAXParseException.hpp>

namespace ZeroradaRudazazUdozar {

XmlParserErrorHandler::~XmlParserErrorHandler() = default;

void XmlParserErrorHandler::warning(const xercesc::SAXParseException&) {}

void XmlParserErrorHandler::error(const xercesc::SAXParseException& exc)
{
    errorReported_ = true;
    throw xercesc::SAXParseException(exc);
}

void XmlParserErrorHandler::fatalError(const xercesc::SAXParseException& exc)
{
    errorReported_ = true;
    throw xercesc::SAXParseException(exc);
}

void XmlParserErrorHandler::resetErrors()
{
    errorReported_ = false;
}

} // namespace ZeroradaRudazazUdozar
