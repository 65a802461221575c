/*
 * Watches the first elements of an input to learn its root namespace, its leading path and, for a
 * root named conxml, what a container reader finds out. Start and end events go to the base
 * handler first, then to the container reader while there is one. The parse loop asks isDone
 * between steps and stops as soon as it answers true, and resetPreParse has to come before the
 * next input.
 */
#include "xml/XercesPreParseContentHandler.h"

#include "base/BaseException.h"
#include "xml/XmlConversions.h"

namespace Paymorph {

void XercesPreParseContentHandler::startElement(const XMLCh* const uri,
                                                const XMLCh* const localname,
                                                const XMLCh* const qname,
                                                const xercesc::Attributes& attrs)
{
    XercesContentHandler::startElement(uri, localname, qname, attrs);
    if (elementCount_ == 0) {
        rootNamespace_ = toLatin1(uri);
        rootName_ = toLatin1(localname);
        if (rootName_.equals("conxml")) {
            container_ = true;
            containerReader_ = SepaContainerSaxHandler::create();
            rootPath_ = PaymorphString("/");
            rootPath_.append(rootName_);
            containerReader_->setPreParseMode(true);
        }
    }
    ++elementCount_;
    if (container_) {
        // A container the reader refuses is reported as no container.
        try {
            containerReader_->getContentHandler()->startElement(uri, localname, qname, attrs);
        } catch (const BaseException&) {
            dropContainerReader();
        }
    }
    // Two elements a and b of a plain document give the path /a/b, while an accepted container
    // keeps the root alone.
    if (!container_) {
        rootPath_.appendChar('/').append(toLatin1(localname));
    }
}

void XercesPreParseContentHandler::endElement(const XMLCh* const uri, const XMLCh* const localname,
                                              const XMLCh* const qname)
{
    XercesContentHandler::endElement(uri, localname, qname);
    if (container_) {
        try {
            containerReader_->getContentHandler()->endElement(uri, localname, qname);
        } catch (const BaseException&) {
            dropContainerReader();
        }
    }
}

void XercesPreParseContentHandler::resetPreParse()
{
    rootNamespace_.release();
    rootName_.release();
    rootPath_.release();
    elementCount_ = 0;
    container_ = false;
    containerReader_.release();
    reset();
}

bool XercesPreParseContentHandler::isDone() const
{
    // A container is done when its reader clears the continue flag, however many elements that
    // takes.
    if (container_) {
        return !containerReader_ || !containerReader_->getContentHandler()->getContinueFlag();
    }
    // Once the container reader has failed, more elements may have been read
    // already: the first two are all that is wanted.
    return elementCount_ >= 2;
}

int32_t XercesPreParseContentHandler::getContainerType() const
{
    return containerReader_ ? containerReader_->getContainerType() : 9;
}

// Both members change together, since startElement and endElement use the reader whenever
// container_ is true.
void XercesPreParseContentHandler::dropContainerReader() noexcept
{
    container_ = false;
    containerReader_.release();
}

} // namespace Paymorph
