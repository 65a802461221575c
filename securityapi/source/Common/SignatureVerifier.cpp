/*
 * Defines the defaulted destructor out of line, in one place.
 */
#include "Common/SignatureVerifier.h"

namespace SecurityApi {

SignatureVerifier::~SignatureVerifier() = default;

} // namespace SecurityApi
