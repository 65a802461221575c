/*
 * Translates between the bytes of a notepad record and SeccosCardEF_NP_Record. An entry is an F0
 * element that holds a version (C0), one bank block (E1), one or two communication blocks (E2) and
 * at most one user block (E3). Reading runs from readRecord through parseRecord, which checks the
 * number and size of the blocks and hands their values to the three block readers; those fetch
 * their fields with findElements. Writing runs from writeRecord through buildRecord, which joins
 * the output of the four builders. Both directions have to agree on tags and on which fields are
 * optional, so a change to one needs its counterpart in the other.
 */
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardDF_NOTEPAD_EF_NP"};
constexpr unsigned char kShortId = 0x1A;
constexpr unsigned char kEntry = 0xF0;
constexpr unsigned char kFree = 0x00;
constexpr uint32_t kMaxRecord = 255;
// The block limits are the sums of the largest fields, with two bytes of tag and length for each.
// Version 001 bank block: 22 + 5 + 32 + 29 + 3 = 91. Version 002 has a hash field 12 bytes longer,
// hence 103. Communication: 3 + 52 = 55. User: 32 + 32 + 20 = 84. Changing a field bound in a
// block reader means changing the sum here as well.
constexpr uint32_t kMaxBankBlock001 = 91;
constexpr uint32_t kMaxBankBlock002 = 103;
constexpr uint32_t kMaxCommunicationBlock = 55;
constexpr uint32_t kMaxUserBlock = 84;
constexpr uint32_t kHash001 = 27;
constexpr uint32_t kHash002 = 39;

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const ByteArray& version001()
{
    static const ByteArray version(std::string_view("001"));
    return version;
}

const ByteArray& version002()
{
    static const ByteArray version(std::string_view("002"));
    return version;
}

bool knownVersion(const ByteArray& version)
{
    return version == version001() || version == version002();
}

std::string tagText(unsigned char tag)
{
    return ByteArray(tag).toHexString();
}

// Takes the value by copy because encapsulate changes its argument in place, putting the tag and
// length around it; the caller's bytes stay as they were.
ByteArray element(unsigned char tag, ByteArray value)
{
    TlvParserAndGenerator::encapsulate(value, ByteArray(tag));
    return value;
}

} // namespace

SeccosCardDF_NOTEPAD_EF_NP::SeccosCardDF_NOTEPAD_EF_NP(SeccosCard* card)
    : CardRecordFile(card, kShortId, "DF_NOTEPAD_EF_NP", 0), card_(card)
{
}

SeccosCardDF_NOTEPAD_EF_NP::~SeccosCardDF_NOTEPAD_EF_NP() = default;

void SeccosCardDF_NOTEPAD_EF_NP::selectParent()
{
    card_->selectStdApplication();
}

SeccosCardEF_NP_Record SeccosCardDF_NOTEPAD_EF_NP::readRecord(unsigned char recordNumber)
{
    return parseRecord(read(recordNumber));
}

void SeccosCardDF_NOTEPAD_EF_NP::writeRecord(unsigned char recordNumber,
                                             const SeccosCardEF_NP_Record& record)
{
    const ByteArray bytes = buildRecord(record);
    // Fields within their own limits can still add up to too much: a full version 002 entry with
    // two communication blocks holds 5 + 105 + 114 + 86 = 310 bytes before the F0 header.
    if (bytes.size() > kMaxRecord) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
    update(recordNumber, bytes);
}

void SeccosCardDF_NOTEPAD_EF_NP::clearRecord(unsigned char recordNumber)
{
    // parseRecord reports a record that starts with this byte as free, but not as valid.
    update(recordNumber, ByteArray(kFree));
}

SeccosCardEF_NP_Record SeccosCardDF_NOTEPAD_EF_NP::parseRecord(const ByteArray& bytes)
{
    return parseRecord(bytes, card_->getMediaType());
}

