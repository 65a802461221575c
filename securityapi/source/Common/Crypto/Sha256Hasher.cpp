/*
 * Instantiates the SHA-256 hasher template that the header declares extern.
 */
#include "Common/Crypto/Sha256Hasher.h"

namespace SecurityApi {

template class GenericHasher<Sha256HashImpl>;

} // namespace SecurityApi
