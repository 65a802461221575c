/*
 * Holds the out-of-line definition of the bank key list's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileBankKeyContainer.h"

namespace SecurityApi {

Rdh10DiskFileBankKeyContainer::~Rdh10DiskFileBankKeyContainer() = default;

} // namespace SecurityApi
