/*
 * Holds the out-of-line definition of the connection data's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileBankConnectionData.h"

namespace SecurityApi {

Rdh10DiskFileBankConnectionData::~Rdh10DiskFileBankConnectionData() = default;

} // namespace SecurityApi
