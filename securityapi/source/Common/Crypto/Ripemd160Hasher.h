/*
 * Names the RIPEMD-160 hasher; extern template keeps including files from instantiating it again.
 */
#pragma once

#include "Common/Crypto/GenericHasher.h"
#include "Common/Crypto/Ripemd160HashImpl.h"

namespace SecurityApi {

extern template class GenericHasher<Ripemd160HashImpl>;

class Ripemd160Hasher final : public GenericHasher<Ripemd160HashImpl> {};

} // namespace SecurityApi
