#pragma once

#include "RdhDisk/RdhDiskFileBankKey.h"

namespace SecurityApi {

// A bank key record of an RDH-2 key file.
class Rdh2DiskFileBankKey : public RdhDiskFileBankKey {
public:
    using RdhDiskFileBankKey::RdhDiskFileBankKey;
    Rdh2DiskFileBankKey() = default;
    Rdh2DiskFileBankKey(const Rdh2DiskFileBankKey&) = default;
    Rdh2DiskFileBankKey& operator=(const Rdh2DiskFileBankKey&) = default;
    ~Rdh2DiskFileBankKey() override;
};

} // namespace SecurityApi
