#pragma once

#include <cstdint>

namespace SecurityApi {

// Number and version of one key as a medium stores it; -1 means unknown.
// Note the argument order of the constructor: the version comes first.
class KeyInfo {
public:
    KeyInfo() = default;
    KeyInfo(int32_t keyVersion, int32_t keyNumber) : keyVersion_(keyVersion), keyNumber_(keyNumber)
    {
    }
    KeyInfo(const KeyInfo&) = default;
    KeyInfo& operator=(const KeyInfo&) = default;
    virtual ~KeyInfo();

    int32_t getKeyVersion() const { return keyVersion_; }
    int32_t getKeyNumber() const { return keyNumber_; }

private:
    int32_t keyVersion_ = -1;
    int32_t keyNumber_ = -1;
};

} // namespace SecurityApi
