#include "Core/SignatureTypeValue.h"

#include "Common/HashFunctions.h"
#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

namespace {

const SignatureTypeEntry* entryOf(std::span<const SignatureTypeEntry> table, int32_t code)
{
    if (code < 0 || code >= static_cast<int32_t>(table.size())) {
        return nullptr;
    }
    return &table[static_cast<size_t>(code)];
}

} // namespace

std::string signatureTypeName(std::span<const SignatureTypeEntry> table, int32_t code)
{
    const SignatureTypeEntry* entry = entryOf(table, code);
    return std::string(entry != nullptr ? entry->name : "unknown");
}

void refuseSignatureType(const std::string& name, std::string_view purpose,
                         SecurityApi::RaiseSite site)
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        site, "invalid type '" + name + "' for " + std::string(purpose));
}

const SignatureTypeEntry& acceptedSignatureType(std::span<const SignatureTypeEntry> table,
                                                int32_t code, std::string_view purpose,
                                                SecurityApi::RaiseSite site)
{
    const SignatureTypeEntry* entry = entryOf(table, code);
    if (entry == nullptr || entry->paddingKind < 0) {
        refuseSignatureType(signatureTypeName(table, code), purpose, site);
    }
    return *entry;
}

HashFunction plainHashFunction(int32_t hashKind)
{
    switch (hashKind) {
    case 0:
        return &SecurityApi::sha1;
    case 1:
        return &SecurityApi::sha256;
    case 2:
        return &SecurityApi::ripemd160;
    default:
        return nullptr;
    }
}

} // namespace ZeroradaRudazazUdozar