// Two flags carry the outcome. A first byte of 00 gives free and not valid; a first byte other
// than 00 or F0 gives neither free nor valid; an entry without content gives both; a fully read
// entry is valid and not free. Malformed entries raise ContentException instead of returning
// flags, so callers have to handle both ways of failing.
SeccosCardEF_NP_Record SeccosCardDF_NOTEPAD_EF_NP::parseRecord(const ByteArray& bytes,
                                                               int32_t mediaType)
{
    SeccosCardEF_NP_Record record;
    record.setValid(false);
    record.setFree(true);
    const unsigned char first = bytes.at(0);
    if (first != kFree) {
        record.setFree(false);
    }
    if (first != kEntry) {
        return record;
    }
    const TlvElementList entries = TlvParserAndGenerator::findAll(bytes, ByteArray(kEntry));
    if (entries.size() > 1) {
        raise<ContentException>(kSource, MessageId::ThereMoreThanOneHbciParameterBlock);
    }
    // The first byte is F0 here, yet the search found no such element; this counts as an empty
    // entry, not as an error.
    if (entries.empty()) {
        record.setFree(true);
        record.setValid(true);
        return record;
    }
    const ByteArray entry = entries.front().getValue();
    TlvElementList versions = TlvParserAndGenerator::findAll(entry, ByteArray(0xC0));
    // E0 is tried as the version tag when there is no C0. Entries built by this class carry C0.
    if (versions.empty()) {
        versions = TlvParserAndGenerator::findAll(entry, ByteArray(0xE0));
    }
    if (versions.size() > 1) {
        raise<ContentException>(kSource, MessageId::UnknownVersionHbciParameterBlockVersion,
                                versions.front().getValue().toStdString());
    }
    if (versions.empty()) {
        // The version is not cosmetic: it selects the size limit of the bank block further down.
        record.setVersion(mediaType == 3 || mediaType == 8 ? version001() : version002());
    } else {
        const ByteArray version = versions.front().getValue();
        record.setVersion(version);
        // An entry that holds its version and nothing else is empty.
        if (knownVersion(version) && entry.size() <= version.size() + 4) {
            // A three-byte version takes five bytes with tag and length, and the test allows two
            // more, so entries of up to 7 bytes end here. Free has to be set again because the F0
            // at the start cleared it.
            record.setFree(true);
            record.setValid(true);
            return record;
        }
    }
    // An unknown version is no exception when reading: the record comes back neither valid nor
    // free, with the version set so that the caller can see it. buildRecord, by contrast, raises
    // for such a version.
    if (!knownVersion(record.getVersion())) {
        return record;
    }
    record.setValid(true);
    const TlvElementList banks = TlvParserAndGenerator::findAll(entry, ByteArray(0xE1));
    if (banks.size() != 1) {
        raise<ContentException>(kSource, MessageId::ThereNotJustOneHbciBankParameter);
    }
    const uint32_t bankLimit =
        record.getVersion() == version001() ? kMaxBankBlock001 : kMaxBankBlock002;
    // The total is checked before the fields are taken apart; the bounds of the single fields
    // follow in readBankParameterBlock.
    if (banks.front().getValue().size() > bankLimit) {
        raise<ContentException>(kSource, MessageId::MaximumSizeHbciBankParameterBlockExceeded);
    }
    readBankParameterBlock(banks.front().getValue(), record);
    const TlvElementList communication = TlvParserAndGenerator::findAll(entry, ByteArray(0xE2));
    if (communication.empty() || communication.size() > 2) {
        raise<ContentException>(kSource, MessageId::NumberHbciParameterBlocksNot12);
    }
    for (const TlvElement& block : communication) {
        if (block.getValue().size() > kMaxCommunicationBlock) {
            raise<ContentException>(kSource,
                                    MessageId::MaximumSizeHbciCommunicationParameterBlockExceeded);
        }
    }
    readCommunicationParameterBlocks(communication, record);
    const TlvElementList users = TlvParserAndGenerator::findAll(entry, ByteArray(0xE3));
    // The user block may be absent; the user fields of the record then keep their initial values.
    if (users.size() > 1) {
        raise<ContentException>(kSource, MessageId::NumberUserParameterBlocksNot01);
    }
    if (users.size() == 1) {
        if (users.front().getValue().size() > kMaxUserBlock) {
            raise<ContentException>(kSource, MessageId::MaximumSizeHbciUserParameterBlockExceeded);
        }
        readUserParameterBlock(users.front().getValue(), record);
    }
    record.setValid(true);
    record.setFree(false);
    return record;
}

