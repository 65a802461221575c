#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhDiskFactory.h"

#include <string>

namespace SecurityApi {

// An RDH-1 key file at a path with its eleven companions. The MAC-key
// constant is the deployment's 16 bytes from which every RDH-1 file's MAC
// key is derived.
class Rdh1DiskFactory : public RdhDiskFactory {
public:
    Rdh1DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                    const ByteArray& macKeyConstant);
    ~Rdh1DiskFactory() override;

    static HeapObjectPtr<Rdh1DiskFactory> create(const std::u16string& path,
                                                 CallBackContainer& callbacks,
                                                 const ByteArray& macKeyConstant);
};

} // namespace SecurityApi
