/*
 * Answers questions about the three keys of DF_SIG from key descriptor records held in memory. The
 * getters go through findElement, which calls load on first use and then searches the kept copy.
 * Values therefore date from the last load: a signature counter does not move on until load is
 * called again.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_KEYD.h"

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardDF_SIG__EF_KEYD"};
constexpr unsigned char kDsRecord = 1;
constexpr unsigned char kAutRecord = 2;
constexpr unsigned char kKeRecord = 3;
constexpr unsigned char kKeyReferenceTag = 0x84;
constexpr unsigned char kKeKeyFlagTag = 0x90;
constexpr unsigned char kSignatureCounterTag = 0x91;

} // namespace

SeccosCardDF_SIG__EF_KEYD::SeccosCardDF_SIG__EF_KEYD(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0013"), "DF_SIG__EF_KEYD", 0), card_(card)
{
}

void SeccosCardDF_SIG__EF_KEYD::selectParent()
{
    card_->selectDF_SIG();
}

void SeccosCardDF_SIG__EF_KEYD::load()
{
    // Read all three before keeping any, so a missing record loads nothing.
    ByteArray ds = read(kDsRecord);
    ByteArray aut = read(kAutRecord);
    ByteArray ke = read(kKeRecord);
    // Record n is kept at index n - 1. The flag is set last, so if a read raises during the first
    // load, the next lookup tries again.
    records_[0] = std::move(ds);
    records_[1] = std::move(aut);
    records_[2] = std::move(ke);
    loaded_ = true;
}

ByteArray SeccosCardDF_SIG__EF_KEYD::findElement(unsigned char recordNumber, unsigned char tag)
{
    if (!loaded_) {
        load();
    }
    if (recordNumber < kDsRecord || recordNumber > kKeRecord) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    const TlvElementList found =
        TlvParserAndGenerator::findAll(records_[recordNumber - 1], ByteArray(tag));
    // A descriptor with the tag missing or repeated is treated as inconsistent, so no caller has
    // to choose between several values.
    if (found.size() != 1) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    return found.front().getValue();
}

ByteArray SeccosCardDF_SIG__EF_KEYD::getDsKeyReferenceTail()
{
    // The key reference is split in two: the head is the byte at index 0, and the tail starts
    // right after it.
    return findElement(kDsRecord, kKeyReferenceTag).subArray(1, 2);
}

ByteArray SeccosCardDF_SIG__EF_KEYD::getAutKeyReferenceTail()
{
    return findElement(kAutRecord, kKeyReferenceTag).subArray(1, 2);
}

ByteArray SeccosCardDF_SIG__EF_KEYD::getKeKeyReferenceTail()
{
    return findElement(kKeRecord, kKeyReferenceTag).subArray(1, 2);
}

unsigned char SeccosCardDF_SIG__EF_KEYD::getDsKeyReferenceHead()
{
    return findElement(kDsRecord, kKeyReferenceTag).at(0);
}

unsigned char SeccosCardDF_SIG__EF_KEYD::getAutKeyReferenceHead()
{
    return findElement(kAutRecord, kKeyReferenceTag).at(0);
}

unsigned char SeccosCardDF_SIG__EF_KEYD::getKeKeyReferenceHead()
{
    return findElement(kKeRecord, kKeyReferenceTag).at(0);
}

uint32_t SeccosCardDF_SIG__EF_KEYD::getKeKeyFlag()
{
    return findElement(kKeRecord, kKeKeyFlagTag).at(0);
}

uint32_t SeccosCardDF_SIG__EF_KEYD::getDsSignatureCounter()
{
    return signatureCounter(kDsRecord);
}

uint32_t SeccosCardDF_SIG__EF_KEYD::getAutSignatureCounter()
{
    return signatureCounter(kAutRecord);
}

uint32_t SeccosCardDF_SIG__EF_KEYD::signatureCounter(unsigned char recordNumber)
{
    const ByteArray value = findElement(recordNumber, kSignatureCounterTag);
    // The width has to be known before subtracting, as the start value depends on it: two bytes FF
    // F0 give 65535 - 65520 = 15, and three bytes FF FF F0 also give 15. A counter still at its
    // largest value gives 0.
    switch (value.size()) {
    case 2:
        return 0xFFFFu - value.getUInt16(0);
    case 3:
        return 0xFFFFFFu - value.getUInt24(0);
    case 4:
        return 0xFFFFFFFFu - value.getUInt32(0);
    // Any other width has no known start value, so no count can be derived.
    default:
        raise<ContentException>(kSource, MessageId::ReadingSignatureCounterFailed);
    }
}

} // namespace SecurityApi
