#pragma once

#include "Common/Objects/ElementVector.h"
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"

namespace SecurityApi {

// The bank keys of an open RDH-10 key file, in file order.
class Rdh10DiskFileBankKeyContainer : public ElementVector<Rdh10DiskFileBankKey> {
public:
    Rdh10DiskFileBankKeyContainer() = default;
    virtual ~Rdh10DiskFileBankKeyContainer();
};

} // namespace SecurityApi
