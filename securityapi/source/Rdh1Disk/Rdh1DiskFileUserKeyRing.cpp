/*
 * Holds the user keys of one F3 record together with the ring header, and converts both from and
 * to the record value. decode checks the ring MAC before it reads any header field, then the fixed
 * header bytes, and then walks through the entries by their lengths. The add and replace methods
 * change the entries and the key versions in memory; encode encrypts the entries again, rebuilds
 * the header and computes a new MAC. Lookups by key type return the first match.
 */
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"

#include "Common/Crypto/Des.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Values/ByteBuffer.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

#include <openssl/crypto.h>

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileUserKeyRing"};

constexpr unsigned char kRingVersion = 1;
constexpr unsigned char kRingIndicator = 0x30;
constexpr unsigned char kMainVersion = 2;
constexpr unsigned char kSubVersion = 1;
constexpr unsigned char kZs = 0;
// Two counter bytes and seven single bytes stand in front of the record length.
constexpr uint32_t kRecordLengthOffset = 9;
constexpr uint32_t kReservedLength = 16;

void putUInt16(ByteBuffer& buffer, uint32_t value)
{
    buffer.append(static_cast<unsigned char>(value >> 8));
    buffer.append(static_cast<unsigned char>(value));
}

} // namespace

Rdh1DiskFileUserKeyRing::Rdh1DiskFileUserKeyRing(const ByteArray& keyName)
    : element_(ByteArray(), ByteArray()), keyName_(keyName)
{
    // The name field has a fixed width in the record, so a shorter name is filled up with spaces.
    keyName_.padRight(kKeyNameLength, ' ');
}

Rdh1DiskFileUserKeyRing::~Rdh1DiskFileUserKeyRing() = default;

void Rdh1DiskFileUserKeyRing::decode(const TlvElement& element, const ByteArray& passwordKey,
                                     const ByteArray& macKey)
{
    const ByteArray tag = element.getTag();
    if (tag.empty() || tag.at(0) != kRdh1UserKeyRingTag) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    element_ = element;
    const ByteArray value = element.getValue();
    // Comes before the header checks, so a changed ring is reported as a MAC error and not as a
    // wrong version. A wrong MAC key gives the same error.
    verifyMac(value, macKey);

    signatureCounter_ = value.getUInt16(0);
    if (value.at(2) != kRingVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidKeyBunchVersion);
    }
    cipherKeyVersion_ = value.at(3);
    signatureKeyVersion_ = value.at(4);
    keyRingIndicator_ = value.at(5);
    if (keyRingIndicator_ != kRingIndicator) {
        raise<InitMediaException>(kSource, MessageId::InvalidKeyRingIndicator);
    }
    mainVersion_ = value.at(6);
    if (mainVersion_ != kMainVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidMainVersionFile);
    }
    subVersion_ = value.at(7);
    if (subVersion_ != kSubVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidSubVersionFile);
    }
    zs_ = value.at(8);
    if (zs_ != kZs) {
        raise<InitMediaException>(kSource, MessageId::InvalidZs);
    }
    // The record length and the second key count are kept as read and not compared with anything;
    // the entries are counted by userKeyCount_ alone.
    recordLength_ = value.getUInt32(kRecordLengthOffset);
    keyName_ = value.subArray(13, kKeyNameLength);
    keyRingNumber_ = value.subArray(21, kKeyRingNumberLength);
    userKeyCount_ = value.getUInt16(33);
    secondUserKeyCount_ = value.getUInt16(35);

    // Starts from an empty list, or a second decode would add its keys to those of the first.
    userKeys_ = ElementVector<Rdh1DiskFileUserKey>();
    uint32_t offset = kHeaderLength;
    for (uint32_t i = 0; i < userKeyCount_; ++i) {
        Rdh1DiskFileUserKey userKey;
        userKey.decode(element, offset, passwordKey);
        // The entry's own length check makes this step move forward and stay in front of the MAC.
        // An entry of 611 bytes at offset 53 puts the next one at 664.
        offset += userKey.getLength();
        userKeys_.append(std::move(userKey));
    }
    mac_ = value.subArray(value.size() - kMacLength, kMacLength);
}

