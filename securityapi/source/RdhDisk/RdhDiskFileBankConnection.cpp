/*
 * Raises the failures of a bank connection record outside its template, so the variants share one
 * set of messages. The default argument for `where` is evaluated at the call, so an error carries
 * the line of the record's operation.
 */
#include "RdhDisk/RdhDiskFileBankConnection.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi::RdhBankConnectionChecks {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileBankConnection"};

// Two kinds of key, each current or buffered: 2 x 2 = 4.
constexpr size_t kMaxKeyEntries = 4;

} // namespace

void requireOneData(size_t count, SourceLine where)
{
    if (count != 1) {
        raise<SecurityFileException>({kSource, where}, MessageId::ErrorReadingBankDataTagBv);
    }
}

void requireEntryCount(size_t count, SourceLine where)
{
    // Zero passes, since an access without keys is written with no entries. A lone entry is
    // refused because current keys come in pairs.
    if (count == 1 || count > kMaxKeyEntries) {
        raise<SecurityFileException>({kSource, where},
                                     MessageId::ErrorReadingSecurityFileNumberKeyEntries);
    }
}

void raiseTagInvalid(SourceLine where)
{
    raise<TagNotFoundException>({kSource, where}, MessageId::TagInvalid);
}

void raiseKeyMissing(MessageId id, SourceLine where)
{
    raise<KeyNotFoundException>({kSource, where}, id);
}

void raiseUnpairedKeys(SourceLine where)
{
    raise<SecurityFileException>({kSource, where},
                                 MessageId::ErrorWritingSecurityFileKeyEntriesInvalid);
}

void requireUserId(const ByteArray& userId, SourceLine where)
{
    // The generate methods check this first, so the record is unchanged when it throws.
    if (userId.empty()) {
        raise<SequenceException>({kSource, where}, MessageId::UserIdSetPriorKeyGeneration);
    }
}

} // namespace SecurityApi::RdhBankConnectionChecks
