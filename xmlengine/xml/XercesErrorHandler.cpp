/*
 * The exceptions thrown here leave through the reader's parse call and reach guarded in the
 * engine, which turns them into XmlEngineFailure.
 */
#include "xml/XercesErrorHandler.h"

#include <xercesc/sax/SAXParseException.hpp>

namespace Paymorph {

void XercesErrorHandler::warning(const xercesc::SAXParseException&) {}

void XercesErrorHandler::error(const xercesc::SAXParseException& exception)
{
    throw exception;
}

void XercesErrorHandler::fatalError(const xercesc::SAXParseException& exception)
{
    throw exception;
}

void XercesErrorHandler::resetErrors() {}

} // namespace Paymorph
