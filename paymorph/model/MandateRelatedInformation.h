/*
 * Holds the mandate's identification and signature date, with optional data on amendments.
 */
#pragma once

#include "model/AmendmentInformationDetails.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The mandate a collection is made under.
class MandateRelatedInformation final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<MandateRelatedInformation> create();
    ~MandateRelatedInformation() override;

private:
    MandateRelatedInformation() noexcept = default;

    // Both dates and flags are plain text here. The amendment indicator and the amendment details
    // are separate optional members, so check each by itself.
    PAYMORPH_TEXT(MandateIdentification)
    PAYMORPH_TEXT(DateOfSignature)
    PAYMORPH_OPTIONAL_TEXT(AmendmentIndicator)
    PAYMORPH_OPTIONAL_CHILD(AmendmentInformationDetails, AmendmentInformationDetails)
    PAYMORPH_OPTIONAL_TEXT(ElectronicSignature)
};

} // namespace Paymorph
