/*
 * Builds a simulated DES type-1 bank card from a set of options, and offers helpers to compose
 * bank records and to read the counter back. The record files are filled first, then the PIN is
 * added, and last the applet is installed with the signing and cipher keys. Records have fixed
 * widths, so text is checked or cut to fit before it is stored.
 */
#include "support/DesTyp1CardImage.h"

#include <stdexcept>

namespace ZsTest::DesTyp1Image {

namespace {

using CardSim::Bytes;
using CardSim::SimulatedCard;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    // Takes two digits at a time, so "D276" gives D2 76. A single digit left at the end is
    // ignored, and std::stoi throws if a pair does not start with a hexadecimal digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void put(Bytes& record, size_t offset, size_t width, const std::string& text)
{
    // Text longer than its field would overwrite the next one. Shorter text leaves the rest of the
    // field as the caller filled it.
    if (text.size() > width) {
        throw std::invalid_argument("field too long: " + text);
    }
    std::copy(text.begin(), text.end(), record.begin() + static_cast<long>(offset));
}

Bytes keyDescription(uint8_t number, uint8_t version)
{
    Bytes record(22, 0x00);
    record[0] = 0x93;
    record[1] = 0x14;
    record[2] = number;
    record[3] = version;
    return record;
}

} // namespace

Bytes mediumId(const Options& options)
{
    // Cutting comes first and filling second, so the id has 24 bytes for any input length.
    std::string id = options.mediumId.substr(0, 24);
    id.resize(24, ' ');
    return bytesOf(id);
}

Bytes bankRecord(const std::string& name, const std::string& bankCode, uint8_t service,
                 const std::string& address, const std::string& addOn, const std::string& country,
                 const std::string& userId)
{
    // The fields fill the 88 bytes without gaps: name 0 to 19, bank code 20 to 23, service 24,
    // address 25 to 52, add-on 53 and 54, country 55 to 57, user id 58 to 87.
    Bytes record(88, 0x20);
    put(record, 0, 20, name);
    const Bytes bcd = fromHex(bankCode);
    if (bcd.size() != 4) {
        throw std::invalid_argument("bank codes have 8 digits");
    }
    std::copy(bcd.begin(), bcd.end(), record.begin() + 20);
    record[24] = service;
    put(record, 25, 28, address);
    put(record, 53, 2, addOn);
    put(record, 55, 3, country);
    put(record, 58, 30, userId);
    return record;
}

uint16_t counterOf(const SimulatedCard& card)
{
    const Bytes record = card.recordContent(kCounterFile, 1);
    // The high byte comes first, as make() writes it: 0x0011 is stored as 00 11.
    return static_cast<uint16_t>(record.at(0) << 8 | record.at(1));
}

Card make(const Options& options)
{
    auto card = std::make_shared<SimulatedCard>("DES1-" + options.mediumId, options.seed);
    card->addDedicatedFile(SimulatedCard::kMasterFile, kApplication,
                           fromHex(options.applicationId));
    card->addRecordFile(kApplication, kMediumIdFile, 0x19, {mediumId(options)});
    std::vector<Bytes> banks(5, Bytes(88, 0x00));
    for (const auto& [number, record] : options.bankRecords) {
        // Record numbers start at 1. Number 0 wraps round to a huge index, so at() throws for it
        // just as it does for 6. If a number is listed twice, the later record stays.
        banks.at(number - 1) = record;
    }
    card->addRecordFile(kApplication, kBankFile, 0x1A, banks);
    card->addRecordFile(kApplication, kHashInputFile, 0x1B, {Bytes(12, 0x00)});
    card->addRecordFile(kApplication, kCounterFile, 0x1C,
                        {{static_cast<uint8_t>(options.counter >> 8),
                          static_cast<uint8_t>(options.counter & 0xFF)}});
    // The record's place tells which key it describes, while the key number inside comes from the
    // options and may differ from that place.
    card->addRecordFile(kApplication, kKeyDescriptionFile, 0x1E,
                        {keyDescription(1, 1),
                         keyDescription(options.signingKeyNumber, options.signingKeyVersion),
                         keyDescription(options.cipherKeyNumber, options.cipherKeyVersion)});
    CardSim::PinObject pin;
    pin.value = bytesOf(options.pin);
    pin.format2 = true;
    pin.maxTries = options.tries;
    pin.triesLeft = options.tries;
    card->addPin(kPinReference, pin);
    auto applet = std::make_shared<CardSim::DesTyp1Applet>(
        CardSim::DesTyp1Applet::Layout{kPinReference, kHashInputFile, 0x1B, 3}, options.signingKey,
        options.cipherKey);
    CardSim::DesTyp1Applet::install(*card, applet);
    return {card, applet};
}

} // namespace ZsTest::DesTyp1Image
