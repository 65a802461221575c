#pragma once

#include "Common/Objects/ElementVector.h"
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"

namespace SecurityApi {

// The bank keys of an open RDH-2 key file, in file order.
class Rdh2DiskFileBankKeyContainer : public ElementVector<Rdh2DiskFileBankKey> {
public:
    Rdh2DiskFileBankKeyContainer() = default;
    virtual ~Rdh2DiskFileBankKeyContainer();
};

} // namespace SecurityApi
