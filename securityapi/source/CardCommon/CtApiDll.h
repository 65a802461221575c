#pragma once

#include "platform/SharedLibrary.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// One CT-API driver library bound at run time with its three entry points.
// 0 is success for each; the other codes are the driver's (negative).
class CtApiDll {
public:
    using CtInitFunction = int8_t (*)(uint16_t ctn, uint16_t pn);
    using CtDataFunction = int8_t (*)(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc,
                                      uint8_t* command, uint16_t* lenr, uint8_t* response);
    using CtCloseFunction = int8_t (*)(uint16_t ctn);

    CtApiDll() = default;
    CtApiDll(const CtApiDll&) = delete;
    CtApiDll& operator=(const CtApiDll&) = delete;

    // Loads the library and looks up "CT_init", "CT_data" and "CT_close" in
    // that order; false when any step fails (the library is then released).
    bool load(const std::string& name);
    // False when the system refuses to unload it.
    bool unload();

    int8_t ctInit(uint16_t ctn, uint16_t pn) const { return init_(ctn, pn); }
    int8_t ctData(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc, uint8_t* command,
                  uint16_t* lenr, uint8_t* response) const
    {
        return data_(ctn, dad, sad, lenc, command, lenr, response);
    }
    int8_t ctClose(uint16_t ctn) const { return close_(ctn); }

private:
    Platform::SharedLibrary library_;
    CtInitFunction init_ = nullptr;
    CtDataFunction data_ = nullptr;
    CtCloseFunction close_ = nullptr;
};

} // namespace SecurityApi
