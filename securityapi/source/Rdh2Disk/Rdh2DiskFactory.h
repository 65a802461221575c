#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "RdhDisk/RdhDiskFactory.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// An RDH-2 key file at a path with its companions.
class Rdh2DiskFactory : public RdhDiskFactory {
public:
    // `rawSignatureValue` goes to the signer and the signature verifier,
    // `relaxedPassword` to the medium (its password rule).
    Rdh2DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                    int32_t rawSignatureValue, bool relaxedPassword);
    ~Rdh2DiskFactory() override;

    static HeapObjectPtr<Rdh2DiskFactory> create(const std::u16string& path,
                                                 CallBackContainer& callbacks,
                                                 int32_t rawSignatureValue, bool relaxedPassword);
};

} // namespace SecurityApi
