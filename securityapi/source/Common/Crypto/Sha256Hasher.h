/*
 * Names the SHA-256 hasher and keeps including files from instantiating its template.
 */
#pragma once

#include "Common/Crypto/GenericHasher.h"
#include "Common/Crypto/Sha256HashImpl.h"

namespace SecurityApi {

extern template class GenericHasher<Sha256HashImpl>;

class Sha256Hasher final : public GenericHasher<Sha256HashImpl> {};

} // namespace SecurityApi
