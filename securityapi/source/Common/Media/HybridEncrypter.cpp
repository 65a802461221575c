/*
 * Makes a message key on request by checking the kind and leaving the generation to the medium's
 * makeMessageKey.
 */
#include "Common/Media/HybridEncrypter.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/HybridEncrypter"};
} // namespace

HybridEncrypter::~HybridEncrypter() = default;

ByteArray HybridEncrypter::generateMessageKey(int32_t kind)
{
    // Checked before any key is made; a medium with further kinds has to override this method.
    if (kind != 1) {
        raise<ParameterException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    return makeMessageKey();
}

} // namespace SecurityApi
