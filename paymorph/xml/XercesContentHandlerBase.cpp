/*
 * Joins the path of the open elements to an optional prefix, which then stands in for the root
 * element.
 */
#include "xml/XercesContentHandlerBase.h"

namespace Paymorph {

XercesContentHandlerBase::~XercesContentHandlerBase() = default;

PaymorphString XercesContentHandlerBase::getFullPath()
{
    if (pathPrefix_.isEmpty() || pathPrefix_.equals("/")) {
        return getElementPath(0);
    }
    PaymorphString path(pathPrefix_);
    path.append(getElementPath(1));
    return path;
}

} // namespace Paymorph
