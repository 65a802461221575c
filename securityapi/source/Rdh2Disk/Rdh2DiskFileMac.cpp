/*
 * Sizes the MAC record to the 20-byte output of HMAC-SHA-1.
 */
#include "Rdh2Disk/Rdh2DiskFileMac.h"

namespace SecurityApi {

Rdh2DiskFileMac::Rdh2DiskFileMac() : RdhDiskFileMac(20) {}

Rdh2DiskFileMac::~Rdh2DiskFileMac() = default;

} // namespace SecurityApi
