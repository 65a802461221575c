/*
 * Computes the digest a signature type prescribes: the hash function is taken from the type and
 * applied to the data, then type name and digest go to traceHashValue. The digital routines differ
 * in whether they take the filtered or the unfiltered function, and the trace text names that
 * choice for EBICS types.
 */
#include "Signing/HashValues.h"

#include "Core/Tools.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

void traceHashValue(const HeapObjectPtr<Logger>& logger, const std::string& typeName,
                    const char* suffix, const ByteArray& digest)
{
    // A null logger drops the trace alone; the callers return their digest either way.
    if (logger == nullptr) {
        return;
    }
    // A view on the digest's own bytes, needed just for the call of toHex below.
    const std::string_view bytes(reinterpret_cast<const char*>(digest.get()), digest.size());
    logger->debug(std::string("HashValue computed.\n") + "SignatureType : " + typeName + suffix +
                  "\n" + "HashValue     : " + Tools::toHex(bytes));
}

} // namespace

ByteArray computeDigitalHashValue(HeapObjectPtr<Logger> logger, DigitalSignatureType type,
                                  const ByteArray& data)
{
    const ByteArray digest = type.getHashFunction()(data);
    traceHashValue(logger, type.getName(), type.isEbics() ? " (with hashing filter)" : "", digest);
    return digest;
}

ByteArray computeDigitalHashValue(HeapObjectPtr<Logger> logger, DigitalSignatureType type,
                                  const SecurityApi::PieceSource& data)
{
    // The hash function draws the pieces itself, so the source's code runs inside this call. With
    // a digital signer, fillOrderData relies on that to encode the same bytes while they are
    // hashed.
    const ByteArray digest = type.getHashFunction()(data);
    traceHashValue(logger, type.getName(), type.isEbics() ? " (with hashing filter)" : "", digest);
    return digest;
}

ByteArray computeDigitalHashValueWithoutFilter(HeapObjectPtr<Logger> logger,
                                               DigitalSignatureType type, const ByteArray& data)
{
    const ByteArray digest = type.getUnfilteredHashFunction()(data);
    traceHashValue(logger, type.getName(), type.isEbics() ? " (without hashing filter)" : "",
                   digest);
    return digest;
}

ByteArray computeAuthHashValue(HeapObjectPtr<Logger> logger, AuthSignatureType type,
                               const ByteArray& data)
{
    const ByteArray digest = type.getHashFunction()(data);
    traceHashValue(logger, type.getName(), "", digest);
    return digest;
}

ByteArray computeAuthHashValue(HeapObjectPtr<Logger> logger, AuthSignatureType type,
                               const SecurityApi::PieceSource& data)
{
    const ByteArray digest = type.getHashFunction()(data);
    traceHashValue(logger, type.getName(), "", digest);
    return digest;
}

} // namespace ZeroradaRudazazUdozar
