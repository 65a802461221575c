/*
 * Holds the out-of-line definition of the date record's virtual destructor.
 */
#include "Rdh10Disk/Rdh10DiskFileDate.h"

namespace SecurityApi {

Rdh10DiskFileDate::~Rdh10DiskFileDate() = default;

} // namespace SecurityApi
