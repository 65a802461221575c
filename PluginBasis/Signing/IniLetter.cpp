/*
 * Holds the data of a key letter and derives from it what is printed: padded key values, date and
 * time texts and the key's hash value. The creation time is taken once in the constructor, so both
 * texts describe the same moment however often they are asked for. The hash value starts from the
 * stored key values and not from the padded ones, because the authentication type decides how they
 * are laid out.
 */
#include "Signing/IniLetter.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/AuthSignatureType.h"

#include <cstdio>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::ByteArray;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/IniLetter"};

// Letters print every key of up to 2048 bits in the same 256 bytes.
constexpr uint32_t kPaddedLength = 256;
// RDH-1 keys have at most 1024 bits.
constexpr uint32_t kRdh1PartLength = 128;

ByteArray withoutLeadingZeros(const ByteArray& value)
{
    ByteArray result(value);
    result.trimLeft(0);
    return result;
}

ByteArray paddedTo(const ByteArray& value, uint32_t length)
{
    ByteArray result(value);
    result.padLeft(length, 0);
    return result;
}

// Lower-case hexadecimal digits without leading "0" digits, as the EBICS
// key-hash text writes a number.
std::string numberText(const ByteArray& value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(value.size() * 2);
    for (uint32_t i = 0; i < value.size(); ++i) {
        text += kDigits[value.get()[i] >> 4];
        text += kDigits[value.get()[i] & 0x0F];
    }
    // Digits are dropped here, not bytes: 01 00 01 is written as "010001" and becomes "10001". A
    // value of zero or without bytes gives an empty text.
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

ByteArray concatenated(ByteArray first, const ByteArray& second)
{
    first.append(second);
    return first;
}

std::tm localTimeOf(std::time_t time)
{
    // localtime_r fills this local structure instead of one shared between threads. Should the
    // conversion fail, the zeros set here remain.
    std::tm local{};
    ::localtime_r(&time, &local);
    return local;
}

} // namespace

IniLetter::IniLetter(int32_t kind, ByteArray modulus, ByteArray exponent, int32_t keyNumber,
                     int32_t keyVersion, std::string recipient, std::string userId,
                     SecurityMethod securityMethod)
    : kind_(kind), modulus_(std::move(modulus)), exponent_(std::move(exponent)),
      keyNumber_(keyNumber), keyVersion_(keyVersion), recipient_(std::move(recipient)),
      userId_(std::move(userId)), securityMethod_(std::move(securityMethod)),
      creationTime_(std::time(nullptr))
{
}

ByteArray IniLetter::getPaddedModulus() const
{
    // A value of 256 bytes or more is returned unpadded, so a longer key takes more lines on
    // paper.
    return modulus_.size() < kPaddedLength ? paddedTo(modulus_, kPaddedLength) : modulus_;
}

ByteArray IniLetter::getPaddedExponent() const
{
    return exponent_.size() < kPaddedLength ? paddedTo(exponent_, kPaddedLength) : exponent_;
}

ByteArray IniLetter::getPublicKeyHash() const
{
    // The exponent comes first here but second in the constructor. Both have the same type, so the
    // compiler would not notice a swap.
    return computePublicKeyHash(exponent_, modulus_, securityMethod_);
}

std::string IniLetter::getDateText() const
{
    const std::tm local = localTimeOf(creationTime_);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900: month 4 prints as 05, year 99 as 1999.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

std::string IniLetter::getTimeText() const
{
    const std::tm local = localTimeOf(creationTime_);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

ByteArray IniLetter::computePublicKeyHash(const ByteArray& exponent, const ByteArray& modulus,
                                          const SecurityMethod& securityMethod)
{
    const ByteArray e = withoutLeadingZeros(exponent);
    const ByteArray m = withoutLeadingZeros(modulus);
    switch (securityMethod.getAuthSignatureType().getCode()) {
    case AuthSignatureType::X001:
        // Exponent 01 00 01 and modulus C3 5A are hashed as the text "10001 c35a".
        return SecurityApi::sha1(ByteArray(numberText(e) + " " + numberText(m)));
    case AuthSignatureType::X002:
        return SecurityApi::sha256(ByteArray(numberText(e) + " " + numberText(m)));
    case AuthSignatureType::RDH1:
        return SecurityApi::ripemd160(
            concatenated(paddedTo(e, kRdh1PartLength), paddedTo(m, kRdh1PartLength)));
    case AuthSignatureType::RDH2:
    case AuthSignatureType::RDH3:
    case AuthSignatureType::RDH5:
        // The padding follows the trimmed modulus: with 256 bytes of it, a 3-byte exponent gets
        // 253 zero bytes and the digest runs over 512 bytes.
        return SecurityApi::ripemd160(concatenated(paddedTo(e, m.size()), m));
    case AuthSignatureType::RDH6:
    case AuthSignatureType::RDH7:
    case AuthSignatureType::RDH8:
    case AuthSignatureType::RDH9:
    case AuthSignatureType::RDH10:
        return SecurityApi::sha256(concatenated(paddedTo(e, m.size()), m));
    default:
        // No value is returned after this call, so raise must not come back.
        SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                               "Security method not supported");
    }
}

} // namespace ZeroradaRudazazUdozar
