#pragma once

namespace SecurityApi {

// Names a private key on a chip card by key number and key version.
class CardPrivateKeyIdentifier {
public:
    CardPrivateKeyIdentifier() noexcept = default;
    CardPrivateKeyIdentifier(unsigned char keyNumber, unsigned char keyVersion) noexcept;
    CardPrivateKeyIdentifier(const CardPrivateKeyIdentifier&) noexcept = default;
    CardPrivateKeyIdentifier& operator=(const CardPrivateKeyIdentifier&) noexcept = default;
    virtual ~CardPrivateKeyIdentifier();

    unsigned char getKeyNumber() const noexcept { return keyNumber_; }
    unsigned char getKeyVersion() const noexcept { return keyVersion_; }

private:
    unsigned char keyNumber_ = 0;
    unsigned char keyVersion_ = 0;
};

} // namespace SecurityApi
