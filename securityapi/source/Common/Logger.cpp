#include "Common/Logger.h"

namespace SecurityApi {

Logger::~Logger() = default;

} // namespace SecurityApi
