#pragma once

#include "base/PaymorphString.h"
#include "xml/SepaVariant.h"

#include <cstdint>

namespace Paymorph {

// The outcome of a validating parse: what the input is and the variant
// whose schemas accepted it.
struct SepaParseResult {
    PaymorphString nameSpace;
    PaymorphString rootPath;
    bool container = false;
    SepaVariant variant = VARIANT_UNKNOWN;
    // As in SepaDocumentInfo; 9 when the input is not a container.
    int32_t containerType = 9;
};

} // namespace Paymorph
