#pragma once

namespace SecurityApi {

// Where a key lies on a chip card: its key number and key version, both 0
// when not given. The public and private key identifiers are kept apart as
// types of their own on top of it.
class CardKeyNumberAndVersion {
public:
    constexpr CardKeyNumberAndVersion() noexcept = default;
    constexpr CardKeyNumberAndVersion(unsigned char keyNumber, unsigned char keyVersion) noexcept
        : keyNumber_(keyNumber), keyVersion_(keyVersion)
    {
    }

    unsigned char getKeyNumber() const noexcept { return keyNumber_; }
    unsigned char getKeyVersion() const noexcept { return keyVersion_; }

private:
    unsigned char keyNumber_ = 0;
    unsigned char keyVersion_ = 0;
};

} // namespace SecurityApi
