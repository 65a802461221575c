/*
 * Defines the defaulted destructor of the key information interface out of line.
 */
#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

KeyInfoManager::~KeyInfoManager() = default;

} // namespace SecurityApi