// Counts are checked before lengths, and both bounds are inclusive. A least count of 1 lets the
// caller use front() without a test; with a least count of 0 the result may be empty and the
// caller has to check. One value of the wrong length rejects the whole list.
TlvElementList SeccosCardDF_NOTEPAD_EF_NP::findElements(const ByteArray& data, unsigned char tag,
                                                        uint32_t leastCount, uint32_t greatestCount,
                                                        uint32_t leastLength,
                                                        uint32_t greatestLength)
{
    TlvElementList found = TlvParserAndGenerator::findAll(data, ByteArray(tag));
    if (found.size() < leastCount || found.size() > greatestCount) {
        raise<ContentException>(kSource, MessageId::InvalidNumberFieldsTag, tagText(tag));
    }
    for (const TlvElement& e : found) {
        if (e.getValue().size() < leastLength || e.getValue().size() > greatestLength) {
            raise<ContentException>(kSource, MessageId::InvalidFieldLengthTag, tagText(tag));
        }
    }
    return found;
}

void SeccosCardDF_NOTEPAD_EF_NP::readBankParameterBlock(const ByteArray& value,
                                                        SeccosCardEF_NP_Record& record)
{
    // The fields are all looked up before the first setter runs, so a missing or badly sized field
    // raises while the record is still untouched.
    const TlvElementList name = findElements(value, 0xC1, 0, 1, 1, 20);
    const TlvElementList country = findElements(value, 0xC2, 1, 1, 3, 3);
    const TlvElementList code = findElements(value, 0xC3, 1, 1, 1, 30);
    const TlvElementList hash = findElements(value, 0xC4, 0, 1, kHash001, kHash002);
    const TlvElementList state = findElements(value, 0xC5, 1, 1, 1, 1);
    SeccosCardHashValueInfo info;
    if (!hash.empty()) {
        const ByteArray stored = hash.front().getValue();
        // findElements can check only a range, so the lengths 28 to 38 pass it and are refused
        // here.
        if (stored.size() != kHash001 && stored.size() != kHash002) {
            raise<ContentException>(kSource, MessageId::InvalidFieldLengthTag, tagText(0xC4));
        }
        // The length of the stored value picks its version, not the version of the record: 27
        // bytes are taken as 001 even within a 002 entry.
        info = SeccosCardHashValueInfo(stored.size() == kHash001 ? version001() : version002(),
                                       stored);
    }
    if (!name.empty()) {
        record.setBankName(name.front().getValue());
    }
    record.setCountryCode(country.front().getValue());
    record.setBankCode(code.front().getValue());
    if (!hash.empty()) {
        record.setHashValueInfo(info);
    }
    record.setKeyStateContainer(KeyStateContainer(state.front().getValue().at(0)));
}

void SeccosCardDF_NOTEPAD_EF_NP::readCommunicationParameterBlocks(const TlvElementList& blocks,
                                                                  SeccosCardEF_NP_Record& record)
{
    // Order matters: the first block fills the primary service and address, a later one the second
    // pair. parseRecord admits two blocks at most, so nothing is overwritten.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ByteArray value = blocks[i].getValue();
        const TlvElementList service = findElements(value, 0xC6, 1, 1, 1, 1);
        const TlvElementList address = findElements(value, 0xC7, 1, 1, 1, 50);
        const unsigned char serviceByte = service.front().getValue().at(0);
        if (i == 0) {
            record.setCommunicationService(serviceByte);
            record.setCommunicationAddress(address.front().getValue());
        } else {
            record.setCommunicationService2(serviceByte);
            record.setCommunicationAddress2(address.front().getValue());
        }
    }
}

void SeccosCardDF_NOTEPAD_EF_NP::readUserParameterBlock(const ByteArray& value,
                                                        SeccosCardEF_NP_Record& record)
{
    const TlvElementList user = findElements(value, 0xC8, 1, 1, 1, 30);
    const TlvElementList customer = findElements(value, 0xC9, 0, 1, 1, 30);
    const TlvElementList keys = findElements(value, 0xCA, 1, 1, 12, 18);
    record.setUserId(user.front().getValue());
    if (!customer.empty()) {
        record.setCustomerId(customer.front().getValue());
    }
    // A user key information the card holds in another length is a record
    // that cannot be read.
    try {
        record.setInfoUserKey(keys.front().getValue());
    } catch (const ParameterException& failure) {
        // ParameterException is turned into ContentException, with its message kept, so that bad
        // card data is not reported as a caller's mistake.
        raise<ContentException>(kSource, failure.getMessage());
    }
}

