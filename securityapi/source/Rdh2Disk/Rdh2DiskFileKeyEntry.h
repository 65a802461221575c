#pragma once

#include "RdhDisk/RdhDiskFileKeyEntry.h"

namespace SecurityApi {

// A user key entry of an RDH-2 key file (key number 2).
class Rdh2DiskFileKeyEntry : public RdhDiskFileKeyEntry {
public:
    static constexpr uint16_t kKeyNumber = 2;

    Rdh2DiskFileKeyEntry() noexcept;
    ~Rdh2DiskFileKeyEntry() override;
};

} // namespace SecurityApi
