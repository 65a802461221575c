/*
 * Maps a filter id to a new filter object, and supplies the default begin and end for filters that
 * keep no state.
 */
#include "Common/Crypto/HashFilter.h"

#include "Common/Crypto/EbicsA00xHashFilter.h"

namespace SecurityApi {

HashFilter::~HashFilter() = default;

HeapObjectPtr<HashFilter> HashFilter::create(int32_t filterId)
{
    if (filterId == HashFilterEbicsA00x) {
        return makeHeapObject<EbicsA00xHashFilter>();
    }
    return nullptr;
}

void HashFilter::begin() {}

ByteArray HashFilter::end()
{
    return ByteArray();
}

} // namespace SecurityApi
