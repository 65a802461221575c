#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "RdhDisk/RdhDiskFactory.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// An RDH-10 key file at a path with its companions.
class Rdh10DiskFactory : public RdhDiskFactory {
public:
    // `rawSignatureValue` goes to the signer and the signature verifier,
    // `relaxedPassword` to the medium (its password rule).
    Rdh10DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                     int32_t rawSignatureValue, bool relaxedPassword);
    ~Rdh10DiskFactory() override;

    static HeapObjectPtr<Rdh10DiskFactory> create(const std::u16string& path,
                                                  CallBackContainer& callbacks,
                                                  int32_t rawSignatureValue, bool relaxedPassword);
};

} // namespace SecurityApi
