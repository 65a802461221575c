/*
 * Constructs the shared key entry with this format's fixed key number, 10.
 */
#include "Rdh10Disk/Rdh10DiskFileKeyEntry.h"

namespace SecurityApi {

Rdh10DiskFileKeyEntry::Rdh10DiskFileKeyEntry() noexcept : RdhDiskFileKeyEntry(kKeyNumber) {}

Rdh10DiskFileKeyEntry::~Rdh10DiskFileKeyEntry() = default;

} // namespace SecurityApi
