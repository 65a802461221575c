/*
 * Gives the abstract verifier its only out-of-line member, the virtual destructor.
 */
#include "Common/Media/SignatureVerifier.h"

namespace SecurityApi {

SignatureVerifier::~SignatureVerifier() = default;

} // namespace SecurityApi
