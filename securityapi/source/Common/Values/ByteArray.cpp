/*
 * Implements an owned byte string whose length changes by building a new block and handing it to
 * adopt(), which wipes the old block of a sensitive array before releasing it. Offsets and lengths
 * are checked before anything is changed, so a failed check leaves the array as it was. Operations
 * that combine two arrays also combine their sensitive flags, whereas assignment takes over the
 * flag of the source. Reading methods turn the bytes into integers, text or hexadecimal digits
 * without altering them.
 */
#include "Common/Values/ByteArray.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string.h> // explicit_bzero
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/ByteArray"};

[[noreturn]] void fail(MessageId messageId,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    raise<ParameterException>({kSource, where}, messageId);
}

} // namespace

void wipeMemory(void* data, size_t length) noexcept
{
    if (data != nullptr && length != 0) {
        explicit_bzero(data, length);
    }
}

int hexDigitValue(char c) noexcept
{
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed.
    const int x = static_cast<unsigned char>(c);
    if (x >= '0' && x <= '9') {
        return x - 48;
    }
    if (x >= 'A' && x <= 'F') {
        return x - 55;
    }
    // Lower-case digits land here: 'c' is 99 and gives 12. Other characters also get a number, for
    // example 'g' gives 16, so callers must check the text themselves if it may hold anything but
    // hex digits.
    return x - 87;
}

char hexDigitChar(unsigned nibble) noexcept
{
    // The mask lets a caller pass a whole byte to get its low digit, as appendHexString() does.
    nibble &= 0x0F;
    return static_cast<char>(nibble <= 9 ? '0' + nibble : 'A' + nibble - 10);
}

// The bytes of the block are not initialised; each caller has to fill them.
std::unique_ptr<unsigned char[]> ByteArray::allocate(uint32_t length)
{
    // Zero-length storage is a real (non-null) block.
    return std::unique_ptr<unsigned char[]>(new unsigned char[length == 0 ? 1 : length]);
}

void ByteArray::adopt(std::unique_ptr<unsigned char[]> fresh, uint32_t length) noexcept
{
    // The wipe depends on the flag and length of the old content. Callers that change the flag
    // therefore do so after this call; clearing it earlier would release secret bytes without
    // overwriting them.
    if (sensitive_ && data_) {
        wipeMemory(data_.get(), length_);
    }
    data_ = std::move(fresh);
    length_ = length;
}

ByteArray::ByteArray(const char* data, uint32_t length, bool sensitive)
    : ByteArray(static_cast<const void*>(data), length, sensitive)
{
}

ByteArray::ByteArray(const void* data, uint32_t length, bool sensitive) : sensitive_(sensitive)
{
    data_ = allocate(length);
    length_ = length;
    if (length != 0) {
        std::memcpy(data_.get(), data, length);
    }
}

ByteArray::ByteArray(unsigned char byte) : data_(allocate(1)), length_(1)
{
    data_[0] = byte;
}

ByteArray::ByteArray(const unsigned char* first, const unsigned char* last, bool sensitive)
    : sensitive_(sensitive)
{
    if (last < first) {
        fail(MessageId::EndPointerLessThanStartPointer);
    }
    // Both ends are included: pointers 4 apart give 5 bytes, and equal pointers give 1. An empty
    // range cannot be expressed this way.
    length_ = static_cast<uint32_t>(last - first + 1);
    data_ = allocate(length_);
    std::memcpy(data_.get(), first, length_);
}

ByteArray::ByteArray(std::string_view text)
    : ByteArray(static_cast<const void*>(text.data()), static_cast<uint32_t>(text.size()), false)
{
}

ByteArray::ByteArray(uint32_t length, unsigned char fill) : data_(allocate(length)), length_(length)
{
    std::memset(data_.get(), fill, length);
}

ByteArray::ByteArray(int32_t value, uint32_t length, bool littleEndian)
    : data_(allocate(length)), length_(length)
{
    // The wider type keeps the sign for the shifts below. 258 in 4 bytes gives 00 00 01 02, or 02
    // 01 00 00 in little-endian order; -2 in 6 bytes gives FF FF FF FF FF FE. With fewer than 4
    // bytes the low ones remain, so 258 in 1 byte gives 02.
    int64_t v = value;
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(v & 0xFF);
        data_[littleEndian ? i : length - 1 - i] = byte;
        v >>= 8; // arithmetic: beyond the fourth byte comes the sign
    }
}

