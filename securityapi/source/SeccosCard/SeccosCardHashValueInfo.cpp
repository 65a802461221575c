/*
 * Converts a key's hash value between its stored byte form and separate values. One constructor
 * splits the stored form, the other builds it from values, and both end by setting the flag that
 * the getters for number, version and kind require. toBytes() joins the fields again in the order
 * in which the first constructor cut them. Padding of the hash is added on construction from
 * values and removed only in getHashvalue(), so the stored form keeps it.
 */
#include "SeccosCard/SeccosCardHashValueInfo.h"

#include "Common/Exceptions/HashValueNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardHashValueInfo"};
constexpr unsigned char kRipemd160 = 0x02;
constexpr unsigned char kSha256 = 0x03;
constexpr uint32_t kDigits = 3;
constexpr uint32_t kPaddedHash = 32;

ByteArray withoutLeadingZeros(ByteArray digits)
{
    // "007" becomes "7". "000" is trimmed to nothing, which is why the empty case is turned back
    // into "0".
    digits.trimLeft('0');
    return digits.empty() ? ByteArray(std::string_view("0")) : digits;
}

ByteArray threeDigits(ByteArray digits)
{
    // Fills up to the fixed width the stored form relies on: "7" becomes "007" and an empty value
    // "000".
    digits.padLeft(kDigits, '0');
    return digits;
}

} // namespace

SeccosCardHashValueInfo::SeccosCardHashValueInfo(const ByteArray& blockVersion,
                                                 const ByteArray& stored)
    : blockVersion_(blockVersion)
{
    // Three digits, three digits, the code and at least one hash byte make 8 bytes; the check
    // keeps the fixed offsets below inside the data.
    if (stored.size() < 2 * kDigits + 2) {
        raise<ParameterException>(kSource, MessageId::LengthHashvalueInfoInvalid);
    }
    // The code sits at offset 6, right after the two digit groups. It is checked before any field
    // is taken over.
    const unsigned char code = stored.at(2 * kDigits);
    if (code != kRipemd160 && code != kSha256) {
        raise<ParameterException>(kSource, MessageId::KindHashingNotRipemd160Sha1);
    }
    keyNumber_ = stored.subArray(0, kDigits);
    keyVersion_ = stored.subArray(kDigits, kDigits);
    code_ = code;
    // The rest after 7 bytes is the hash: a stored form of 39 bytes yields 32. Its length is not
    // compared with the kind of hashing.
    hashValue_ = stored.subArray(2 * kDigits + 1, stored.size() - 2 * kDigits - 1);
    present_ = true;
}

SeccosCardHashValueInfo::SeccosCardHashValueInfo(const ByteArray& blockVersion,
                                                 const ByteArray& keyNumber,
                                                 const ByteArray& keyVersion,
                                                 const ByteArray& hashValue, int32_t kindOfHashing)
    : keyNumber_(threeDigits(keyNumber)), keyVersion_(threeDigits(keyVersion)),
      hashValue_(hashValue), blockVersion_(blockVersion)
{
    // The caller's kinds 1 and 2 become the stored codes 02 and 03; getKindOfHashing() maps them
    // back.
    if (kindOfHashing == 1) {
        code_ = kRipemd160;
    } else if (kindOfHashing == 2) {
        code_ = kSha256;
    } else {
        raise<ParameterException>(kSource, MessageId::KindHashingNotRipemd160Sha1);
    }
    // A 20-byte RIPEMD-160 hash gets 12 zero bytes in front. For other block versions and for
    // SHA-256 the hash stays as given.
    if (code_ == kRipemd160 && blockVersion_ == ByteArray(std::string_view("002")) &&
        hashValue_.size() < kPaddedHash) {
        hashValue_.padLeft(kPaddedHash, 0x00);
    }
    present_ = true;
}

SeccosCardHashValueInfo::~SeccosCardHashValueInfo() = default;

ByteArray SeccosCardHashValueInfo::getKeyNumber() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKeyNumberHashValueMissing);
    }
    return withoutLeadingZeros(keyNumber_);
}

ByteArray SeccosCardHashValueInfo::getKeyVersion() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKeyVersionHashValueMissing);
    }
    return withoutLeadingZeros(keyVersion_);
}

ByteArray SeccosCardHashValueInfo::getHashvalue() const
{
    // Size and code are both needed: a SHA-256 hash also has 32 bytes but no padding. For
    // RIPEMD-160, bytes 12 to 31 are returned. Without a hash value the result is empty and,
    // unlike in the other getters, nothing is raised.
    if (hashValue_.size() == kPaddedHash && code_ == kRipemd160) {
        return hashValue_.subArray(kPaddedHash - 20, 20);
    }
    return hashValue_;
}

int32_t SeccosCardHashValueInfo::getKindOfHashing() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKindOfHashingHashValueMissing);
    }
    if (keyNumber_.empty()) {
        return 0;
    }
    return code_ == kRipemd160 ? 1 : 2;
}

ByteArray SeccosCardHashValueInfo::toBytes() const
{
    if (!present_) {
        return ByteArray();
    }
    // Uses the fields as kept, with leading zeros and padding, and not the getters, which strip
    // both.
    ByteArray out = keyNumber_;
    out.append(keyVersion_);
    out.append(code_);
    out.append(hashValue_);
    return out;
}

} // namespace SecurityApi
