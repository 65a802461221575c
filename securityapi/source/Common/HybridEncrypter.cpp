/*
 * Checks the requested kind before delegating key creation to makeMessageKey; any kind other than
 * 1 raises ParameterException with message 207.
 */
#include "Common/HybridEncrypter.h"

#include "Common/Messages.h"
#include "Common/ParameterException.h"

namespace SecurityApi {

HybridEncrypter::~HybridEncrypter() = default;

ByteArray HybridEncrypter::generateMessageKey(int32_t kind) {
    if (kind != 1) {
        throw ParameterException(formatMessage(207), __LINE__,
                                 "../securityapi/source/Common/HybridEncrypter");
    }
    return makeMessageKey();
}

} // namespace SecurityApi
