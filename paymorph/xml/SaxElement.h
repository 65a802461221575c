#pragma once

#include "base/PaymorphString.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

namespace Paymorph {

// One start or end event as the structured handler and the element rules
// see it. The parser's texts are referenced, not copied, and are valid only
// during the event; names are transcoded only when a rule or a message asks,
// then once per event.
class SaxElement {
public:
    // Turns the parser's 16-bit text into the bytes the reader keeps. The
    // library's readers use ISO-8859-1 (toLatin1); another reader may
    // choose UTF-8.
    using Transcoder = PaymorphString (*)(const XMLCh*);

    explicit SaxElement(Transcoder transcoder);

    // Fills the record for a new event; `attributes` is null for an end.
    void set(const XMLCh* localName, const XMLCh* uri, const xercesc::Attributes* attributes);

    // Case-sensitive comparison of the local name (or namespace URI) with
    // an ASCII text, code unit by code unit.
    bool nameEquals(const char* ascii) const noexcept;
    bool uriEquals(const char* ascii) const noexcept;

    PaymorphString getName();
    PaymorphString getUri();
    // The transcoded value of the attribute at the index (found by its
    // qualified name); empty when the index is out of range.
    PaymorphString getAttributeValue(int32_t index);

    const XMLCh* getLocalNameText() const noexcept { return localName_; }
    const XMLCh* getUriText() const noexcept { return uri_; }
    const xercesc::Attributes* getAttributes() const noexcept { return attributes_; }

private:
    Transcoder transcoder_;
    const XMLCh* localName_ = nullptr;
    const XMLCh* uri_ = nullptr;
    const xercesc::Attributes* attributes_ = nullptr;
    PaymorphString name_;
    bool nameValid_ = false;
    PaymorphString uriText_;
    bool uriValid_ = false;
};

} // namespace Paymorph
