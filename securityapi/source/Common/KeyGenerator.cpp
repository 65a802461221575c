/*
 * Defines the defaulted destructor out of line, in this one source file.
 */
#include "Common/KeyGenerator.h"

namespace SecurityApi {

KeyGenerator::~KeyGenerator() = default;

} // namespace SecurityApi
