#pragma once

#include "RdhDisk/RdhDiskFileHeader.h"

namespace SecurityApi {

// The header record of an RDH-10 key file.
class Rdh10DiskFileHeader : public RdhDiskFileHeader {
public:
    Rdh10DiskFileHeader() noexcept;
    ~Rdh10DiskFileHeader() override;
};

} // namespace SecurityApi
