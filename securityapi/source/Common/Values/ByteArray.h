#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace SecurityApi {

// Owned byte string with checked offsets. A sensitive array overwrites its
// bytes with zeros whenever it gives up storage, and arrays made from a
// sensitive one are sensitive too: PINs, private keys and message keys
// always travel in sensitive arrays.
//
// Empty comes in two forms, without storage and with zero-length storage;
// both have length 0. Only operator== tells them apart.
class ByteArray {
public:
    ByteArray() noexcept = default;
    ByteArray(const char* data, uint32_t length, bool sensitive = false);
    ByteArray(const void* data, uint32_t length, bool sensitive = false);
    ByteArray(const unsigned char* data, uint32_t length, bool sensitive = false)
        : ByteArray(static_cast<const void*>(data), length, sensitive)
    {
    }
    explicit ByteArray(unsigned char byte);
    // Bytes from first to last inclusive; message 55 when last lies before first.
    ByteArray(const unsigned char* first, const unsigned char* last, bool sensitive);
    explicit ByteArray(std::string_view text);
    explicit ByteArray(const std::string& text) : ByteArray(std::string_view(text)) {}
    ByteArray(uint32_t length, unsigned char fill);
    // The integer as `length` bytes, big-endian unless littleEndian is set;
    // bytes beyond the fourth follow the sign.
    ByteArray(int32_t value, uint32_t length, bool littleEndian);
    ByteArray(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    virtual ~ByteArray();

    static ByteArray fromHex(const char* text, uint32_t count);
    static ByteArray fromHex(std::string_view text)
    {
        return fromHex(text.data(), static_cast<uint32_t>(text.size()));
    }

    ByteArray& operator=(const ByteArray& other);
    ByteArray& operator=(ByteArray&& other) noexcept;

    bool operator==(const ByteArray& other) const noexcept;
    bool operator!=(const ByteArray& other) const noexcept { return !(*this == other); }

    unsigned char& at(uint32_t position);
    const unsigned char& at(uint32_t position) const;

    void append(const ByteArray& other);
    void append(unsigned char byte);
    void replace(uint32_t offset, const ByteArray& other);
    void insert(uint32_t offset, const ByteArray& other);
    void remove(uint32_t offset, uint32_t count);
    ByteArray subArray(uint32_t offset, uint32_t count) const;
    void padRight(uint32_t total, unsigned char fill);
    void padLeft(uint32_t total, unsigned char fill);
    void trimRight(unsigned char byte);
    void trimLeft(unsigned char byte);
    void reverse() noexcept;

    uint16_t getUInt16LE(uint32_t offset) const;
    uint16_t getUInt16(uint32_t offset) const;
    uint32_t getUInt24(uint32_t offset) const;
    uint32_t getUInt32(uint32_t offset) const;

    std::string toStdString() const;
    std::string toStdString(uint32_t offset, uint32_t count) const;
    std::string toHexString() const;
    // The same hex text of bytes that need no array of their own, appended.
    static void appendHexString(const unsigned char* data, size_t length, std::string& out);
    std::string toDigitString() const;
    long toLong() const;

    void setSensitive() noexcept { sensitive_ = true; }
    bool isSensitive() const noexcept { return sensitive_; }
    void clear() noexcept;
    void moveFrom(ByteArray& other) noexcept;

    uint32_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }
    bool hasStorage() const noexcept { return data_ != nullptr; }
    unsigned char* get() noexcept { return data_.get(); }
    const unsigned char* get() const noexcept { return data_.get(); }

protected:
    // Replaces the storage by `fresh` of `length` bytes, wiping the old one.
    void adopt(std::unique_ptr<unsigned char[]> fresh, uint32_t length) noexcept;
    static std::unique_ptr<unsigned char[]> allocate(uint32_t length);

private:
    bool sensitive_ = false;
    std::unique_ptr<unsigned char[]> data_;
    uint32_t length_ = 0;
};

// Digit value of a hexadecimal character; no character is rejected.
int hexDigitValue(char c) noexcept;
// Upper-case hexadecimal character of a nibble.
char hexDigitChar(unsigned nibble) noexcept;

// Zeroes memory in a way the optimiser keeps.
void wipeMemory(void* data, size_t length) noexcept;

} // namespace SecurityApi
