/*
 * Gives the abstract logger its only out-of-line member, the virtual destructor.
 */
#include "Common/Media/Logger.h"

namespace SecurityApi {

Logger::~Logger() = default;

} // namespace SecurityApi
