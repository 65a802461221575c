#pragma once

#include "xml/SepaVariant.h"

namespace Paymorph {

// The variants whose direct-debit message root is CstmrDrctDbtInitn.
constexpr bool isNewFormatDirectDebit(SepaVariant variant) noexcept
{
    return variant == VARIANT_ZKA006 || variant == VARIANT_ZKA005 || variant == VARIANT_ZKA004 ||
           variant == VARIANT_ZKA003 || variant == VARIANT_UNKNOWN;
}

// The variants with the older message roots pain.008.001.01 and
// pain.001.001.02.
constexpr bool isOldFormat(SepaVariant variant) noexcept
{
    return variant == VARIANT_ZKA002 || variant == VARIANT_DSGV || variant == VARIANT_ZKA ||
           variant == VARIANT_UNIFI;
}

// The new-format family of both readers: the credit-transfer reader also
// reads ZKA007, which the direct-debit reader refuses at its root before any
// shared rule runs.
constexpr bool isNewFormat(SepaVariant variant) noexcept
{
    return variant == VARIANT_ZKA007 || isNewFormatDirectDebit(variant);
}

} // namespace Paymorph
