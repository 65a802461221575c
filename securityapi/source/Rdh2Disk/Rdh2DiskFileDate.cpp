/*
 * Holds the out-of-line destructor of the RDH-2 date record.
 */
#include "Rdh2Disk/Rdh2DiskFileDate.h"

namespace SecurityApi {

Rdh2DiskFileDate::~Rdh2DiskFileDate() = default;

} // namespace SecurityApi
