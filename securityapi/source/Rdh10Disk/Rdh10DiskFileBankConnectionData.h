#pragma once

#include "RdhDisk/RdhDiskFileBankConnectionData.h"

namespace SecurityApi {

// The bank-connection data ("KD") of an RDH-10 key file.
class Rdh10DiskFileBankConnectionData : public RdhDiskFileBankConnectionData {
public:
    Rdh10DiskFileBankConnectionData() = default;
    Rdh10DiskFileBankConnectionData(const Rdh10DiskFileBankConnectionData&) = default;
    Rdh10DiskFileBankConnectionData& operator=(const Rdh10DiskFileBankConnectionData&) = default;
    ~Rdh10DiskFileBankConnectionData() override;
};

} // namespace SecurityApi
