/*
 * Names the SHA-1 hasher and keeps including files from instantiating its template.
 */
#pragma once

#include "Common/Crypto/GenericHasher.h"
#include "Common/Crypto/Sha1HashImpl.h"

namespace SecurityApi {

extern template class GenericHasher<Sha1HashImpl>;

class Sha1Hasher final : public GenericHasher<Sha1HashImpl> {};

} // namespace SecurityApi
