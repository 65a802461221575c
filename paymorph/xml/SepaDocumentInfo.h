#pragma once

#include "base/PaymorphString.h"
#include "xml/SepaVariants.h"

#include <cstdint>

namespace Paymorph {

// What the pre-parse learnt about an input: the root element's namespace,
// the path of its first two elements (only the root for a container) and,
// for a container, which kind of message it holds.
struct SepaDocumentInfo {
    PaymorphString nameSpace;
    PaymorphString rootPath;
    bool container = false;
    // 0 credit transfers, 1 direct debits, 2 status reports, 9 none known.
    int32_t containerType = 9;

    // 0 credit transfer, 1 direct debit, 2 status report, 3 account report,
    // 4 statement, 5 debit/credit notification, 6 to 8 a container of
    // credit transfers, direct debits or status reports, 9 unknown.
    int32_t getDocumentType() const noexcept;
    // The variants the namespace allows, newest first; VARIANT_UNKNOWN alone
    // for a namespace that none knows.
    SepaVariants getCandidateVariants() const;
};

} // namespace Paymorph
