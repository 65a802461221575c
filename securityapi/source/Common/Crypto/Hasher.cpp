/*
 * Gives the abstract hasher base its destructor, defined once out of line.
 */
#include "Common/Crypto/Hasher.h"

namespace SecurityApi {

Hasher::~Hasher() = default;

} // namespace SecurityApi
