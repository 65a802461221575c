/*
 * Builds the RDH-2 header by passing false to the shared header.
 */
#include "Rdh2Disk/Rdh2DiskFileHeader.h"

namespace SecurityApi {

Rdh2DiskFileHeader::Rdh2DiskFileHeader() noexcept : RdhDiskFileHeader(false) {}

Rdh2DiskFileHeader::~Rdh2DiskFileHeader() = default;

} // namespace SecurityApi
