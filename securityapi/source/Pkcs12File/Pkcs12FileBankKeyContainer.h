#pragma once

#include "Common/Objects/ElementVector.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Pkcs12File/Pkcs12FileBankKey.h"

namespace SecurityApi {

// The bank keys of a PKCS#12 key file while it is read, in the order they
// are met.
class Pkcs12FileBankKeyContainer : public ElementVector<HeapObjectPtr<Pkcs12FileBankKey>> {
public:
    Pkcs12FileBankKeyContainer() = default;
    virtual ~Pkcs12FileBankKeyContainer();

    void clear();
};

} // namespace SecurityApi
