#pragma once

#include "RdhDisk/RdhDiskFileDate.h"

namespace SecurityApi {

// The date record of an RDH-10 key file.
class Rdh10DiskFileDate : public RdhDiskFileDate {
public:
    Rdh10DiskFileDate() = default;
    ~Rdh10DiskFileDate() override;
};

} // namespace SecurityApi
