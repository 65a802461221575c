/*
 * Instantiates the SHA-1 hasher template that the header declares extern.
 */
#include "Common/Crypto/Sha1Hasher.h"

namespace SecurityApi {

template class GenericHasher<Sha1HashImpl>;

} // namespace SecurityApi
