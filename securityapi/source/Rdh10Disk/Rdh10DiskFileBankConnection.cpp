/*
 * Holds the out-of-line definition of the bank access's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"

namespace SecurityApi {

Rdh10DiskFileBankConnection::~Rdh10DiskFileBankConnection() = default;

} // namespace SecurityApi
