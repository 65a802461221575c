/*
 * Defines the defaulted destructor of the key naming interface out of line.
 */
#include "Common/Media/KeyManager.h"

namespace SecurityApi {

KeyManager::~KeyManager() = default;

} // namespace SecurityApi
