/*
 * Holds the out-of-line destructor of the RDH-2 bank access list.
 */
#include "Rdh2Disk/Rdh2DiskFileBankConnectionContainer.h"

namespace SecurityApi {

Rdh2DiskFileBankConnectionContainer::~Rdh2DiskFileBankConnectionContainer() = default;

} // namespace SecurityApi
