#pragma once

#include "RdhDisk/RdhDiskFileKeyEntry.h"

namespace SecurityApi {

// A user key entry of an RDH-10 key file (key number 10).
class Rdh10DiskFileKeyEntry : public RdhDiskFileKeyEntry {
public:
    static constexpr uint16_t kKeyNumber = 10;

    Rdh10DiskFileKeyEntry() noexcept;
    ~Rdh10DiskFileKeyEntry() override;
};

} // namespace SecurityApi
