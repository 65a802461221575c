#include "CardCommon/CardPublicKeyIdentifier.h"

namespace SecurityApi {

CardPublicKeyIdentifier::CardPublicKeyIdentifier(unsigned char keyNumber,
                                                 unsigned char keyVersion) noexcept
    : keyNumber_(keyNumber), keyVersion_(keyVersion)
{
}

CardPublicKeyIdentifier::~CardPublicKeyIdentifier() = default;

} // namespace SecurityApi
