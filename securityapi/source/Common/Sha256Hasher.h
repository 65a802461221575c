/*
 * Names the SHA-256 hasher; the extern declaration stops includers from implicitly instantiating
 * its template.
 */
#pragma once

#include "Common/GenericHasher.h"
#include "Common/Sha256HashImpl.h"

namespace SecurityApi {

extern template class GenericHasher<Sha256HashImpl>;

class Sha256Hasher final : public GenericHasher<Sha256HashImpl> {};

} // namespace SecurityApi
