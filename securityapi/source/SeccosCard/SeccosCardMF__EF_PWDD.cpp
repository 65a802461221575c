/*
 * Searches the password descriptors record by record for a password id and returns the number
 * stored next to it. The search ends at the first match, at a refused read or after the last
 * record.
 */
#include "SeccosCard/SeccosCardMF__EF_PWDD.h"

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/CardCommandException.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr unsigned char kLastRecord = 10;

} // namespace

SeccosCardMF__EF_PWDD::SeccosCardMF__EF_PWDD(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0015"), "MF__EF_PWDD", 0), card_(card)
{
}

void SeccosCardMF__EF_PWDD::selectParent()
{
    card_->selectMF();
}

unsigned char SeccosCardMF__EF_PWDD::getRetryCounterRecordNumber(unsigned char passwordId)
{
    for (unsigned char number = 1; number <= kLastRecord; ++number) {
        ByteArray record;
        try {
            record = read(number);
        } catch (const CardCommandException&) {
            // The first record the card does not have ends the search.
            return 0;
        }
        TlvElementList found = TlvParserAndGenerator::findAll(record, ByteArray::fromHex("83"));
        // Tag 93 is tried only when the record has no 83; a record with neither is skipped and
        // does not end the search.
        if (found.empty()) {
            found = TlvParserAndGenerator::findAll(record, ByteArray::fromHex("93"));
        }
        if (found.empty()) {
            continue;
        }
        const ByteArray value = found.front().getValue();
        // For password id 3 the value 03 05 returns 5.
        if (value.size() == 2 && value.at(0) == passwordId) {
            return value.at(1);
        }
    }
    return 0;
}

} // namespace SecurityApi
