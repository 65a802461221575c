// The BDB card's records as the card hands them over: the first byte picks
// the kind (even: a 121-byte IPF record of a public key, odd: an 8-byte
// key-log descriptor), the rest is the answer. A record is either refused
// through one of the library's own exceptions or read; an IPF record that
// reads builds into 121 bytes that read as the same key, and a descriptor
// gives back the bytes it was read from, with a number and version that
// read as decimal values below 1000.

#include "BdbCard/BdbCardDF_BANKING_IPFRecord.h"
#include "BdbCard/BdbCardKeyDescriptor.h"
#include "Common/Values/ByteArray.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace SecurityApi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const ByteArray bytes(data + 1, static_cast<uint32_t>(size - 1));
    if (data[0] % 2 == 1) {
        static_cast<void>(ZsFuzz::ownFailureOf("reading a key-log descriptor", [&] {
            const BdbCardKeyDescriptor descriptor(bytes);
            ZsFuzz::check(descriptor.toByteArray() == bytes.subArray(0, 8),
                          "a descriptor gives back the bytes it was read from");
            for (const ByteArray& field : {descriptor.getNumber(), descriptor.getVersion()}) {
                const int32_t value = BdbCardKeyDescriptor::decimalValue(field);
                ZsFuzz::check(value >= 0 && value < 1000,
                              "a three-byte number or version reads below 1000");
            }
        }));
        return 0;
    }
    static_cast<void>(ZsFuzz::ownFailureOf("reading an IPF record", [&] {
        const BdbCardDF_BANKING_IPFRecord record(bytes);
        ByteArray built;
        const auto refused = ZsFuzz::ownFailureOf("building an IPF record read",
                                                  [&] { built = record.toByteArray(); });
        if (refused) {
            ZsFuzz::check(record.getModulus().size() > BdbCardDF_BANKING_IPFRecord::kMaxModulus,
                          "only a modulus over 96 bytes is refused");
            return;
        }
        ZsFuzz::check(built.size() == BdbCardDF_BANKING_IPFRecord::kLength,
                      "a record builds into 121 bytes");
        const BdbCardDF_BANKING_IPFRecord again(built);
        ZsFuzz::check(again.getKeyNumber() == record.getKeyNumber() &&
                          again.getAlgorithm() == record.getAlgorithm() &&
                          again.getUsage() == record.getUsage() &&
                          again.getModulus() == record.getModulus(),
                      "a built record reads as the record it came from");
        BdbCardDF_BANKING_IPFRecord normalised(record);
        static_cast<void>(ZsFuzz::ownFailureOf("normalising an IPF record",
                                               [&] { normalised.normaliseAlgorithm(); }));
    }));
    return 0;
}
