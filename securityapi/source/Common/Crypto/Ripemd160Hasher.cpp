/*
 * Holds the single explicit instantiation that the header's extern template relies on.
 */
#include "Common/Crypto/Ripemd160Hasher.h"

namespace SecurityApi {

template class GenericHasher<Ripemd160HashImpl>;

} // namespace SecurityApi
