/*
 * Builds user key entries that carry the fixed RDH-2 key number.
 */
#include "Rdh2Disk/Rdh2DiskFileKeyEntry.h"

namespace SecurityApi {

Rdh2DiskFileKeyEntry::Rdh2DiskFileKeyEntry() noexcept : RdhDiskFileKeyEntry(kKeyNumber) {}

Rdh2DiskFileKeyEntry::~Rdh2DiskFileKeyEntry() = default;

} // namespace SecurityApi
