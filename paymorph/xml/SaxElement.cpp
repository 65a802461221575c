/*
 * Holds the current parser event and answers questions about it. set() swaps in the new pointers
 * and invalidates the cached names, so comparisons read the parser's text directly while getName()
 * and getUri() transcode on first use.
 */
#include "xml/SaxElement.h"

namespace Paymorph {

namespace {

// Null counts as empty on both sides, so a null URI equals "".
bool equalsAscii(const XMLCh* text, const char* ascii) noexcept
{
    static const XMLCh kEmpty[] = {0};
    const XMLCh* p = text == nullptr ? kEmpty : text;
    const char* q = ascii == nullptr ? "" : ascii;
    while (*p != 0 && *q != '\0') {
        if (*p != static_cast<unsigned char>(*q)) {
            return false;
        }
        ++p;
        ++q;
    }
    // Equal only when both end together: "Id" against "IdX" stops with the X left over and gives
    // false.
    return *p == 0 && *q == '\0';
}

} // namespace

SaxElement::SaxElement(Transcoder transcoder) : transcoder_(transcoder) {}

void SaxElement::set(const XMLCh* localName, const XMLCh* uri,
                     const xercesc::Attributes* attributes)
{
    localName_ = localName;
    uri_ = uri;
    attributes_ = attributes;
    // The old strings stay in place, so without this reset getName() would return the previous
    // event's name.
    nameValid_ = false;
    uriValid_ = false;
}

bool SaxElement::nameEquals(const char* ascii) const noexcept
{
    return equalsAscii(localName_, ascii);
}

bool SaxElement::uriEquals(const char* ascii) const noexcept
{
    return equalsAscii(uri_, ascii);
}

PaymorphString SaxElement::getName()
{
    if (!nameValid_) {
        name_ = transcoder_(localName_);
        nameValid_ = true;
    }
    return name_;
}

PaymorphString SaxElement::getUri()
{
    if (!uriValid_) {
        uriText_ = transcoder_(uri_);
        uriValid_ = true;
    }
    return uriText_;
}

PaymorphString SaxElement::getAttributeValue(int32_t index)
{
    if (attributes_ == nullptr || index < 0 ||
        static_cast<XMLSize_t>(index) >= attributes_->getLength()) {
        return PaymorphString();
    }
    return transcoder_(attributes_->getValue(attributes_->getQName(static_cast<XMLSize_t>(index))));
}

} // namespace Paymorph
