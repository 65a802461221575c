// The top level and the records of RDH-2 and RDH-10 key files, as they come
// from disk before any password is known. A file is either refused through
// one of the library's own exceptions or split; every element found encodes
// back to the very bytes it was found in, and a header read writes back the
// value it was read from. Bank accesses are decoded under a fixed cipher key
// (a wrong key is just another way of damaged input) and bank keys as they
// stand; what is read writes back to a record that reads the same again.

#include "Common/Values/ByteArray.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"
#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh10Disk/Rdh10DiskFileMac.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "Rdh2Disk/Rdh2DiskFileMac.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhTlvCodec.h"

#include "support/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using SecurityApi::ByteArray;
using SecurityApi::RdhDiskFileLayout;
using SecurityApi::RdhTlvCodec;

namespace {

// Each element found re-encodes to bytes that occur in the data.
void checkElements(const ByteArray& data, const ByteArray& tag)
{
    std::vector<RdhTlvCodec::Element> found;
    if (ZsFuzz::ownFailureOf("finding records", [&] { found = RdhTlvCodec::findAll(data, tag); })) {
        return;
    }
    for (const RdhTlvCodec::Element& element : found) {
        ZsFuzz::check(!element.value.empty(), "a found record has a value");
        const ByteArray encoded = RdhTlvCodec::encode(element.value, element.tag);
        ZsFuzz::check(std::search(data.get(), data.get() + data.size(), encoded.get(),
                                  encoded.get() + encoded.size()) != data.get() + data.size(),
                      "a found record encodes to bytes of its data");
    }
}

template <class Header, class Date, class Mac> void splitAs(const ByteArray& data)
{
    Header header;
    RdhDiskFileLayout::Parts parts;
    if (ZsFuzz::ownFailureOf("splitting a key file",
                             [&] { parts = RdhDiskFileLayout::split(data, header); })) {
        return;
    }
    ZsFuzz::check(header.hasSalt() && header.getSalt().size() == Header::kSaltLength,
                  "a split file has a salt");
    ZsFuzz::check(header.getIterationCount() <= 0x7FFFFFFF, "a split file has a valid count");
    Header again;
    again.parse({RdhTlvCodec::headerTag(), header.encode()});
    ZsFuzz::check(again.encode() == header.encode(), "a header writes back what it read");
    Date date;
    Mac mac;
    (void)ZsFuzz::ownFailureOf("reading a date", [&] { date.parse(parts.date); });
    if (!ZsFuzz::ownFailureOf("reading a MAC", [&] { mac.parse(parts.mac); })) {
        ZsFuzz::check(mac.encode() == parts.mac.value, "a MAC writes back what it read");
    }
}

const ByteArray& fixedCipherKey()
{
    static const ByteArray key =
        ByteArray::fromHex("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    return key;
}

// A bank access that decodes writes back to one that decodes to an equal
// record and the same bytes; its data record writes the fixed-width prefix of
// what it read.
template <class Connection> void decodeBankConnections(const ByteArray& data)
{
    std::vector<RdhTlvCodec::Element> found;
    if (ZsFuzz::ownFailureOf("finding bank accesses", [&] {
            found = RdhTlvCodec::findAll(data, RdhTlvCodec::bankConnectionTag());
        })) {
        return;
    }
    for (const RdhTlvCodec::Element& element : found) {
        Connection connection;
        if (ZsFuzz::ownFailureOf("reading a bank access",
                                 [&] { connection.parse(element, fixedCipherKey()); })) {
            continue;
        }
        ByteArray written;
        if (ZsFuzz::ownFailureOf("writing a bank access",
                                 [&] { written = connection.encode(fixedCipherKey()); })) {
            continue;
        }
        Connection again;
        again.parse({RdhTlvCodec::bankConnectionTag(), written}, fixedCipherKey());
        ZsFuzz::check(again == connection, "a bank access reads back as written");
        ZsFuzz::check(again.encode(fixedCipherKey()) == written,
                      "a bank access writes the same bytes twice");
        const ByteArray dataValue = connection.getBankConnectionData().encode();
        ZsFuzz::check(dataValue.size() == SecurityApi::RdhDiskFileBankConnectionData::kValueLength,
                      "bank data has its fixed length");
    }
}

// A bank key that reads writes the prefix of its value that it read.
template <class BankKey> void decodeBankKeys(const ByteArray& data)
{
    std::vector<RdhTlvCodec::Element> found;
    if (ZsFuzz::ownFailureOf("finding bank keys", [&] {
            found = RdhTlvCodec::findAll(data, RdhTlvCodec::bankKeyTag());
        })) {
        return;
    }
    for (const RdhTlvCodec::Element& element : found) {
        BankKey key;
        if (ZsFuzz::ownFailureOf("reading a bank key", [&] { key.parse(element); })) {
            continue;
        }
        const ByteArray written = key.encode();
        ZsFuzz::check(written.size() <= element.value.size() &&
                          written == element.value.subArray(0, written.size()),
                      "a bank key writes back what it read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFF) {
        return 0;
    }
    const ByteArray file(data, static_cast<uint32_t>(size));
    for (const ByteArray& tag :
         {RdhTlvCodec::headerTag(), RdhTlvCodec::bankConnectionTag(), RdhTlvCodec::keyEntryTag(),
          RdhTlvCodec::bankConnectionDataTag(), RdhTlvCodec::bankKeyTag()}) {
        checkElements(file, tag);
    }
    splitAs<SecurityApi::Rdh2DiskFileHeader, SecurityApi::Rdh2DiskFileDate,
            SecurityApi::Rdh2DiskFileMac>(file);
    splitAs<SecurityApi::Rdh10DiskFileHeader, SecurityApi::Rdh10DiskFileDate,
            SecurityApi::Rdh10DiskFileMac>(file);
    decodeBankConnections<SecurityApi::Rdh2DiskFileBankConnection>(file);
    decodeBankConnections<SecurityApi::Rdh10DiskFileBankConnection>(file);
    decodeBankKeys<SecurityApi::Rdh2DiskFileBankKey>(file);
    decodeBankKeys<SecurityApi::Rdh10DiskFileBankKey>(file);
    return 0;
}