ByteArray SeccosCardDF_NOTEPAD_EF_NP::buildRecord(const SeccosCardEF_NP_Record& record)
{
    // Checked before anything is built, since parseRecord would not accept the result as valid.
    if (!knownVersion(record.getVersion())) {
        raise<ContentException>(kSource, MessageId::UnknownVersionHbciParameterBlockVersion,
                                record.getVersion().toStdString());
    }
    // The F0 wrapper comes last because its length covers all the parts appended here.
    ByteArray entry = buildVersionElement(record);
    entry.append(buildBankParameterBlock(record));
    entry.append(buildCommunicationParameterBlocks(record));
    entry.append(buildUserParameterBlock(record));
    return element(kEntry, entry);
}

ByteArray SeccosCardDF_NOTEPAD_EF_NP::buildVersionElement(const SeccosCardEF_NP_Record& record)
{
    return element(0xC0, record.getVersion());
}

// Country code and bank code are required, while an empty name or hash value is left out
// altogether. This mirrors the counts in readBankParameterBlock; writing an empty element instead
// would fail its least length of 1 for the name.
ByteArray SeccosCardDF_NOTEPAD_EF_NP::buildBankParameterBlock(const SeccosCardEF_NP_Record& record)
{
    ByteArray block;
    if (!record.getBankName().empty()) {
        block.append(element(0xC1, record.getBankName()));
    }
    if (record.getCountryCode().empty()) {
        raise<ContentException>(kSource, MessageId::CountryCodeMissing);
    }
    block.append(element(0xC2, record.getCountryCode()));
    if (record.getBankCode().empty()) {
        raise<ContentException>(kSource, MessageId::BankCodeMissing);
    }
    block.append(element(0xC3, record.getBankCode()));
    const SeccosCardHashValueInfo info = record.getHashValueInfo();
    if (!info.getHashvalue().empty()) {
        block.append(element(0xC4, info.toBytes()));
    }
    block.append(element(0xC5, ByteArray(record.getKeyStateContainer().encode())));
    return element(0xE1, block);
}

ByteArray
SeccosCardDF_NOTEPAD_EF_NP::buildCommunicationParameterBlocks(const SeccosCardEF_NP_Record& record)
{
    if (record.getCommunicationAddress().empty()) {
        raise<ContentException>(kSource, MessageId::CommunicationAddressMissing);
    }
    ByteArray first = element(0xC6, ByteArray(record.getCommunicationService()));
    first.append(element(0xC7, record.getCommunicationAddress()));
    ByteArray blocks = element(0xE2, first);
    // The second address alone decides whether a second E2 block is written; a second service
    // without an address produces none.
    if (!record.getCommunicationAddress2().empty()) {
        ByteArray second = element(0xC6, ByteArray(record.getCommunicationService2()));
        second.append(element(0xC7, record.getCommunicationAddress2()));
        blocks.append(element(0xE2, second));
    }
    return blocks;
}

ByteArray SeccosCardDF_NOTEPAD_EF_NP::buildUserParameterBlock(const SeccosCardEF_NP_Record& record)
{
    // Without a user ID there is no E3 block, even if a customer ID or key information is set.
    // Once there is a user ID, the key information becomes mandatory, as readUserParameterBlock
    // expects exactly one CA element.
    if (record.getUserId().empty()) {
        return ByteArray();
    }
    ByteArray block = element(0xC8, record.getUserId());
    if (!record.getCustomerId().empty()) {
        block.append(element(0xC9, record.getCustomerId()));
    }
    const ByteArray keys = record.getInfoUserKey();
    if (keys.empty()) {
        raise<ContentException>(kSource, MessageId::InfoOwnerKeyMissing);
    }
    block.append(element(0xCA, keys));
    return element(0xE3, block);
}

} // namespace SecurityApi
