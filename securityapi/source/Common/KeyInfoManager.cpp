/*
 * Keeps the defaulted destructor's definition here, out of the header.
 */
#include "Common/KeyInfoManager.h"

namespace SecurityApi {

KeyInfoManager::~KeyInfoManager() = default;

} // namespace SecurityApi
