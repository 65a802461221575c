/*
 * Constructs the shared header record with its flag set to true.
 */
#include "Rdh10Disk/Rdh10DiskFileHeader.h"

namespace SecurityApi {

Rdh10DiskFileHeader::Rdh10DiskFileHeader() noexcept : RdhDiskFileHeader(true) {}

Rdh10DiskFileHeader::~Rdh10DiskFileHeader() = default;

} // namespace SecurityApi
