#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Objects/ElementVector.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileUserKey.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// One user key ring of an RDH-1 key file, the F3 value: a 53-byte header
// (signature counter, versions, record length, key name, key-ring number as
// decimal text, two user key counts), the user key entries and a retail MAC
// under the MAC key over the bytes from offset 5 on. The signature counter
// and the three version bytes in front of offset 5 are covered only by the
// file MAC.
class Rdh1DiskFileUserKeyRing {
public:
    static constexpr uint32_t kHeaderLength = 53;
    static constexpr uint32_t kMacOffset = 5;
    static constexpr uint32_t kMacLength = Rdh1DiskFileUserKey::kRingMacLength;
    static constexpr uint32_t kKeyNameLength = 8;
    static constexpr uint32_t kKeyRingNumberLength = 12;

    // An empty ring for the key name, blank-padded to 8 bytes
    // (ParameterException 51 when longer).
    explicit Rdh1DiskFileUserKeyRing(const ByteArray& keyName);
    Rdh1DiskFileUserKeyRing(const Rdh1DiskFileUserKeyRing&) = default;
    Rdh1DiskFileUserKeyRing& operator=(const Rdh1DiskFileUserKeyRing&) = default;
    virtual ~Rdh1DiskFileUserKeyRing();

    // Fills the ring from an F3 element: TagNotFoundException 502 for
    // another tag; InitMediaException 297 when the ring MAC does not match,
    // before any field is read; InitMediaException 278, 277, 301, 499 or 544
    // for a wrong ring version, indicator, main version, sub-version or Zs;
    // the failures of the user key entries. The key name read replaces the
    // one given.
    virtual void decode(const TlvElement& element, const ByteArray& passwordKey,
                        const ByteArray& macKey);
    // The number as decimal text, left-aligned and blank-padded to 12 bytes.
    virtual void setKeyRingNumber(uint16_t number);
    virtual void addSigningKey(unsigned char version, const RsaPrivateKey& key);
    virtual void addCipherKey(unsigned char version, const RsaPrivateKey& key);
    // Put a new entry in the place of the first one of that key type;
    // KeyNotFoundException 491 (signing) or 184 (cipher) when there is none.
    virtual void replaceSigningKey(unsigned char version, const RsaPrivateKey& key);
    virtual void replaceCipherKey(unsigned char version, const RsaPrivateKey& key);
    virtual int32_t getSignatureCounter() const { return signatureCounter_; }
    virtual void setSignatureCounter(int32_t counter) { signatureCounter_ = counter; }
    // The key number of both user keys.
    virtual int32_t getKeyNumber() const { return 1; }
    virtual unsigned char getCipherKeyVersion() const { return cipherKeyVersion_; }
    virtual unsigned char getSignatureKeyVersion() const { return signatureKeyVersion_; }
    // The first entry whose key pair is of that key type;
    // KeyNotFoundException 141 (cipher) or 492 (signing) when there is none.
    virtual const Rdh1DiskFileUserKey& getCipherUserKey() const;
    virtual const Rdh1DiskFileUserKey& getSigningUserKey() const;
    virtual uint32_t getRecordLength() const { return recordLength_; }
    virtual ByteArray getKeyName() const { return keyName_; }
    // The 12-byte text; read it as a number with ByteArray::toLong.
    virtual ByteArray getKeyRingNumber() const { return keyRingNumber_; }
    virtual uint32_t getSecondUserKeyCount() const { return secondUserKeyCount_; }
    virtual ElementVector<Rdh1DiskFileUserKey>& getUserKeys() { return userKeys_; }
    virtual const ElementVector<Rdh1DiskFileUserKey>& getUserKeys() const { return userKeys_; }
    virtual ByteArray getMac() const { return mac_; }
    // The F3 value with freshly encrypted private keys, the record length
    // and the ring MAC.
    virtual ByteArray encode(const ByteArray& passwordKey, const ByteArray& macKey);

    uint32_t getUserKeyCount() const { return userKeyCount_; }

    // Rings are the same ring when their key-ring number texts are equal.
    bool operator==(const Rdh1DiskFileUserKeyRing& other) const
    {
        return keyRingNumber_ == other.keyRingNumber_;
    }

protected:
    virtual void verifyMac(const ByteArray& value, const ByteArray& macKey) const;
    virtual ByteArray computeMac(const ByteArray& covered, const ByteArray& macKey) const;

private:
    const Rdh1DiskFileUserKey* firstOfType(int32_t keyType) const;
    void replaceKey(int32_t keyType, const RsaPrivateKey& key, MessageId missing);

    TlvElement element_;
    int32_t signatureCounter_ = 0;
    unsigned char cipherKeyVersion_ = 0;
    unsigned char signatureKeyVersion_ = 0;
    unsigned char keyRingIndicator_ = 0;
    unsigned char mainVersion_ = 0;
    unsigned char subVersion_ = 0;
    unsigned char zs_ = 0;
    uint32_t recordLength_ = 0;
    ByteArray keyName_;
    ByteArray keyRingNumber_;
    uint32_t userKeyCount_ = 0;
    uint32_t secondUserKeyCount_ = 0;
    ElementVector<Rdh1DiskFileUserKey> userKeys_;
    ByteArray mac_;
};

} // namespace SecurityApi
