#pragma once

#include "base/PaymorphArray.h"
#include "base/PaymorphString.h"
#include "xml/SepaVariant.h"

#include <cstdint>

namespace Paymorph {

// The namespaces and embedded schema file names a variant brings for one
// kind of input, in the order they are bound: for a container the
// container's own pair first, then its messages'.
struct SchemaBindings {
    PaymorphArray<PaymorphString> namespaces;
    PaymorphArray<PaymorphString> fileNames;

    // `documentType` as SepaDocumentInfo::getDocumentType tells it; it plays
    // no part for a container.
    static SchemaBindings of(bool container, int32_t documentType, SepaVariant variant);
};

} // namespace Paymorph