void Rdh1DiskFileUserKeyRing::verifyMac(const ByteArray& value, const ByteArray& macKey) const
{
    // A value too short for header and MAC fails on its bounds.
    const ByteArray covered = value.subArray(kMacOffset, value.size() - kMacOffset - kMacLength);
    const ByteArray stored = value.subArray(value.size() - kMacLength, kMacLength);
    const ByteArray mac = computeMac(covered, macKey);
    // Compared in constant time, so the duration does not tell how many leading bytes agree.
    if (CRYPTO_memcmp(mac.get(), stored.get(), kMacLength) != 0) {
        raise<InitMediaException>(kSource, MessageId::KeyBunchMacInvalid);
    }
}

// Used for checking and for writing, so both compute the MAC in the same way.
ByteArray Rdh1DiskFileUserKeyRing::computeMac(const ByteArray& covered,
                                              const ByteArray& macKey) const
{
    return Des::computeRetailMac(macKey, covered);
}

// The number is stored as decimal text, left-aligned: 7 becomes the digit 7 followed by spaces.
// The largest value, 65535, takes five characters.
void Rdh1DiskFileUserKeyRing::setKeyRingNumber(uint16_t number)
{
    keyRingNumber_ = ByteArray(std::to_string(number));
    keyRingNumber_.padRight(kKeyRingNumberLength, ' ');
}

// The version belongs to the ring header and not to the entry. A signing key already present is
// not replaced, and firstOfType goes on finding the earlier one; use replaceSigningKey for a
// change.
void Rdh1DiskFileUserKeyRing::addSigningKey(unsigned char version, const RsaPrivateKey& key)
{
    signatureKeyVersion_ = version;
    userKeys_.append(Rdh1DiskFileUserKey(key, KeyType::UserSigning));
}

void Rdh1DiskFileUserKeyRing::addCipherKey(unsigned char version, const RsaPrivateKey& key)
{
    cipherKeyVersion_ = version;
    userKeys_.append(Rdh1DiskFileUserKey(key, KeyType::UserDecryption));
}

void Rdh1DiskFileUserKeyRing::replaceKey(int32_t keyType, const RsaPrivateKey& key,
                                         MessageId missing)
{
    for (uint16_t i = 0; i < userKeys_.count(); ++i) {
        if (userKeys_.at(i).getKeyPair().getKeyType() == keyType) {
            // The new entry takes the place of the old one, so the order of the ring stays. It is
            // built from the key alone: certificate bytes of the old entry are dropped.
            userKeys_.store(i, Rdh1DiskFileUserKey(key, keyType));
            return;
        }
    }
    raise<KeyNotFoundException>(kSource, missing);
}

void Rdh1DiskFileUserKeyRing::replaceSigningKey(unsigned char version, const RsaPrivateKey& key)
{
    // Throws when the ring has no such key, so the version below changes only together with the
    // key.
    replaceKey(KeyType::UserSigning, key, MessageId::SignatureKeyUpdateMissing);
    signatureKeyVersion_ = version;
}

void Rdh1DiskFileUserKeyRing::replaceCipherKey(unsigned char version, const RsaPrivateKey& key)
{
    replaceKey(KeyType::UserDecryption, key, MessageId::EncryptionKeyUpdateMissing);
    cipherKeyVersion_ = version;
}

// The pointer leads into the ring's own list. It and the references handed out by the two getters
// below should not be kept across a decode, add, replace or encode, which change that list.
const Rdh1DiskFileUserKey* Rdh1DiskFileUserKeyRing::firstOfType(int32_t keyType) const
{
    for (const Rdh1DiskFileUserKey& userKey : userKeys_) {
        if (userKey.getKeyPair().getKeyType() == keyType) {
            return &userKey;
        }
    }
    return nullptr;
}

