#pragma once

#include "RdhDisk/RdhDiskFileDate.h"

namespace SecurityApi {

// The date record of an RDH-2 key file.
class Rdh2DiskFileDate : public RdhDiskFileDate {
public:
    Rdh2DiskFileDate() = default;
    ~Rdh2DiskFileDate() override;
};

} // namespace SecurityApi
