/*
 * Anchors the public key identifier's virtual destructor in one translation unit.
 */
#include "CardCommon/CardPublicKeyIdentifier.h"

namespace SecurityApi {

CardPublicKeyIdentifier::~CardPublicKeyIdentifier() = default;

} // namespace SecurityApi
