/*
 * Defines the defaulted destructor out of line, in one place.
 */
#include "Common/SignatureCountManager.h"

namespace SecurityApi {

SignatureCountManager::~SignatureCountManager() = default;

} // namespace SecurityApi
