#pragma once

#include "Common/Objects/ElementVector.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"

namespace SecurityApi {

// The bank accesses of an open RDH-2 key file, in file order.
class Rdh2DiskFileBankConnectionContainer : public ElementVector<Rdh2DiskFileBankConnection> {
public:
    Rdh2DiskFileBankConnectionContainer() = default;
    virtual ~Rdh2DiskFileBankConnectionContainer();
};

} // namespace SecurityApi
