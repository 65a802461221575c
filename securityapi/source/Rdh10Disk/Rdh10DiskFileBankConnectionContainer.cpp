/*
 * Holds the out-of-line definition of the bank access list's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileBankConnectionContainer.h"

namespace SecurityApi {

Rdh10DiskFileBankConnectionContainer::~Rdh10DiskFileBankConnectionContainer() = default;

} // namespace SecurityApi
