/*
 * Holds a free text and a structured child, both optional and each with its own presence flag. It
 * differs from its twin in the class of the structured child.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"
#include "model/StructuredRemittanceInformation002.h"

namespace Paymorph {

// Remittance of a direct-debit transaction; twin of RemittanceInformation001.
class RemittanceInformation002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<RemittanceInformation002> create();
    ~RemittanceInformation002() override;

private:
    RemittanceInformation002() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Unstructured)
    PAYMORPH_OPTIONAL_CHILD(StructuredRemittanceInformation002, Structured)
};

} // namespace Paymorph
