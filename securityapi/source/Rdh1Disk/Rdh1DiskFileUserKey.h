#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileKeyDescriptor.h"
#include "Rdh1Disk/Rdh1DiskFileKeyPair.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// One user key entry of an RDH-1 key ring: its length (2 bytes, itself
// included), a certificate flag, the descriptor count (always 1), the key
// descriptor, the key pair and, behind a set flag, certificate bytes. The
// system never sets the flag itself; the certificate bytes of an entry read
// from a file are kept as they are and written back unchanged.
class Rdh1DiskFileUserKey {
public:
    // The ring MAC behind the last entry of a ring.
    static constexpr uint32_t kRingMacLength = 8;

    Rdh1DiskFileUserKey();
    // A new entry of key type 0 or 3 for the key (ParameterException 287 for
    // another key type).
    Rdh1DiskFileUserKey(const RsaPrivateKey& key, int32_t keyType);
    Rdh1DiskFileUserKey(const Rdh1DiskFileUserKey&) = default;
    Rdh1DiskFileUserKey& operator=(const Rdh1DiskFileUserKey&) = default;
    virtual ~Rdh1DiskFileUserKey();

    // Reads the entry at the offset of the F3 value. A flag byte of 1 sets
    // the flag, any other value leaves it clear; SecurityFileException 261
    // for a descriptor count other than 1; SecurityFileException 262 for an
    // entry length that does not cover the descriptor and the key pair with
    // its private key, or that runs into the ring MAC, before anything is
    // decrypted; the key pair's failures.
    virtual void decode(const TlvElement& element, uint32_t offset, const ByteArray& passwordKey);
    // The entry length as read or last written.
    virtual uint32_t getLength() const { return length_; }
    virtual bool hasCertificate() const { return certificateFlag_ != 0; }
    virtual uint32_t getKeyDescriptorCount() const { return keyDescriptorCount_; }
    virtual Rdh1DiskFileKeyDescriptor getKeyDescriptor() const { return keyDescriptor_; }
    virtual Rdh1DiskFileKeyPair getKeyPair() const { return keyPair_; }
    // Certificates are not supported: SimpleException 84.
    [[noreturn]] virtual void getCertificate() const;
    // The entry bytes with a freshly encrypted private key.
    // ParameterException 531 for an entry longer than its length field can
    // state.
    virtual ByteArray encode(const ByteArray& passwordKey);

private:
    TlvElement element_;
    uint32_t offset_ = 0;
    uint32_t descriptorEnd_ = 0;
    uint32_t keyPairEnd_ = 0;
    uint32_t length_ = 0;
    unsigned char certificateFlag_ = 0;
    uint32_t keyDescriptorCount_ = 0;
    Rdh1DiskFileKeyDescriptor keyDescriptor_;
    Rdh1DiskFileKeyPair keyPair_;
    ByteArray certificate_;
};

} // namespace SecurityApi
