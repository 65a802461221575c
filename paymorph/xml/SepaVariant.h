#pragma once

#include "base/PaymorphString.h"

#include <cstdint>

namespace Paymorph {

// One generation of the German rules for SEPA files; the enumerator names
// are the texts getVariantName() gives.
enum SepaVariant : int32_t {
    VARIANT_ZKA007 = 0,
    VARIANT_ZKA006 = 1,
    VARIANT_ZKA005 = 2,
    VARIANT_ZKA004 = 3,
    VARIANT_ZKA003 = 4,
    VARIANT_ZKA002 = 5,
    VARIANT_DSGV = 6,
    VARIANT_ZKA = 7,
    VARIANT_UNIFI = 8,
    VARIANT_UNIFI002 = 9,
    VARIANT_UNKNOWN = 10,
};

// "VARIANT_ZKA007" ... "VARIANT_UNKNOWN"; "?" for any other number.
PaymorphString getVariantName(int32_t variant);

} // namespace Paymorph
