/*
 * Holds the out-of-line destructor of the RDH-2 bank-connection data.
 */
#include "Rdh2Disk/Rdh2DiskFileBankConnectionData.h"

namespace SecurityApi {

Rdh2DiskFileBankConnectionData::~Rdh2DiskFileBankConnectionData() = default;

} // namespace SecurityApi
