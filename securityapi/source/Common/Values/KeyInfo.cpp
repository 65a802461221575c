/*
 * Gives KeyInfo's virtual destructor its one out-of-line definition.
 */
#include "Common/Values/KeyInfo.h"

namespace SecurityApi {

KeyInfo::~KeyInfo() = default;

} // namespace SecurityApi
