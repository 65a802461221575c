/*
 * Constructs the shared MAC record with a length of 32 bytes.
 */
#include "Rdh10Disk/Rdh10DiskFileMac.h"

namespace SecurityApi {

Rdh10DiskFileMac::Rdh10DiskFileMac() : RdhDiskFileMac(32) {}

Rdh10DiskFileMac::~Rdh10DiskFileMac() = default;

} // namespace SecurityApi