const Rdh1DiskFileUserKey& Rdh1DiskFileUserKeyRing::getCipherUserKey() const
{
    const Rdh1DiskFileUserKey* found = firstOfType(KeyType::UserDecryption);
    if (found == nullptr) {
        raise<KeyNotFoundException>(kSource, MessageId::DecryptionKeyKeyBunchMissing);
    }
    return *found;
}

const Rdh1DiskFileUserKey& Rdh1DiskFileUserKeyRing::getSigningUserKey() const
{
    const Rdh1DiskFileUserKey* found = firstOfType(KeyType::UserSigning);
    if (found == nullptr) {
        raise<KeyNotFoundException>(kSource, MessageId::SignatureKeyKeyBunchMissing);
    }
    return *found;
}

ByteArray Rdh1DiskFileUserKeyRing::encode(const ByteArray& passwordKey, const ByteArray& macKey)
{
    // The entries are encoded first, because the size of the buffer depends on their lengths.
    std::vector<ByteArray> entries;
    uint32_t entriesLength = 0;
    for (uint16_t i = 0; i < userKeys_.count(); ++i) {
        Rdh1DiskFileUserKey userKey = userKeys_.at(i);
        entries.push_back(userKey.encode(passwordKey));
        entriesLength += entries.back().size();
        // Encoding updates the length inside the copy, so the copy is stored back for getLength to
        // match what was written.
        userKeys_.store(i, std::move(userKey));
    }
    ByteArray ringNumber(keyRingNumber_);
    // decode reads by fixed offsets, so a short number or name would move all fields behind it.
    // Only the local copies are padded here.
    ringNumber.padRight(kKeyRingNumberLength, ' ');
    ByteArray keyName(keyName_);
    keyName.padRight(kKeyNameLength, ' ');

    ByteBuffer bytes(kHeaderLength + entriesLength + kMacLength, false);
    putUInt16(bytes, static_cast<uint32_t>(signatureCounter_) & 0xFFFF);
    // These 11 bytes fill offsets 2 to 12. The four zeros at the end keep room for the record
    // length, which is put in further down.
    const unsigned char versions[] = {kRingVersion,
                                      cipherKeyVersion_,
                                      signatureKeyVersion_,
                                      kRingIndicator,
                                      kMainVersion,
                                      kSubVersion,
                                      kZs,
                                      0,
                                      0,
                                      0,
                                      0};
    bytes.append(versions, sizeof versions);
    bytes.append(keyName);
    bytes.append(ringNumber);
    // Both count fields get the actual number of entries, whatever counts were read before.
    putUInt16(bytes, userKeys_.count());
    putUInt16(bytes, userKeys_.count());
    bytes.append(ByteArray(kReservedLength, 0));
    for (const ByteArray& entry : entries) {
        bytes.append(entry);
    }
    // The record length counts the MAC still to come and leaves out the
    // first four bytes.
    recordLength_ = bytes.size() + kMacLength - 4;
    unsigned char* length = bytes.data() + kRecordLengthOffset;
    length[0] = static_cast<unsigned char>(recordLength_ >> 24);
    length[1] = static_cast<unsigned char>(recordLength_ >> 16);
    length[2] = static_cast<unsigned char>(recordLength_ >> 8);
    length[3] = static_cast<unsigned char>(recordLength_);
    ByteArray value = bytes.toByteArray();
    // The record length must be in place by now, as the MAC is taken over the finished bytes. The
    // value does not hold the MAC yet, so the range runs to its end; verifyMac subtracts the MAC
    // length to get the same range.
    mac_ = computeMac(value.subArray(kMacOffset, value.size() - kMacOffset), macKey);
    value.append(mac_);
    // The add methods leave the two counts alone; they catch up with the list here.
    userKeyCount_ = userKeys_.count();
    secondUserKeyCount_ = userKeys_.count();
    return value;
}

} // namespace SecurityApi
