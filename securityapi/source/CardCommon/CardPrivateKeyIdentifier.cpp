#include "CardCommon/CardPrivateKeyIdentifier.h"

namespace SecurityApi {

CardPrivateKeyIdentifier::CardPrivateKeyIdentifier(unsigned char keyNumber,
                                                   unsigned char keyVersion) noexcept
    : keyNumber_(keyNumber), keyVersion_(keyVersion)
{
}

CardPrivateKeyIdentifier::~CardPrivateKeyIdentifier() = default;

} // namespace SecurityApi
