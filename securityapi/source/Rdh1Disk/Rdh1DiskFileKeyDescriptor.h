#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The 11-byte key descriptor of an RDH-1 user key entry: key name (8 bytes,
// blank-padded), key number, key version and key kind (0 signing key, 1
// cipher key, 2 not set). Read at its offset in the F3 value it came from.
class Rdh1DiskFileKeyDescriptor {
public:
    static constexpr uint32_t kLength = 11;
    static constexpr uint32_t kKeyNameLength = 8;

    Rdh1DiskFileKeyDescriptor();
    // A new key's descriptor: name "HBCI", key number 1, key version 0, kind
    // 0 for key type 0, 1 for key type 3 and 2 for any other.
    explicit Rdh1DiskFileKeyDescriptor(int32_t keyType);
    Rdh1DiskFileKeyDescriptor(const Rdh1DiskFileKeyDescriptor&) = default;
    Rdh1DiskFileKeyDescriptor& operator=(const Rdh1DiskFileKeyDescriptor&) = default;
    virtual ~Rdh1DiskFileKeyDescriptor();

    // Reads the fields at the offset of the F3 value as they stand; the kind
    // is not checked here. ParameterException 54 beyond the value.
    virtual void decode(const TlvElement& element, uint32_t offset);
    virtual uint32_t getLength() const { return kLength; }
    virtual ByteArray getKeyName() const { return keyName_; }
    virtual unsigned char getKeyNumber() const { return keyNumber_; }
    virtual unsigned char getKeyVersion() const { return keyVersion_; }
    // Kind 0 gives key type 0, kind 1 key type 3; SecurityFileException 370
    // for any other kind.
    virtual int32_t getKeyType() const;
    // The 11 bytes; ParameterException 51 for a key name longer than 8.
    virtual ByteArray encode() const;

    unsigned char getKeyKind() const { return keyKind_; }

private:
    TlvElement element_;
    uint32_t offset_ = 0;
    ByteArray keyName_;
    unsigned char keyNumber_ = 0;
    unsigned char keyVersion_ = 0;
    unsigned char keyKind_ = 0;
};

} // namespace SecurityApi
