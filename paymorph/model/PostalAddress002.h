/*
 * Reduces an address to an optional country and a list of lines.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The short address: country and address lines.
class PostalAddress002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PostalAddress002> create();
    ~PostalAddress002() override;

private:
    PostalAddress002() noexcept = default;

    // Street, post code and town have no fields here, so such details can only go into address
    // lines.
    PAYMORPH_OPTIONAL_TEXT(Country)
    PAYMORPH_TEXT_LIST(
        AddressLine,
        "Paymorph::PostalAddress002::getAddressLine(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
