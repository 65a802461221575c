/*
 * Takes a key file apart into its top-level records, checks its MAC and puts a new file together.
 * split only collects the records; comparing the MAC is left to macMatches, which gets the stored
 * value as an argument. write computes the MAC last, over all that it has appended so far, and
 * macMatches recomputes it over the same range.
 */
#include "RdhDisk/RdhDiskFileLayout.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"

#include <openssl/crypto.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileLayout"};

// The bytes an element has besides its value: a 20-byte MAC makes an element of 4 + 20 = 24 bytes.
constexpr uint32_t kElementFraming = 2 + 2;

RdhTlvCodec::Element theOne(const ByteArray& file, const ByteArray& tag, const char* name)
{
    std::vector<RdhTlvCodec::Element> found = RdhTlvCodec::findAll(file, tag);
    // A missing record and a duplicate one fail alike.
    if (found.size() != 1) {
        raise<SecurityFileException>(kSource, MessageId::ErrorReadingSecurityFileTag, name);
    }
    return std::move(found.front());
}

} // namespace

RdhDiskFileLayout::Parts RdhDiskFileLayout::split(const ByteArray& file, RdhDiskFileHeader& header)
{
    header.parse(theOne(file, RdhTlvCodec::headerTag(), "tlvHead"));
    Parts parts;
    parts.bankConnections = RdhTlvCodec::findAll(file, RdhTlvCodec::bankConnectionTag());
    parts.bankKeys = RdhTlvCodec::findAll(file, RdhTlvCodec::bankKeyTag());
    parts.date = theOne(file, RdhTlvCodec::dateTag(), "tlvDate");
    parts.mac = theOne(file, RdhTlvCodec::macTag(), "tlvMac");
    return parts;
}

bool RdhDiskFileLayout::macMatches(const ByteArray& file, const ByteArray& storedMac,
                                   const ByteArray& macKey, const RdhKeyDerivation& derivation)
{
    const uint32_t macElement = kElementFraming + derivation.getMacLength();
    // Keeps the subtraction below from wrapping around on a short file, and the comparison from
    // reading past the stored MAC.
    if (file.size() < macElement || storedMac.size() != derivation.getMacLength()) {
        return false;
    }
    // Of a 1000-byte file with a 20-byte MAC, the first 976 bytes are covered.
    const ByteArray covered = file.subArray(0, file.size() - macElement);
    const ByteArray mac = derivation.computeMac(macKey, covered);
    // Takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(mac.get(), storedMac.get(), mac.size()) == 0;
}

ByteArray RdhDiskFileLayout::write(const ByteArray& headerValue,
                                   const std::vector<ByteArray>& bankConnectionValues,
                                   const std::vector<ByteArray>& bankKeyValues,
                                   const ByteArray& dateValue, const ByteArray& macKey,
                                   const RdhKeyDerivation& derivation)
{
    ByteArray file = RdhTlvCodec::encode(headerValue, RdhTlvCodec::headerTag());
    for (const ByteArray& value : bankConnectionValues) {
        file.append(RdhTlvCodec::encode(value, RdhTlvCodec::bankConnectionTag()));
    }
    for (const ByteArray& value : bankKeyValues) {
        file.append(RdhTlvCodec::encode(value, RdhTlvCodec::bankKeyTag()));
    }
    file.append(RdhTlvCodec::encode(dateValue, RdhTlvCodec::dateTag()));
    // The MAC is computed before append changes the file, so it does not cover its own element.
    file.append(RdhTlvCodec::encode(derivation.computeMac(macKey, file), RdhTlvCodec::macTag()));
    return file;
}

} // namespace SecurityApi
