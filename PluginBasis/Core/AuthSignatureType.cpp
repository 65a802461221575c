#include "Core/AuthSignatureType.h"

#include "Common/HashFunctions.h"
#include "Common/NotSupportedException.h"

#include <array>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

const char* const kSource = "PluginBasis/AuthSignatureType";

struct Entry {
    std::string_view name;
    int32_t paddingKind; // -1: refused
    int32_t hashKind;
};

constexpr std::array<Entry, 12> kTypes = {{{"X001", 1, 0},
                                           {"X002", 1, 1},
                                           {"DES1", -1, -1},
                                           {"RDH1", 3, 2},
                                           {"RDH2", 2, 2},
                                           {"RDH3", 1, 0},
                                           {"RDH5", 1, 0},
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

[[noreturn]] void refuse(int32_t code, int32_t line)
{
    throw SecurityApi::NotSupportedException(
        "invalid type '" + AuthSignatureType::nameOf(code) + "' for auth signature", line, kSource);
}

} // namespace

AuthSignatureType::AuthSignatureType(int32_t code) : code_(code)
{
    const Entry* entry = entryOf(code);
    if (entry == nullptr || entry->paddingKind < 0) {
        refuse(code, __LINE__);
    }
    paddingKind_ = entry->paddingKind;
    hashKind_ = entry->hashKind;
    firstSpecial_ = code == RDH7 || code == RDH9;
    secondSpecial_ = code == RDH1;
}

std::string AuthSignatureType::nameOf(int32_t code)
{
    const Entry* entry = entryOf(code);
    return std::string(entry != nullptr ? entry->name : "unknown");
}

HashFunction AuthSignatureType::getHashFunction() const
{
    switch (hashKind_) {
    case 0:
        return &SecurityApi::sha1;
    case 1:
        return &SecurityApi::sha256;
    case 2:
        return &SecurityApi::ripemd160;
    default:
        refuse(code_, __LINE__);
    }
}

} // namespace ZeroradaRudazazUdozar
