// The envelope and the records of RDH-1 key files, as they come from disk.
// A file is either refused through one of the library's own exceptions or
// split; every element found encodes back to bytes of its data. The user key
// rings are decoded under fixed file keys with their ring MAC made anew, so
// the fuzzer reaches the entries behind it; a ring that decodes writes back
// to one that decodes to the same keys. Bank connections write back the
// layout they read, bank keys the prefix of their value, and private key
// records are also fed in as plain records encrypted under the fixed key.

#include "CardCommon/TlvElement.h"
#include "Common/Crypto/Des.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileMac.h"
#include "Rdh1Disk/Rdh1DiskFilePrivateKey.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

#include "support/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace SecurityApi;

namespace {

// The keys of the seed files: password "fuzz.password", user id
// "FUZZUSER" and the suites' MAC-key constant.
struct FixedKeys {
    ByteArray keyName = userIdToKeyName(ByteArray(std::string_view("FUZZUSER")));
    ByteArray passwordKey =
        derivePasswordKey(ByteArray(std::string_view("fuzz.password")), keyName);
    ByteArray macKey =
        deriveMacKey(passwordKey, ByteArray::fromHex("5A53544553544B4559434F4E53543031"));
};

// Length, flag and count, the descriptor and a key pair without a private
// key.
constexpr uint32_t kShortestEntry = 4 + 11 + 288;

const FixedKeys& keys()
{
    static const FixedKeys fixed;
    return fixed;
}

bool occursIn(const ByteArray& data, const ByteArray& part)
{
    return std::search(data.get(), data.get() + data.size(), part.get(),
                       part.get() + part.size()) != data.get() + data.size();
}

TlvElementList elementsOf(const ByteArray& data, unsigned char tag)
{
    TlvElementList found;
    if (ZsFuzz::ownFailureOf("finding records", [&] { found = findRdh1TlvElements(data, tag); })) {
        return {};
    }
    for (const TlvElement& element : found) {
        ByteArray encoded = element.getValue();
        ZsFuzz::check(!encoded.empty(), "a found record has a value");
        addRdh1TlvHeader(encoded, tag);
        ZsFuzz::check(occursIn(data, encoded), "a found record encodes to bytes of its data");
    }
    return found;
}

void splitFile(const ByteArray& data)
{
    Rdh1DiskFileLayout::Parts parts;
    if (ZsFuzz::ownFailureOf("splitting a key file",
                             [&] { parts = Rdh1DiskFileLayout::split(data); })) {
        return;
    }
    ZsFuzz::check(parts.files.size() == 1 && parts.fileVersions.size() == 1 &&
                      parts.timestamps.size() == 1 && parts.macs.size() == 1,
                  "a split file has one envelope, version, time stamp and MAC");
    ZsFuzz::check(parts.envelope.size() == parts.files.front().getValue().size() + 3,
                  "the envelope is the F1 element");
    (void)Rdh1DiskFileLayout::macMatches(parts.envelope, parts.macs.front().getValue(),
                                         keys().macKey);
    (void)ZsFuzz::ownFailureOf("reading a version", [&] {
        Rdh1DiskFileFileVersion version;
        version.decode(parts.fileVersions.front());
        ZsFuzz::check(version.encode() == parts.fileVersions.front().getValue().subArray(0, 2),
                      "a version writes what it read");
    });
    (void)ZsFuzz::ownFailureOf("reading a time stamp", [&] {
        Rdh1DiskFileTimestamp timestamp;
        timestamp.decode(parts.timestamps.front());
    });
    (void)ZsFuzz::ownFailureOf("reading a MAC", [&] {
        Rdh1DiskFileMac mac;
        mac.decode(parts.macs.front());
        ZsFuzz::check(mac.encode() == parts.macs.front().getValue().subArray(0, 8),
                      "a MAC writes what it read");
    });
}

void decodeRing(const TlvElement& element)
{
    ByteArray value = element.getValue();
    if (value.size() < 13) {
        (void)ZsFuzz::ownFailureOf("reading a short ring", [&] {
            Rdh1DiskFileUserKeyRing ring(keys().keyName);
            ring.decode(element, keys().passwordKey, keys().macKey);
        });
        return;
    }
    value.replace(value.size() - 8,
                  Des::computeRetailMac(keys().macKey, value.subArray(5, value.size() - 13)));
    Rdh1DiskFileUserKeyRing ring(keys().keyName);
    if (ZsFuzz::ownFailureOf("reading a ring", [&] {
            ring.decode(TlvElement(ByteArray(kRdh1UserKeyRingTag), value), keys().passwordKey,
                        keys().macKey);
        })) {
        return;
    }
    // Each entry takes its descriptor and a key pair, so a ring holds no
    // more entries than its value has room for.
    ZsFuzz::check(uint64_t{ring.getUserKeys().count()} * kShortestEntry <= value.size(),
                  "a ring's entries fit in its value");
    ByteArray written;
    if (ZsFuzz::ownFailureOf("writing a ring",
                             [&] { written = ring.encode(keys().passwordKey, keys().macKey); })) {
        return;
    }
    ZsFuzz::check(written.getUInt32(9) == written.size() - 4, "a ring states its record length");
    Rdh1DiskFileUserKeyRing again(keys().keyName);
    again.decode(TlvElement(ByteArray(kRdh1UserKeyRingTag), written), keys().passwordKey,
                 keys().macKey);
    ZsFuzz::check(again.getUserKeys().count() == ring.getUserKeys().count(),
                  "a ring reads back its entries");
    for (uint16_t i = 0; i < ring.getUserKeys().count(); ++i) {
        ZsFuzz::check(again.getUserKeys().at(i).getKeyPair().getPrivateKey() ==
                          ring.getUserKeys().at(i).getKeyPair().getPrivateKey(),
                      "a ring reads back its keys");
    }
    ZsFuzz::check(again.encode(keys().passwordKey, keys().macKey).subArray(0, 53) ==
                      written.subArray(0, 53),
                  "a ring keeps its header");
}

void decodeConnections(const TlvElementList& found)
{
    for (const TlvElement& element : found) {
        Rdh1DiskFileBankConnection connection;
        if (ZsFuzz::ownFailureOf("reading a bank connection",
                                 [&] { connection.decode(element); })) {
            continue;
        }
        const ByteArray written = connection.encode();
        ZsFuzz::check(written == element.getValue().subArray(0, 125),
                      "a bank connection writes what it read");
        Rdh1DiskFileBankConnection again;
        again.decode(TlvElement(ByteArray(kRdh1BankConnectionTag), written));
        ZsFuzz::check(again == connection, "a bank connection reads back as written");
    }
}

void decodeBankKeys(const TlvElementList& found)
{
    for (const TlvElement& element : found) {
        Rdh1DiskFileBankKey key;
        if (ZsFuzz::ownFailureOf("reading a bank key", [&] { key.decode(element); })) {
            continue;
        }
        ZsFuzz::check(key.encode() == element.getValue().subArray(0, 300),
                      "a bank key writes what it read");
        (void)ZsFuzz::ownFailureOf("a bank key's type", [&] { (void)key.getKeyType(); });
    }
}

void decodePrivateKey(const ByteArray& data)
{
    if (data.empty()) {
        return;
    }
    const ByteArray encrypted =
        TripleDes::encrypt(keys().passwordKey, Padding::addFFPadding(data), ByteArray(8, 0));
    (void)ZsFuzz::ownFailureOf("reading a private key", [&] {
        Rdh1DiskFilePrivateKey record(encrypted, keys().passwordKey);
        (void)record.getModulus();
    });
    (void)ZsFuzz::ownFailureOf("reading an encrypted private key",
                               [&] { Rdh1DiskFilePrivateKey(data, keys().passwordKey); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x20000) {
        return 0;
    }
    const ByteArray file(data, static_cast<uint32_t>(size));
    splitFile(file);
    const TlvElementList envelopes = elementsOf(file, kRdh1FileTag);
    const ByteArray content = envelopes.empty() ? file : envelopes.front().getValue();
    for (const unsigned char tag : {kRdh1FileVersionTag, kRdh1TimestampTag, kRdh1MacTag}) {
        (void)elementsOf(content, tag);
    }
    for (const TlvElement& ring : elementsOf(content, kRdh1UserKeyRingTag)) {
        decodeRing(ring);
    }
    decodeConnections(elementsOf(content, kRdh1BankConnectionTag));
    decodeBankKeys(elementsOf(content, kRdh1BankKeyTag));
    decodePrivateKey(file.subArray(0, std::min<uint32_t>(file.size(), 2048)));
    return 0;
}
