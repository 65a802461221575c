#pragma once

#include "base/PaymorphString.h"
#include "xml/SepaVariant.h"

#include <xercesc/sax2/ContentHandler.hpp>

#include <cstdint>

namespace Paymorph {

// The library's content handlers: a Xerces SAX2 content handler with the
// flag a progressive parse stops on and the path that error messages name.
class XercesContentHandlerBase : public xercesc::ContentHandler {
public:
    XercesContentHandlerBase() = default;
    ~XercesContentHandlerBase() override;

    virtual void setVariant(SepaVariant variant) = 0;
    // The path of the open elements from the given depth on.
    virtual PaymorphString getElementPath(int32_t fromDepth) = 0;

    // The path error messages name: getElementPath(0) when the prefix is
    // empty or "/", otherwise the prefix followed by getElementPath(1).
    PaymorphString getFullPath();

    bool getContinueFlag() const noexcept { return continueFlag_; }
    void setContinueFlag(bool value) noexcept { continueFlag_ = value; }
    const PaymorphString& getPathPrefix() const noexcept { return pathPrefix_; }
    void setPathPrefix(const PaymorphString& prefix) { pathPrefix_ = prefix; }

private:
    bool continueFlag_ = true;
    PaymorphString pathPrefix_;
};

} // namespace Paymorph
