/*
 * Finds signature type rows by code and computes the digests that the types prescribe. The name
 * lookup and the checked row access share entryOf, the one place that tests a code against the
 * table; the first falls back to a fixed word, the second throws. HashFunction uses one-call
 * functions for most whole arrays and a DigestStream for data in pieces, and both ways must give
 * the same value for the same bytes.
 */
#include "Core/SignatureTypeValue.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

namespace {

const SignatureTypeEntry* entryOf(std::span<const SignatureTypeEntry> table, int32_t code)
{
    // Negative codes have to be caught before the cast to size_t below, which would turn them into
    // huge indexes. With an empty table every code is outside.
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
    if (entry == nullptr) {
        // The code is already known to be outside the table, so the message reads "invalid type
        // 'unknown' for ...". The call does not return, which is why the entry can be dereferenced
        // below.
        refuseSignatureType(signatureTypeName(table, code), purpose, site);
    }
    return *entry;
}

SecurityApi::ByteArray HashFunction::operator()(const SecurityApi::ByteArray& data) const
{
    switch (algorithm_) {
    case SecurityApi::HashAlgorithmSha1:
        if (!withoutLineBreaks_) {
            return SecurityApi::sha1(data);
        }
        break;
    case SecurityApi::HashAlgorithmSha256:
        return withoutLineBreaks_ ? SecurityApi::sha256WithoutLineBreaks(data)
                                  : SecurityApi::sha256(data);
    case SecurityApi::HashAlgorithmRipemd160:
        return withoutLineBreaks_ ? SecurityApi::ripemd160WithoutLineBreaks(data)
                                  : SecurityApi::ripemd160(data);
    }
    // Only a filtered SHA-1 is left, which no signature type asks for.
    SecurityApi::DigestStream stream(algorithm_, withoutLineBreaks_);
    stream.update(data.get(), data.size());
    return stream.finish();
}

SecurityApi::ByteArray HashFunction::operator()(const SecurityApi::PieceSource& data) const
{
    SecurityApi::DigestStream stream(algorithm_, withoutLineBreaks_);
    // The lambda holds the stream by reference, so all pieces go into one digest; finish may only
    // follow once the source has handed out the last of them.
    data([&stream](std::string_view piece) { stream.update(piece); });
    return stream.finish();
}

std::optional<HashFunction> plainHashFunction(int32_t hashKind)
{
    switch (hashKind) {
    case 0:
        return HashFunction(SecurityApi::HashAlgorithmSha1, false);
    case 1:
        return HashFunction(SecurityApi::HashAlgorithmSha256, false);
    case 2:
        return HashFunction(SecurityApi::HashAlgorithmRipemd160, false);
    // Another kind is not an error here; the caller has to test the optional before using it.
    default:
        return std::nullopt;
    }
}

} // namespace ZeroradaRudazazUdozar
