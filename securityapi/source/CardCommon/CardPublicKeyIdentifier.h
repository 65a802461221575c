#pragma once

namespace SecurityApi {

// Names a public key on a chip card by key number and key version.
class CardPublicKeyIdentifier {
public:
    CardPublicKeyIdentifier() noexcept = default;
    CardPublicKeyIdentifier(unsigned char keyNumber, unsigned char keyVersion) noexcept;
    CardPublicKeyIdentifier(const CardPublicKeyIdentifier&) noexcept = default;
    CardPublicKeyIdentifier& operator=(const CardPublicKeyIdentifier&) noexcept = default;
    virtual ~CardPublicKeyIdentifier();

    unsigned char getKeyNumber() const noexcept { return keyNumber_; }
    unsigned char getKeyVersion() const noexcept { return keyVersion_; }

private:
    unsigned char keyNumber_ = 0;
    unsigned char keyVersion_ = 0;
};

} // namespace SecurityApi
