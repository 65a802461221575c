#pragma once

#include "RdhDisk/RdhDiskFileBankConnectionData.h"

namespace SecurityApi {

// The bank-connection data ("KD") of an RDH-2 key file.
class Rdh2DiskFileBankConnectionData : public RdhDiskFileBankConnectionData {
public:
    Rdh2DiskFileBankConnectionData() = default;
    Rdh2DiskFileBankConnectionData(const Rdh2DiskFileBankConnectionData&) = default;
    Rdh2DiskFileBankConnectionData& operator=(const Rdh2DiskFileBankConnectionData&) = default;
    ~Rdh2DiskFileBankConnectionData() override;
};

} // namespace SecurityApi
