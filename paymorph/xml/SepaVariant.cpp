/*
 * Turns a variant number into its name through a table indexed by enumerator value, so the names
 * must keep the order of SepaVariant.
 */
#include "xml/SepaVariant.h"

namespace Paymorph {

PaymorphString getVariantName(int32_t variant)
{
    static const char* const kNames[] = {
        "VARIANT_ZKA007", "VARIANT_ZKA006",   "VARIANT_ZKA005",  "VARIANT_ZKA004",
        "VARIANT_ZKA003", "VARIANT_ZKA002",   "VARIANT_DSGV",    "VARIANT_ZKA",
        "VARIANT_UNIFI",  "VARIANT_UNIFI002", "VARIANT_UNKNOWN",
    };
    if (variant < 0 || variant > VARIANT_UNKNOWN) {
        return PaymorphString("?");
    }
    return PaymorphString(kNames[variant]);
}

} // namespace Paymorph
