#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// Hash filter ids; every id not listed means "no filter".
enum HashFilterId : int32_t {
    HashFilterEbicsA00x = 1,
};

// A counted filter between the data and a Hasher. A filtered hash runs:
// Hasher::reset, begin, Hasher::update(filter(chunk)) for every chunk,
// Hasher::update(end), Hasher::finish.
class HashFilter : public HeapObject {
public:
    ~HashFilter() override;

    // The filter of a filter id; null for an id that names no filter, in
    // which case the caller hashes the data unchanged.
    static HeapObjectPtr<HashFilter> create(int32_t filterId);

    virtual void begin();
    virtual ByteArray filter(const ByteArray& chunk) = 0;
    virtual ByteArray end();
};

} // namespace SecurityApi
