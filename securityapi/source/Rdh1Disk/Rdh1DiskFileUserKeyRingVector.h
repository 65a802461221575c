#pragma once

#include "Common/Objects/ElementVector.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// The user key rings of an RDH-1 medium in file order, with the key name
// that new rings get. A bank connection names the ring it uses by number;
// a renewed key goes into a new ring with a higher number, the newest ring,
// and waits there until the connection is moved to it. Rings are changed by
// replacing them (ElementVector::replace finds a ring by its number); none
// of these operations writes the file.
class Rdh1DiskFileUserKeyRingVector : public ElementVector<Rdh1DiskFileUserKeyRing> {
public:
    // The length in bytes of new keys: 768-bit RSA keys, exponent 65537.
    static constexpr uint16_t kNewKeyLength = 96;

    Rdh1DiskFileUserKeyRingVector() = default;
    Rdh1DiskFileUserKeyRingVector(const Rdh1DiskFileUserKeyRingVector&) = default;
    Rdh1DiskFileUserKeyRingVector& operator=(const Rdh1DiskFileUserKeyRingVector&) = default;
    virtual ~Rdh1DiskFileUserKeyRingVector();

    void setKeyName(const ByteArray& keyName) { keyName_ = keyName; }
    ByteArray getKeyName() const { return keyName_; }

    // The number of a ring: its number text read as a decimal number, 0 for
    // a text without digits.
    static uint16_t numberOf(const Rdh1DiskFileUserKeyRing& ring);

    // The highest number plus 1 (65535 gives 0); 1 for an empty list.
    uint16_t getNextKeyRingNumber() const;
    // The first ring with the number; KeyNotFoundException 259 for none.
    const Rdh1DiskFileUserKeyRing& getKeyRing(uint16_t number) const;
    // The position of the first ring with the number; KeyNotFoundException
    // 520 for none.
    uint16_t indexOf(uint16_t number) const;
    const Rdh1DiskFileUserKeyRing& getKeyRingOf(const Rdh1DiskFileBankConnection& connection) const;
    // The first ring of the highest number; KeyNotFoundException 259 for an
    // empty list.
    const Rdh1DiskFileUserKeyRing& getNewestKeyRing() const;
    // KeyNotFoundException 520 when no ring has the number.
    void removeKeyRing(uint16_t number);

    // A new ring with a new signing and a new cipher key (versions 1) for a
    // connection that has none yet; its number is stored in the connection
    // and returned. SequenceException 526 while the key name is empty,
    // ActionNotAllowedException 279 when the connection's ring exists.
    uint16_t createUserKeyRing(Rdh1DiskFileBankConnection& connection);
    // A copy of the connection's ring with a new key of that kind and its
    // version raised by one, under the next number, which is returned; the
    // connection keeps its ring.
    uint16_t generateSigningKey(const Rdh1DiskFileBankConnection& connection);
    uint16_t generateCipherKey(const Rdh1DiskFileBankConnection& connection);
    // When rings lie between the ring in use (oldNumber) and the ring just
    // added (newNumber), adds one more ring that joins the new key with the
    // key of the other kind renewed earlier (from the ring before the new
    // one). Key type 0 or 3, else ParameterException 287.
    virtual void addNewestKeyRing(uint16_t oldNumber, uint16_t newNumber, int32_t keyType);

protected:
    // One new key pair.
    virtual RsaPrivateKey generateKeyPair() const;

private:
    ByteArray keyName_;
};

} // namespace SecurityApi
