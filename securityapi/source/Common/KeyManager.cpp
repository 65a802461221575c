/*
 * Defines the key manager's destructor out of line, with default behaviour.
 */
#include "Common/KeyManager.h"

namespace SecurityApi {

KeyManager::~KeyManager() = default;

} // namespace SecurityApi
