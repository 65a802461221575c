/*
 * Looks up user key rings by number and appends new rings when keys are made or renewed. A renewal
 * copies the ring the bank connection names, puts the new key into the copy and appends it under
 * the highest number plus one, so the ring in use stays as it was. When another ring stands
 * between the two, a further ring joins both renewed keys. Newest means the highest number, not
 * the last position.
 */
#include "Rdh1Disk/Rdh1DiskFileUserKeyRingVector.h"

#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileUserKeyRingVector"};

} // namespace

Rdh1DiskFileUserKeyRingVector::~Rdh1DiskFileUserKeyRingVector() = default;

uint16_t Rdh1DiskFileUserKeyRingVector::numberOf(const Rdh1DiskFileUserKeyRing& ring)
{
    // The cast keeps the low 16 bits, so a number text of 65537 reads as 1.
    return static_cast<uint16_t>(ring.getKeyRingNumber().toLong());
}

uint16_t Rdh1DiskFileUserKeyRingVector::getNextKeyRingNumber() const
{
    uint16_t highest = 0;
    for (const Rdh1DiskFileUserKeyRing& ring : *this) {
        const uint16_t number = numberOf(ring);
        if (number > highest) {
            highest = number;
        }
    }
    return static_cast<uint16_t>(highest + 1);
}

const Rdh1DiskFileUserKeyRing& Rdh1DiskFileUserKeyRingVector::getKeyRing(uint16_t number) const
{
    for (const Rdh1DiskFileUserKeyRing& ring : *this) {
        if (numberOf(ring) == number) {
            return ring;
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::KeyBunchMissing);
}

uint16_t Rdh1DiskFileUserKeyRingVector::indexOf(uint16_t number) const
{
    for (uint16_t i = 0; i < count(); ++i) {
        if (numberOf(at(i)) == number) {
            return i;
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::UserKeysMissing);
}

const Rdh1DiskFileUserKeyRing&
Rdh1DiskFileUserKeyRingVector::getKeyRingOf(const Rdh1DiskFileBankConnection& connection) const
{
    return getKeyRing(connection.getKeyRingNumber());
}

const Rdh1DiskFileUserKeyRing& Rdh1DiskFileUserKeyRingVector::getNewestKeyRing() const
{
    if (count() == 0) {
        raise<KeyNotFoundException>(kSource, MessageId::KeyBunchMissing);
    }
    // Starting at position 0 with a strict comparison lets the first of equal numbers win: numbers
    // 1, 3, 3 give position 1, and rings that all read as 0 give position 0.
    uint16_t best = 0;
    uint16_t position = 0;
    for (uint16_t i = 0; i < count(); ++i) {
        const uint16_t number = numberOf(at(i));
        if (number > best) {
            best = number;
            position = i;
        }
    }
    return at(position);
}

void Rdh1DiskFileUserKeyRingVector::removeKeyRing(uint16_t number)
{
    remove(indexOf(number));
}

uint16_t Rdh1DiskFileUserKeyRingVector::createUserKeyRing(Rdh1DiskFileBankConnection& connection)
{
    if (keyName_.empty()) {
        raise<SequenceException>(kSource, MessageId::UserIdSetPriorKeyGeneration);
    }
    // indexOf reports a missing ring only by exception, so catching it is the good case here: the
    // connection has no ring yet.
    bool exists = true;
    try {
        indexOf(connection.getKeyRingNumber());
    } catch (const KeyNotFoundException&) {
        exists = false;
    }
    if (exists) {
        raise<ActionNotAllowedException>(kSource, MessageId::KeysAlreadyExistCanThusNotGenerated);
    }
    const RsaPrivateKey signingKey = generateKeyPair();
    const RsaPrivateKey cipherKey = generateKeyPair();
    Rdh1DiskFileUserKeyRing ring(keyName_);
    const uint16_t number = getNextKeyRingNumber();
    ring.setKeyRingNumber(number);
    ring.addSigningKey(1, signingKey);
    ring.addCipherKey(1, cipherKey);
    append(std::move(ring));
    // Set after the append, so the caller's connection does not name the new ring before the list
    // holds it.
    connection.setKeyRingNumber(number);
    return number;
}

uint16_t
Rdh1DiskFileUserKeyRingVector::generateSigningKey(const Rdh1DiskFileBankConnection& connection)
{
    Rdh1DiskFileUserKeyRing ring = getKeyRingOf(connection);
    // Read before setKeyRingNumber changes the copy, since addNewestKeyRing needs the number of
    // the ring in use.
    const uint16_t old = numberOf(ring);
    const RsaPrivateKey key = generateKeyPair();
    const uint16_t number = getNextKeyRingNumber();
    ring.setKeyRingNumber(number);
    ring.replaceSigningKey(static_cast<unsigned char>(ring.getSignatureKeyVersion() + 1), key);
    append(std::move(ring));
    addNewestKeyRing(old, number, KeyType::UserSigning);
    return number;
}

uint16_t
Rdh1DiskFileUserKeyRingVector::generateCipherKey(const Rdh1DiskFileBankConnection& connection)
{
    Rdh1DiskFileUserKeyRing ring = getKeyRingOf(connection);
    const uint16_t old = numberOf(ring);
    // The key is made before the list changes, so a failure here leaves the rings untouched.
    const RsaPrivateKey key = generateKeyPair();
    const uint16_t number = getNextKeyRingNumber();
    ring.setKeyRingNumber(number);
    ring.replaceCipherKey(static_cast<unsigned char>(ring.getCipherKeyVersion() + 1), key);
    append(std::move(ring));
    addNewestKeyRing(old, number, KeyType::UserDecryption);
    return number;
}

void Rdh1DiskFileUserKeyRingVector::addNewestKeyRing(uint16_t oldNumber, uint16_t newNumber,
                                                     int32_t keyType)
{
    // With ring 1 in use, a first renewal becomes ring 2 and 1 + 1 >= 2 ends here. A renewal of
    // the other kind, again copied from ring 1, becomes ring 3; 2 >= 3 fails, so a joining ring is
    // needed.
    if (int32_t{oldNumber} + 1 >= int32_t{newNumber}) {
        return;
    }
    // The list already holds the new ring, so this is one past it: 4 in the example.
    const uint16_t number = getNextKeyRingNumber();
    Rdh1DiskFileUserKeyRing joined = getKeyRing(newNumber);
    // Ring 3 still has ring 1's key of the other kind, while ring 2 has the renewed one. A gap in
    // the numbers at this place raises KeyNotFoundException.
    const Rdh1DiskFileUserKeyRing earlier = getKeyRing(static_cast<uint16_t>(newNumber - 1));
    if (keyType == KeyType::UserSigning) {
        joined.replaceCipherKey(earlier.getCipherKeyVersion(),
                                earlier.getCipherUserKey().getKeyPair().getPrivateKey());
    } else if (keyType == KeyType::UserDecryption) {
        joined.replaceSigningKey(earlier.getSignatureKeyVersion(),
                                 earlier.getSigningUserKey().getKeyPair().getPrivateKey());
    } else {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    joined.setKeyRingNumber(number);
    append(std::move(joined));
}

RsaPrivateKey Rdh1DiskFileUserKeyRingVector::generateKeyPair() const
{
    return RsaPrivateKey::generate(kNewKeyLength);
}

} // namespace SecurityApi
