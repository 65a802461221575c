/*
 * Names the RIPEMD-160 hasher; the extern declaration stops includers from implicitly
 * instantiating its template.
 */
#pragma once

#include "Common/GenericHasher.h"
#include "Common/Ripemd160HashImpl.h"

namespace SecurityApi {

extern template class GenericHasher<Ripemd160HashImpl>;

class Ripemd160Hasher final : public GenericHasher<Ripemd160HashImpl> {};

} // namespace SecurityApi
