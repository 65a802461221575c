#include "Common/KeyInfo.h"

namespace SecurityApi {

KeyInfo::~KeyInfo() = default;

} // namespace SecurityApi
