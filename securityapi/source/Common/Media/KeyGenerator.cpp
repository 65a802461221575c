/*
 * Defines the key generator's destructor out of line, with default behaviour.
 */
#include "Common/Media/KeyGenerator.h"

namespace SecurityApi {

KeyGenerator::~KeyGenerator() = default;

} // namespace SecurityApi
