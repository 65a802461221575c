// Notepad records of a SECCOS card as READ RECORD hands them over. The first
// byte picks the card's media type, which decides the version of an entry
// that names none; the rest is the record. A record is either refused
// through one of the library's own exceptions or read; a bank entry that
// reads builds again into a record that reads as the same entry, and builds
// into the same bytes a second time.

#include "Common/Values/ByteArray.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "SeccosCard/SeccosCardEF_NP_Record.h"

#include "support/FuzzCheck.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace SecurityApi;

namespace {

// The media types a started SECCOS card takes.
constexpr std::array<int32_t, 6> kMediaTypes{3, 8, 12, 13, 18, 19};

bool sameEntry(const SeccosCardEF_NP_Record& a, const SeccosCardEF_NP_Record& b)
{
    return a.isValid() == b.isValid() && a.isFree() == b.isFree() &&
           a.getVersion() == b.getVersion() && a.getBankName() == b.getBankName() &&
           a.getCountryCode() == b.getCountryCode() && a.getBankCode() == b.getBankCode() &&
           a.getHashValueInfo().toBytes() == b.getHashValueInfo().toBytes() &&
           a.getKeyStateContainer().encode() == b.getKeyStateContainer().encode() &&
           a.getCommunicationService() == b.getCommunicationService() &&
           a.getCommunicationAddress() == b.getCommunicationAddress() &&
           a.getCommunicationService2() == b.getCommunicationService2() &&
           a.getCommunicationAddress2() == b.getCommunicationAddress2() &&
           a.getUserId() == b.getUserId() && a.getCustomerId() == b.getCustomerId() &&
           a.getInfoUserKey() == b.getInfoUserKey();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int32_t mediaType = kMediaTypes[data[0] % kMediaTypes.size()];
    const ByteArray bytes(data + 1, static_cast<uint32_t>(size - 1));
    // The card is not needed to read bytes that are already there.
    SeccosCardDF_NOTEPAD_EF_NP notepad(nullptr);
    static_cast<void>(ZsFuzz::ownFailureOf("reading a notepad record", [&] {
        const SeccosCardEF_NP_Record record = notepad.parseRecord(bytes, mediaType);
        if (!record.isValid() || record.isFree()) {
            return;
        }
        ByteArray built;
        const auto refused = ZsFuzz::ownFailureOf("building a notepad record read",
                                                  [&] { built = notepad.buildRecord(record); });
        ZsFuzz::check(!refused.has_value(), "a bank entry that reads builds again");
        const SeccosCardEF_NP_Record again = notepad.parseRecord(built, mediaType);
        ZsFuzz::check(sameEntry(record, again), "a built entry reads as the entry it came from");
        ZsFuzz::check(notepad.buildRecord(again) == built, "a built entry builds the same bytes");
    }));
    return 0;
}
