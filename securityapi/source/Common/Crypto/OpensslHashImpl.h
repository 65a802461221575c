#pragma once

#include "Common/Crypto/HashWords.h"
#include "Common/Values/ByteArray.h"

#include <cstddef>
#include <cstdint>

namespace SecurityApi {

// What GenericHasher needs of one of OpenSSL's MD4-family digest contexts,
// over the context's init, update and final routines. A hash adds only how
// its chaining value is read:
//   static ByteArray chainingValue(const Context&).
template <class ContextType, int32_t AlgorithmId, uint32_t Length, void (*Init)(ContextType&),
          void (*Update)(ContextType&, const unsigned char*, size_t),
          void (*Final)(ContextType&, unsigned char*)>
class OpensslHashImpl {
public:
    using Context = ContextType;
    static constexpr int32_t Algorithm = AlgorithmId;
    static constexpr uint32_t DigestLength = Length;

    static void init(Context& context) { Init(context); }
    static void update(Context& context, const unsigned char* data, size_t length)
    {
        Update(context, data, length);
    }
    static void final(Context& context, unsigned char* digest) { Final(context, digest); }
    static uint64_t bitCount(const Context& context) { return bitCountOf(context.Nh, context.Nl); }
};

} // namespace SecurityApi
