#pragma once

#include "Rdh2Disk/Rdh2DiskSignatureCountManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// The signature counter of an EBICS RDH-2 key file: the electronic-signature
// key (6) counts on the file's signing key, as type 0 does.
class Rdh2DiskEbicsSignatureCountManager : public Rdh2DiskSignatureCountManager {
public:
    explicit Rdh2DiskEbicsSignatureCountManager(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsSignatureCountManager() override;

    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;
};

} // namespace SecurityApi
