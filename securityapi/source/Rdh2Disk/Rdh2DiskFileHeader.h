#pragma once

#include "RdhDisk/RdhDiskFileHeader.h"

namespace SecurityApi {

// The header record of an RDH-2 key file.
class Rdh2DiskFileHeader : public RdhDiskFileHeader {
public:
    Rdh2DiskFileHeader() noexcept;
    ~Rdh2DiskFileHeader() override;
};

} // namespace SecurityApi
