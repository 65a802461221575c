#pragma once

#include "Common/Objects/ElementVector.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"

namespace SecurityApi {

// The bank accesses of an open RDH-10 key file, in file order.
class Rdh10DiskFileBankConnectionContainer : public ElementVector<Rdh10DiskFileBankConnection> {
public:
    Rdh10DiskFileBankConnectionContainer() = default;
    virtual ~Rdh10DiskFileBankConnectionContainer();
};

} // namespace SecurityApi
