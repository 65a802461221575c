#include "Common/Hasher.h"

namespace SecurityApi {

Hasher::~Hasher() = default;

} // namespace SecurityApi
