/*
 * Holds the out-of-line definition of the bank key record's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"

namespace SecurityApi {

Rdh10DiskFileBankKey::~Rdh10DiskFileBankKey() = default;

} // namespace SecurityApi
