/*
 * Holds the out-of-line destructor of the RDH-2 bank key list.
 */
#include "Rdh2Disk/Rdh2DiskFileBankKeyContainer.h"

namespace SecurityApi {

Rdh2DiskFileBankKeyContainer::~Rdh2DiskFileBankKeyContainer() = default;

} // namespace SecurityApi
