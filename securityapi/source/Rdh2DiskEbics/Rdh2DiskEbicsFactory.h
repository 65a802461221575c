#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "RdhDisk/RdhDiskFactory.h"

#include <cstdint>

namespace SecurityApi {

// An RDH-2 key file as the EBICS medium, with the EBICS companions where
// they differ and the RDH-2 ones (bank manager, hybrid encryption) where
// they do not.
class Rdh2DiskEbicsFactory : public RdhDiskFactory {
public:
    // The key lengths in bytes of new authentication-and-encryption and
    // electronic-signature keys go to the key generator and the key-state
    // manager.
    Rdh2DiskEbicsFactory(const DiskFile& keyFile, CallBackContainer& callbacks,
                         uint16_t authenticationKeyLength, uint16_t signatureKeyLength);
    ~Rdh2DiskEbicsFactory() override;

    static HeapObjectPtr<Rdh2DiskEbicsFactory> create(const DiskFile& keyFile,
                                                      CallBackContainer& callbacks,
                                                      uint16_t authenticationKeyLength,
                                                      uint16_t signatureKeyLength);
};

} // namespace SecurityApi
