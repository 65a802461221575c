/*
 * Defines the private key identifier's destructor, which has no work of its own.
 */
#include "CardCommon/CardPrivateKeyIdentifier.h"

namespace SecurityApi {

CardPrivateKeyIdentifier::~CardPrivateKeyIdentifier() = default;

} // namespace SecurityApi