ByteArray::ByteArray(const ByteArray& other) : sensitive_(other.sensitive_)
{
    // A source without storage gives a copy without storage, so the two still compare equal.
    if (other.data_) {
        data_ = allocate(other.length_);
        length_ = other.length_;
        if (length_ != 0) {
            std::memcpy(data_.get(), other.data_.get(), length_);
        }
    }
}

// Takes over the block without copying. The source is left without storage and with length 0, but
// keeps its sensitive flag.
ByteArray::ByteArray(ByteArray&& other) noexcept
    : sensitive_(other.sensitive_), data_(std::move(other.data_)),
      length_(std::exchange(other.length_, 0))
{
}

ByteArray::~ByteArray()
{
    // Going through clear() wipes the bytes of a sensitive array before the block is freed.
    clear();
}

ByteArray ByteArray::fromHex(const char* text, uint32_t count)
{
    ByteArray result(count / 2, 0);
    // Two characters make one byte: "1F" gives 16 * 1 + 15 = 31. With an odd count the last
    // character is ignored, so 5 characters give 2 bytes.
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        result.data_[i / 2] =
            static_cast<unsigned char>(16 * hexDigitValue(text[i]) + hexDigitValue(text[i + 1]));
    }
    return result;
}

ByteArray& ByteArray::operator=(const ByteArray& other)
{
    if (this == &other) {
        return *this;
    }
    std::unique_ptr<unsigned char[]> fresh;
    if (other.data_) {
        fresh = allocate(other.length_);
        if (other.length_ != 0) {
            std::memcpy(fresh.get(), other.data_.get(), other.length_);
        }
    }
    // The copy is complete before the old block goes, so a failed allocation leaves this array
    // untouched.
    adopt(std::move(fresh), other.length_);
    // The flag is replaced, not merged, so assigning an ordinary array makes this one ordinary. It
    // must follow adopt(), which still needs the old flag.
    sensitive_ = other.sensitive_;
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept
{
    if (this != &other) {
        adopt(std::move(other.data_), std::exchange(other.length_, 0));
        sensitive_ = other.sensitive_;
    }
    return *this;
}

bool ByteArray::operator==(const ByteArray& other) const noexcept
{
    // Without this test, an array without storage would equal one with zero-length storage. The
    // sensitive flag plays no part in the comparison.
    if (!data_ || !other.data_) {
        return !data_ && !other.data_;
    }
    return length_ == other.length_ && std::memcmp(data_.get(), other.data_.get(), length_) == 0;
}

unsigned char& ByteArray::at(uint32_t position)
{
    if (position >= length_) {
        fail(MessageId::PositionTooHighByteArray);
    }
    return data_[position];
}

const unsigned char& ByteArray::at(uint32_t position) const
{
    if (position >= length_) {
        fail(MessageId::PositionTooHighByteArray);
    }
    return data_[position];
}

void ByteArray::append(const ByteArray& other)
{
    insert(length_, other);
}

void ByteArray::append(unsigned char byte)
{
    // There is no spare capacity: each appended byte copies the whole content. ByteBuffer can
    // reserve room in advance.
    auto fresh = allocate(length_ + 1);
    if (length_ != 0) {
        std::memcpy(fresh.get(), data_.get(), length_);
    }
    fresh[length_] = byte;
    adopt(std::move(fresh), length_ + 1);
}

void ByteArray::replace(uint32_t offset, const ByteArray& other)
{
    // The sum is formed in 64 bits so that it cannot wrap round. With length 8 and offset 6, 2
    // bytes fit and 3 raise; the array does not grow here.
    if (offset > length_ || uint64_t(offset) + other.length_ > length_) {
        fail(MessageId::DataDoesNotFitIntoActualByteArray);
    }
    if (other.length_ != 0) {
        // memmove allows the other array to be this one, where source and target overlap.
        std::memmove(data_.get() + offset, other.data_.get(), other.length_);
    }
    sensitive_ = sensitive_ || other.sensitive_;
}

void ByteArray::insert(uint32_t offset, const ByteArray& other)
{
    // An offset equal to the length is allowed and means appending, which append() relies on.
    if (offset > length_) {
        fail(MessageId::OffsetOutBounds);
    }
    const uint32_t total = length_ + other.length_;
    auto fresh = allocate(total);
    if (offset != 0) {
        std::memcpy(fresh.get(), data_.get(), offset);
    }
    if (other.length_ != 0) {
        std::memcpy(fresh.get() + offset, other.data_.get(), other.length_);
    }
    // The old bytes from the offset on move behind the inserted ones: inserting X Y at offset 1 of
    // A B C D gives A X Y B C D.
    if (length_ > offset) {
        std::memcpy(fresh.get() + offset + other.length_, data_.get() + offset, length_ - offset);
    }
    // The other array may be this one: read it fully before adopting.
    const bool otherSensitive = other.sensitive_;
    adopt(std::move(fresh), total);
    sensitive_ = sensitive_ || otherSensitive;
}

void ByteArray::remove(uint32_t offset, uint32_t count)
{
    // Removing nothing is accepted at any offset, even one past the end.
    if (count == 0) {
        return;
    }
    if (offset >= length_) {
        fail(MessageId::OffsetOutBounds);
    }
    if (uint64_t(offset) + count > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    const uint32_t total = length_ - count;
    auto fresh = allocate(total);
    std::memcpy(fresh.get(), data_.get(), offset);
    // Closes the gap: with length 5, offset 1 and count 2, byte 0 is kept and bytes 3 and 4 follow
    // it. Removing the whole content leaves zero-length storage.
    std::memcpy(fresh.get() + offset, data_.get() + offset + count, length_ - offset - count);
    adopt(std::move(fresh), total);
}

ByteArray ByteArray::subArray(uint32_t offset, uint32_t count) const
{
    // A count of 0 skips the offset check and gives an array without storage that is not
    // sensitive.
    if (count == 0) {
        return ByteArray();
    }
    if (offset >= length_) {
        fail(MessageId::OffsetOutBounds);
    }
    if (uint64_t(offset) + count > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    return ByteArray(data_.get() + offset, count, sensitive_);
}

void ByteArray::padRight(uint32_t total, unsigned char fill)
{
    // Padding does not shorten: a total below the current length raises, an equal one changes
    // nothing.
    if (total < length_) {
        fail(MessageId::ByteArrayAlreadyLongerThanSize);
    }
    if (total == length_) {
        return;
    }
    auto fresh = allocate(total);
    if (length_ != 0) {
        std::memcpy(fresh.get(), data_.get(), length_);
    }
    std::memset(fresh.get() + length_, fill, total - length_);
    adopt(std::move(fresh), total);
}

void ByteArray::padLeft(uint32_t total, unsigned char fill)
{
    if (total < length_) {
        fail(MessageId::ByteArrayAlreadyLongerThanSize);
    }
    if (total == length_) {
        return;
    }
    auto fresh = allocate(total);
    // With 3 bytes and a total of 8, 5 fill bytes come first and the old content starts at index
    // 5.
    const uint32_t pad = total - length_;
    std::memset(fresh.get(), fill, pad);
    if (length_ != 0) {
        std::memcpy(fresh.get() + pad, data_.get(), length_);
    }
    adopt(std::move(fresh), total);
}

void ByteArray::trimRight(unsigned char byte)
{
    uint32_t keep = length_;
    while (keep > 0 && data_[keep - 1] == byte) {
        --keep;
    }
    // The block is replaced only if something was cut. When all bytes match, keep is 0 and
    // zero-length storage remains.
    if (keep != length_) {
        auto fresh = allocate(keep);
        std::memcpy(fresh.get(), data_.get(), keep);
        adopt(std::move(fresh), keep);
    }
}

void ByteArray::trimLeft(unsigned char byte)
{
    uint32_t skip = 0;
    while (skip < length_ && data_[skip] == byte) {
        ++skip;
    }
    // remove() raises for a bad offset but accepts this range, because skip is at most the length.
    if (skip != 0) {
        remove(0, skip);
    }
}

void ByteArray::reverse() noexcept
{
    // Works in place, so no old block arises that would need wiping.
    if (length_ > 1) {
        std::reverse(data_.get(), data_.get() + length_);
    }
}

uint16_t ByteArray::getUInt16LE(uint32_t offset) const
{
    if (uint64_t(offset) + 2 > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    // Low byte first: 34 12 gives 0x1234.
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
}

uint16_t ByteArray::getUInt16(uint32_t offset) const
{
    if (uint64_t(offset) + 2 > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    // High byte first: 12 34 gives 0x1234.
    return static_cast<uint16_t>((data_[offset] << 8) | data_[offset + 1]);
}

uint32_t ByteArray::getUInt24(uint32_t offset) const
{
    if (uint64_t(offset) + 3 > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    // The bytes 01 02 03 give 0x010203; the top 8 bits of the result are zero.
    return (uint32_t(data_[offset]) << 16) | (uint32_t(data_[offset + 1]) << 8) | data_[offset + 2];
}

uint32_t ByteArray::getUInt32(uint32_t offset) const
{
    if (uint64_t(offset) + 4 > length_) {
        fail(MessageId::OffsetLengthBiggerThanByteArray);
    }
    // The bytes are widened to unsigned before shifting, since a first byte of 0x80 or more would
    // not fit a signed int after a shift by 24.
    return (uint32_t(data_[offset]) << 24) | (uint32_t(data_[offset + 1]) << 16) |
           (uint32_t(data_[offset + 2]) << 8) | data_[offset + 3];
}

std::string ByteArray::toStdString() const
{
    return length_ == 0 ? std::string()
                        : std::string(reinterpret_cast<const char*>(data_.get()), length_);
}

std::string ByteArray::toStdString(uint32_t offset, uint32_t count) const
{
    if (offset >= length_) {
        fail(MessageId::OffsetOutBounds);
    }
    // A count reaching past the end is shortened instead of raising; only the offset is strict.
    count = std::min(count, length_ - offset);
    const char* begin = reinterpret_cast<const char*>(data_.get()) + offset;
    // The text stops before the first zero byte: 41 42 00 43 read from offset 0 with count 10
    // gives "AB". The overload without arguments keeps zero bytes.
    const void* zero = std::memchr(begin, 0, count);
    return std::string(begin, zero ? static_cast<const char*>(zero) - begin : count);
}

std::string ByteArray::toHexString() const
{
    std::string out;
    appendHexString(data_.get(), length_, out);
    return out;
}

void ByteArray::appendHexString(const unsigned char* data, size_t length, std::string& out)
{
    const size_t start = out.size();
    // Room for two characters per byte is made once behind the existing text, and the digits are
    // then written straight into it.
    out.resize(start + length * 2);
    char* hex = out.data() + start;
    for (size_t i = 0; i < length; ++i) {
        *hex++ = hexDigitChar(data[i] >> 4);
        *hex++ = hexDigitChar(data[i]);
    }
}

std::string ByteArray::toDigitString() const
{
    std::string out;
    out.reserve(size_t(length_) * 2);
    for (uint32_t i = 0; i < length_; ++i) {
        // Each nibble becomes one character, high one first: 0x12 gives "12". Nibbles above 9 are
        // not turned into letters; 0x3F gives "3?".
        out += static_cast<char>((data_[i] >> 4) | 0x30);
        out += static_cast<char>((data_[i] & 0x0F) | 0x30);
    }
    return out;
}

long ByteArray::toLong() const
{
    // The bytes have no terminating zero, which strtol needs, so they are copied into a string
    // first. Parsing stops at the first character that does not fit: "0042x" gives 42, and text
    // without digits gives 0.
    const std::string text = toStdString();
    return std::strtol(text.c_str(), nullptr, 10);
}

void ByteArray::clear() noexcept
{
    // Leaves the array without storage; the sensitive flag stays set for later content.
    adopt(nullptr, 0);
}

void ByteArray::moveFrom(ByteArray& other) noexcept
{
    if (this == &other) {
        return;
    }
    adopt(std::move(other.data_), std::exchange(other.length_, 0));
    // Unlike move assignment, this does not lose the flag of the target: the result is sensitive
    // if either array was.
    sensitive_ = sensitive_ || other.sensitive_;
}

} // namespace SecurityApi
