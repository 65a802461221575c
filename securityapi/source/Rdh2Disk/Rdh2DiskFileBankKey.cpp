/*
 * Holds the out-of-line destructor of the RDH-2 bank key record.
 */
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"

namespace SecurityApi {

Rdh2DiskFileBankKey::~Rdh2DiskFileBankKey() = default;

} // namespace SecurityApi
