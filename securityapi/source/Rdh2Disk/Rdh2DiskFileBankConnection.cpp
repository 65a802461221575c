/*
 * Holds the out-of-line destructor of the RDH-2 bank access.
 */
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"

namespace SecurityApi {

Rdh2DiskFileBankConnection::~Rdh2DiskFileBankConnection() = default;

} // namespace SecurityApi
