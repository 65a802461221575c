#include "Core/DigitalSignatureType.h"

#include "Common/HashFunctions.h"
#include "Common/NotSupportedException.h"

#include <array>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

const char* const kSource = "PluginBasis/DigitalSignatureType";

struct Entry {
    std::string_view name;
    int32_t paddingKind; // -1: refused
    int32_t hashKind;
};

constexpr std::array<Entry, 13> kTypes = {{{"A004", 2, 2},
                                           {"A005", 1, 1},
                                           {"A006", 0, 1},
                                           {"DES1", -1, -1},
                                           {"RDH1", 3, 2},
                                           {"RDH2", 2, 2},
                                           {"RDH3", 2, 2},
                                           {"RDH5", 2, 2},
                                           {"RDH6", 1, 1},
                                           {"RDH7", 0, 1},
                                           {"RDH8", 1, 1},
                                           {"RDH9", 0, 1},
                                           {"RDH10", 0, 1}}};

const Entry* entryOf(int32_t code)
{
    if (code < 0 || code >= static_cast<int32_t>(kTypes.size())) {
        return nullptr;
    }
    return &kTypes[static_cast<size_t>(code)];
}

[[noreturn]] void refuseHash(int32_t code, int32_t line)
{
    throw SecurityApi::NotSupportedException("invalid type '" + DigitalSignatureType::nameOf(code) +
                                                 "' for dig signature",
                                             line, kSource);
}

} // namespace

DigitalSignatureType::DigitalSignatureType(int32_t code) : code_(code)
{
    const Entry* entry = entryOf(code);
    if (entry == nullptr || entry->paddingKind < 0) {
        throw SecurityApi::NotSupportedException(
            "invalid type '" + nameOf(code) + "' for digital signature", __LINE__, kSource);
    }
    paddingKind_ = entry->paddingKind;
    hashKind_ = entry->hashKind;
    ebics_ = code == A004 || code == A005 || code == A006;
    firstSpecial_ = code == A006;
    secondSpecial_ = code == RDH1;
}

std::string DigitalSignatureType::nameOf(int32_t code)
{
    const Entry* entry = entryOf(code);
    return std::string(entry != nullptr ? entry->name : "unknown");
}

HashFunction DigitalSignatureType::getHashFunction() const
{
    switch (hashKind_) {
    case 0:
        if (!ebics_) {
            return &SecurityApi::sha1;
        }
        break;
    case 1:
        return ebics_ ? &SecurityApi::sha256WithoutLineBreaks : &SecurityApi::sha256;
    case 2:
        return ebics_ ? &SecurityApi::ripemd160WithoutLineBreaks : &SecurityApi::ripemd160;
    default:
        break;
    }
    refuseHash(code_, __LINE__);
}

HashFunction DigitalSignatureType::getUnfilteredHashFunction() const
{
    switch (hashKind_) {
    case 0:
        return &SecurityApi::sha1;
    case 1:
        return &SecurityApi::sha256;
    case 2:
        return &SecurityApi::ripemd160;
    default:
        refuseHash(code_, __LINE__);
    }
}

} // namespace ZeroradaRudazazUdozar
