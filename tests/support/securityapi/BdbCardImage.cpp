/*
 * Builds simulated BDB banking cards whose file contents follow entirely from an Options value, so
 * a test can compute what a card must hold without asking it. make assembles the file system, PINs
 * and applet, taking the file bytes from the builders above it. The IPF file depends on one shared
 * order: ipfKeyNumbers lists the keys, and ipf derives each record's usage from its position in
 * that list. Key moduli are pseudo-random but repeatable from seed and key number. contents reads
 * the files back in a fixed order, which lets two snapshots be compared.
 */
#include "support/BdbCardImage.h"

#include "bdbapplet/BdbApplet.h"
#include "bdbapplet/BdbKeyLayout.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>

namespace ZsTest::BdbImage {

namespace {

// Room for the 20 header bytes, a 96-byte modulus and the 3 exponent bytes, 119 in sum; the last
// two bytes of a record stay zero.
constexpr size_t kRecordLength = 121;
constexpr size_t kModulusLength = 96;

CardSim::Bytes bytesOf(const std::string& text)
{
    return CardSim::Bytes(text.begin(), text.end());
}

// A key-log entry: status, kind, number "1  ", version "1  ".
CardSim::Bytes descriptor(uint8_t status, uint8_t kind)
{
    return {status, kind, '1', ' ', ' ', '1', ' ', ' '};
}

// Lays out eight-byte descriptors behind a one-byte header. Variant 1 has one leading descriptor
// and three per slot; the other variants have four per slot and two at the end. With five slots
// that makes 1 + 8 + 120 = 129 bytes, or 1 + 160 + 16 = 177.
CardSim::Bytes keyLog(const Options& options)
{
    const int n = options.slots;
    const bool variant1 = options.variant == 1;
    const size_t length =
        variant1 ? 1 + 8 + 24 * static_cast<size_t>(n) : 1 + 32 * static_cast<size_t>(n) + 16;
    CardSim::Bytes log(length, 0x00);
    // Only the low three bits carry the slot count, so it must stay at 7 or below; the lock bits
    // are merged in beside it.
    log[0] = static_cast<uint8_t>((n & 0x07) | options.keyLogLocks);
    // Copies without a bounds check: an offset plus eight must stay within the length computed
    // above.
    const auto put = [&](size_t at, const CardSim::Bytes& entry) {
        std::copy(entry.begin(), entry.end(), log.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (variant1) {
        put(1, descriptor(0x08, 'V'));
        for (int i = 0; i < n; ++i) {
            const size_t slot = 24 * static_cast<size_t>(i);
            // In the last slot the third descriptor ends at 24(n - 1) + 33 = 24n + 9, exactly the
            // length of the log.
            put(slot + 9, descriptor(0x08, 'S'));
            put(slot + 17, descriptor(0x08, 'V'));
            put(slot + 25, descriptor(0x08, 'S'));
        }
        return log;
    }
    for (int i = 0; i < n; ++i) {
        const size_t slot = 32 * static_cast<size_t>(i);
        put(slot + 1, descriptor(0x08, 'V'));
        put(slot + 9, descriptor(0x08, 'S'));
        put(slot + 17, descriptor(0x08, 'V'));
        put(slot + 25, descriptor(0x08, 'S'));
    }
    put(32 * static_cast<size_t>(n) + 1, descriptor(0x08, 'V'));
    put(32 * static_cast<size_t>(n) + 9, descriptor(0x08, 'S'));
    return log;
}

// Uses the given content if there is one, otherwise builds a directory with numbered but empty
// entries. kdIdLength can only lengthen the result; content that is already longer is kept whole.
CardSim::Bytes kdId(const Options& options)
{
    CardSim::Bytes content;
    if (options.kdIdContent) {
        content = *options.kdIdContent;
    } else {
        // Both numbers share one byte, four bits each, hence the limit of 15. Five slots give n =
        // 5 and capacity 10, so the header is 0x5A.
        const int n = std::min(options.slots, 15);
        const int capacity = std::min(15, 2 * options.slots);
        content.push_back(static_cast<uint8_t>((n << 4) | capacity));
        for (int i = 1; i <= n; ++i) {
            // The entry's number goes into the high half, so the entries run 0x10, 0x20 and so on.
            content.push_back(static_cast<uint8_t>(i << 4));
        }
        // Reserves 30 bytes for each place of the capacity, not just for the n entries: five slots
        // give 1 + 5 + 300 = 306 bytes.
        content.resize(content.size() + 30 * static_cast<size_t>(capacity), 0xFF);
    }
    if (content.size() < options.kdIdLength) {
        content.resize(options.kdIdLength, 0xFF);
    }
    return content;
}

// Writes the record count and then one record per number from ipfKeyNumbers, in that order.
CardSim::Bytes ipf(const Options& options)
{
    const std::vector<uint8_t> numbers = ipfKeyNumbers(options);
    CardSim::Bytes file{static_cast<uint8_t>(numbers.size())};
    // The index at which the bank keys begin, which is the number of user-key entries
    // ipfKeyNumbers puts first. Both places must change together. With five slots it is 7 for
    // variant 1 and 12 otherwise.
    const auto bankArea = options.variant == 1 ? static_cast<size_t>(options.slots + 2)
                                               : static_cast<size_t>(2 * options.slots + 2);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Position decides the usage, not the key number: user keys come first, then n signing
        // keys, then n cipher keys. For variant 2 with five slots, indexes 0 to 11 get 0x00, 12 to
        // 16 get 0x08 and 17 to 21 get 0x02.
        const uint8_t usage = i < bankArea ? 0x00 : (i < bankArea + options.slots ? 0x08 : 0x02);
        const CardSim::Bytes record =
            numbers[i] == 0x00 ? CardSim::Bytes(kRecordLength, 0x00)
                               : ipfRecord(numbers[i], usage, modulusOf(numbers[i], options.seed));
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

} // namespace

// Throws std::invalid_argument unless the card number has ten characters, because the length byte
// 0x0A is fixed. The characters are not checked for being digits.
CardSim::Bytes efGdo(const Options& options)
{
    if (options.cardNumber.size() != 10) {
        throw std::invalid_argument("a BDB card number has ten digits");
    }
    CardSim::Bytes gdo{0x5A, 0x0A};
    const CardSim::Bytes digits = bytesOf(options.cardNumber);
    gdo.insert(gdo.end(), digits.begin(), digits.end());
    return gdo;
}

CardSim::Bytes mediumId(const Options& options)
{
    const CardSim::Bytes gdo = efGdo(options);
    return CardSim::Bytes(gdo.begin() + 2, gdo.end());
}

// Takes the five characters from index 4 on: "4711086420" gives "08642" and three blanks.
std::string standardCode(const Options& options)
{
    return options.cardNumber.substr(4, 5) + "   ";
}

// The order returned here is the record order of the file, and ipf relies on it. The number ranges
// stay apart for up to five slots; a sixth would give 0x86 twice.
std::vector<uint8_t> ipfKeyNumbers(const Options& options)
{
    const int n = options.slots;
    std::vector<uint8_t> numbers;
    for (int i = 1; i <= n; ++i) {
        numbers.push_back(static_cast<uint8_t>(0x80 + i));
    }
    if (options.variant == 1) {
        numbers.push_back(0x86);
        // An unused record.
        numbers.push_back(0x00);
    } else {
        for (int i = 1; i <= n; ++i) {
            numbers.push_back(static_cast<uint8_t>(0x85 + i));
        }
        numbers.push_back(0x8E);
        numbers.push_back(0x8F);
    }
    for (int i = 1; i <= n; ++i) {
        numbers.push_back(static_cast<uint8_t>(0x90 + i));
    }
    for (int i = 1; i <= n; ++i) {
        numbers.push_back(static_cast<uint8_t>(0x95 + i));
    }
    return numbers;
}

// The modulus comes in most significant byte first and is stored reversed, with the exponent
// directly behind it. It may have at most 96 bytes, since byte 18 holds the difference to 96.
CardSim::Bytes ipfRecord(uint8_t keyNumber, uint8_t usage, const CardSim::Bytes& modulus)
{
    // Sized once and filled in place: GCC 12 at -O3 takes an insert behind
    // an initializer list for a write past the list (-Warray-bounds).
    static constexpr uint8_t kHeader[] = {0x00, 0x00, 0x6D, 0x9A, 0x0F, 0x80, 0x09,
                                          0x00, 0x80, 0x6D, 0x08, 0x01, 0x01, 0x10,
                                          0x00, 0x13, 0x03, 0x00, 0x00, 0x00};
    CardSim::Bytes record(kRecordLength, 0x00);
    std::copy(std::begin(kHeader), std::end(kHeader), record.begin());
    record[0] = keyNumber;
    record[7] = usage;
    record[14] = static_cast<uint8_t>(modulus.size());
    record[18] = static_cast<uint8_t>(96 - modulus.size());
    record[19] = keyNumber;
    std::copy(modulus.rbegin(), modulus.rend(), record.begin() + sizeof kHeader);
    const auto exponent =
        record.begin() + static_cast<std::ptrdiff_t>(sizeof kHeader + modulus.size());
    // These three bytes are 65537, which reads the same in both byte orders.
    exponent[0] = 0x01;
    exponent[1] = 0x00;
    exponent[2] = 0x01;
    return record;
}

// Returns the same modulus for the same key and seed, so a test can recompute what ipf stored. The
// bytes are random, not a product of primes, so no private key comes with them.
CardSim::Bytes modulusOf(uint8_t keyNumber, uint32_t seed)
{
    // Multiplying by 256 leaves the low byte to the key number, so keys of one card get different
    // generator seeds: seed 7 and key 0x81 give 1792 + 129 = 1921.
    std::mt19937 random(seed * 256 + keyNumber);
    CardSim::Bytes modulus(kModulusLength);
    for (auto& byte : modulus) {
        byte = static_cast<uint8_t>(random() & 0xFF);
    }
    // The top bit fixes the length at the full 768 bits, and the low bit makes the number odd, as
    // an RSA modulus must be.
    modulus.front() |= 0x80;
    modulus.back() |= 0x01;
    return modulus;
}

size_t keyLogOffset(uint8_t k, const Options& options)
{
    const std::optional<size_t> at = CardSim::bdbKeyLogEntry(options.variant, options.slots, k);
    if (!at) {
        throw std::invalid_argument("no such key on the card");
    }
    return *at;
}

// The options must be those the card was made with, since the slot count decides how many records
// are read. Record numbers start at 1.
std::vector<CardSim::Bytes> contents(const CardSim::SimulatedCard& card, const Options& options)
{
    std::vector<CardSim::Bytes> files{card.transparentContent(kKeyLog),
                                      card.transparentContent(kIpf),
                                      card.transparentContent(kKdId)};
    for (int i = 1; i <= options.slots; ++i) {
        files.push_back(card.recordContent(kEfBnk, static_cast<size_t>(i)));
    }
    // EF_SEQ has one record more than there are slots.
    for (int i = 1; i <= options.slots + 1; ++i) {
        files.push_back(card.recordContent(kEfSeq, static_cast<size_t>(i)));
    }
    return files;
}

// The parent directory is added before the files that name it. efGdo runs first, so a card number
// of the wrong length is refused before standardCode cuts it.
std::shared_ptr<CardSim::SimulatedCard> make(const Options& options)
{
    auto card = std::make_shared<CardSim::SimulatedCard>(
        // The ATR tells cards apart without the card number, which holds
        // the initial PIN.
        "BDB-" + std::to_string(options.variant) + "-" + std::to_string(options.seed),
        options.seed);
    card->addTransparentFile(CardSim::SimulatedCard::kMasterFile, kEfGdo, 0, efGdo(options));
    card->addDedicatedFile(CardSim::SimulatedCard::kMasterFile, kDfBanking,
                           {0xD2, 0x76, 0x00, 0x00, 0x74, 0x48, 0x42, 0x01, 0x10});
    card->addRecordFile(kDfBanking, kEfSeq, 0x10,
                        std::vector<CardSim::Bytes>(static_cast<size_t>(options.slots) + 1,
                                                    CardSim::Bytes{0x00, 0x00, 0x00, 0x00}));
    card->addTransparentFile(kDfBanking, kKeyLog, 0x11, keyLog(options));
    const size_t recordLength = options.variant == 1 ? 94 : 154;
    card->addRecordFile(kDfBanking, kEfBnk, 0x12,
                        std::vector<CardSim::Bytes>(static_cast<size_t>(options.slots),
                                                    CardSim::Bytes(recordLength, 0xFF)));
    card->addTransparentFile(kDfBanking, kKdId, 0, kdId(options));
    card->addTransparentFile(kDfBanking, kIpf, 0, ipf(options));

    const std::string standard = standardCode(options);
    // An initial PIN takes the standard code even if a value was given, and a set PIN with an
    // empty value falls back to it too.
    const auto pinOf = [&](bool initial, const std::string& value) {
        CardSim::PinObject pin;
        std::string text = initial || value.empty() ? standard : value;
        // Fills up to eight characters with blanks, so "24680" becomes "24680   "; a longer value
        // is not cut.
        text.resize(std::max<size_t>(text.size(), 8), ' ');
        pin.value = bytesOf(text);
        pin.maxTries = options.tries;
        pin.triesLeft = options.tries;
        return pin;
    };
    card->addLocalPin(kDfBanking, kPin, pinOf(options.initialPin, options.pin));
    card->addLocalPin(kDfBanking, kEgPin, pinOf(options.initialEgPin, options.egPin));
    card->setTransportState(kPin, options.initialPin, kDfBanking);
    card->setTransportState(kEgPin, options.initialEgPin, kDfBanking);
    CardSim::BdbApplet::install(
        *card, std::make_shared<CardSim::BdbApplet>(options.variant, options.answersComplement));
    if (options.selectRefusedOnce) {
        card->scriptAnswer({0x00, 0xA4, 0x04}, CardSim::Response{{}, 0x6D00});
    }
    return card;
}

} // namespace ZsTest::BdbImage
