#pragma once

#include "RdhDisk/RdhDiskFileBankKey.h"

namespace SecurityApi {

// A bank key record of an RDH-10 key file.
class Rdh10DiskFileBankKey : public RdhDiskFileBankKey {
public:
    using RdhDiskFileBankKey::RdhDiskFileBankKey;
    Rdh10DiskFileBankKey() = default;
    Rdh10DiskFileBankKey(const Rdh10DiskFileBankKey&) = default;
    Rdh10DiskFileBankKey& operator=(const Rdh10DiskFileBankKey&) = default;
    ~Rdh10DiskFileBankKey() override;
};

} // namespace SecurityApi
