/*
 * Gives the abstract signature counter its only out-of-line member, the virtual destructor.
 */
#include "Common/Media/SignatureCountManager.h"

namespace SecurityApi {

SignatureCountManager::~SignatureCountManager() = default;

} // namespace SecurityApi
