/*
 * Plays a card reader that answers command bytes with data and a status word, without any
 * hardware. Both answer overloads end in answerFor, which logs the command, prefers a scripted
 * answer, unpacks the data and dispatches on the instruction byte. Beside that path, toCard relays
 * the PC's own card commands and remembers which hash they chose and began; transmitAnswer later
 * finishes that hash and writes the digest into a card command. So a transmit needs an earlier
 * select for its handle, and a new digest needs the hash commands to have gone through toCard.
 */
#include "secodersim/SecoderModel.h"

#include <algorithm>
#include <optional>

namespace SecoderSim {

namespace {

constexpr uint8_t kClaSecoder = 0x20;
constexpr uint8_t kInsInfo = 0x70;
constexpr uint8_t kInsSelect = 0x71;
constexpr uint8_t kInsConfirm = 0x73;
constexpr uint8_t kInsTransmit = 0x74;
// Handle, 00 and the card command's length before the card command.
constexpr size_t kTransmitHeader = 6;
constexpr size_t kHandleLength = 4;
constexpr uint8_t kInsHhducTan = 0x76;
constexpr uint8_t kInsFinalize = 0x77;
constexpr size_t kTanDigits = 7;
// Handle, 01 00 and the challenge length before the challenge.
constexpr size_t kTanDataHeader = 8;

// The status word goes behind the data high byte first, so 0x6A80 ends the answer with 6A 80.
Bytes withStatus(Bytes data, uint16_t statusWord)
{
    data.push_back(static_cast<uint8_t>(statusWord >> 8));
    data.push_back(static_cast<uint8_t>(statusWord & 0xFF));
    return data;
}

Bytes status(uint16_t statusWord)
{
    return withStatus({}, statusWord);
}

// The data of an extended-length command: 00, two length bytes, the data,
// optionally Le 00 00; nothing for another form.
std::optional<Bytes> dataOf(const Bytes& command)
{
    // Seven bytes are the four header bytes, the 00 and the two length bytes; anything shorter
    // must stop here because the length is read from command[5] and command[6].
    if (command.size() < 7 || command[4] != 0x00) {
        return std::nullopt;
    }
    const size_t length = static_cast<size_t>(command[5]) << 8 | command[6];
    const size_t rest = command.size() - 7;
    // With a length of 5, either 5 bytes follow or 7 with Le; Le is not part of the returned data.
    if (rest != length && rest != length + 2) {
        return std::nullopt;
    }
    return Bytes(command.begin() + 7, command.begin() + 7 + static_cast<std::ptrdiff_t>(length));
}

// Decimal digit sum: 14 gives 5, and 30, the double of the largest nibble, gives 3.
int crossSum(int value)
{
    int sum = 0;
    for (; value > 0; value /= 10) {
        sum += value % 10;
    }
    return sum;
}

// High nibble first, so 0x12 appends 1 and 2. The caller must make sure that from + count stays
// within the bytes, as nothing is checked here.
void appendNibbles(std::vector<int>& nibbles, const Bytes& bytes, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        nibbles.push_back(bytes[i] >> 4);
        nibbles.push_back(bytes[i] & 0x0F);
    }
}

} // namespace

SecoderModel::SecoderModel(SecoderInfo info, std::string tanKey)
    : info_(std::move(info)), tanKey_(std::move(tanKey))
{
}

// Answers queue up per instruction and are used in the order they were scripted.
void SecoderModel::scriptAnswer(uint8_t ins, Bytes answer)
{
    scripted_[ins].push_back(std::move(answer));
}

// Queued per instruction; an entry is used up only by an answer that ends in 90 00, so it waits
// through failing commands.
void SecoderModel::scriptSuccessStatus(uint8_t ins, uint16_t statusWord)
{
    successStatus_[ins].push_back(statusWord);
}

// There is one slot, not a queue: a second call replaces the first. It is used up only by a
// transmit that finds a begun hash.
void SecoderModel::scriptHashRest(Bytes rest)
{
    scriptedRest_ = std::move(rest);
}

Bytes SecoderModel::answer(const Bytes& command, const std::string& card)
{
    return answerFor(command, card, nullptr);
}

Bytes SecoderModel::answer(const Bytes& command, CardSim::SimulatedCard* card)
{
    // With no card the name is empty, and TAN commands then count under that empty name.
    return answerFor(command, card != nullptr ? card->identity() : std::string(), card);
}

// The card sees the command first; the hash state follows only if it answered 90 00, so a refused
// command leaves the model's view unchanged.
Bytes SecoderModel::toCard(CardSim::SimulatedCard& card, const Bytes& command)
{
    const Bytes answer = card.transmit(command).bytes();
    const bool ok = answer.size() >= 2 && answer[answer.size() - 2] == 0x90 &&
                    answer[answer.size() - 1] == 0x00;
    const std::optional<CardSim::CommandApdu> apdu = CardSim::CommandApdu::parse(command);
    if (!ok || !apdu) {
        return answer;
    }
    const Bytes& data = apdu->data;
    if (apdu->cla == 0x00 && apdu->ins == 0x22 && apdu->p1 == 0x41 && apdu->p2 == 0xAA &&
        data.size() >= 2 && data[0] == 0x89) {
        // The two bytes skipped are the tag 89 and its length. Choosing a hash again drops one
        // already begun, whose state belongs to the earlier choice.
        hashKind_ = hashKindOf(Bytes(data.begin() + 2, data.end()));
        begun_.reset();
    } else if (apdu->cla == 0x10 && apdu->ins == 0x2A && apdu->p1 == 0x90 && apdu->p2 == 0xA0 &&
               hashKind_ && data.size() >= 2 && data[0] == 0x90) {
        // Class 10 marks a chained command with more to come. Without a hash chosen before, the
        // start is not recorded, since the state alone does not tell which function continues it.
        begun_ = BegunHash{*hashKind_, Bytes(data.begin() + 2, data.end())};
    }
    return answer;
}

// Goes straight to the card instead of through toCard, so the reader's own commands are logged
// apart and do not alter the tracked hash state.
Bytes SecoderModel::sendOwn(CardSim::SimulatedCard& card, const Bytes& command)
{
    ownCardCommands_.push_back(command);
    return card.transmit(command).bytes();
}

Bytes SecoderModel::answerFor(const Bytes& command, const std::string& card,
                              CardSim::SimulatedCard* slotCard)
{
    // Logged before the first check, so commands that are refused below show up in commands() too.
    commands_.push_back(command);
    if (command.size() < 4 || command[0] != kClaSecoder) {
        return status(0x6E00);
    }
    const uint8_t ins = command[1];
    // Looked up before the data is unpacked: a scripted answer also serves a command whose length
    // is wrong, and it leaves scripted success statuses in their queue.
    auto scripted = scripted_.find(ins);
    if (scripted != scripted_.end() && !scripted->second.empty()) {
        Bytes out = scripted->second.front();
        scripted->second.pop_front();
        return out;
    }
    const std::optional<Bytes> data = dataOf(command);
    if (!data) {
        return status(0x6700);
    }
    Bytes out;
    switch (ins) {
    case kInsInfo:
        out = withStatus(info_.encode(), 0x9000);
        break;
    case kInsSelect: {
        // A new select replaces the current handle, so a transmit with the older one gets 6A 88.
        // The first handle is answered as 5A 53 00 01, the next as 5A 53 00 02.
        const uint32_t handle = nextHandle_++;
        handle_ = handle;
        out = withStatus({static_cast<uint8_t>(handle >> 24), static_cast<uint8_t>(handle >> 16),
                          static_cast<uint8_t>(handle >> 8), static_cast<uint8_t>(handle)},
                         0x9000);
        break;
    }
    case kInsConfirm:
        // Kept beyond logging: the last entry is the default text that transmitAnswer hashes.
        visualisations_.push_back(*data);
        out = status(0x9000);
        break;
    case kInsTransmit:
        out = transmitAnswer(*data, slotCard);
        break;
    case kInsHhducTan:
        out = tanAnswer(*data, card);
        break;
    case kInsFinalize:
        out = status(data->size() == 6 ? 0x9000 : 0x6700);
        break;
    default:
        out = status(0x6D00);
        break;
    }
    auto success = successStatus_.find(ins);
    // Only the two status bytes are exchanged and the data before them stays. For a transmit this
    // is the card's own 90 00.
    if (success != successStatus_.end() && !success->second.empty() && out.size() >= 2 &&
        out[out.size() - 2] == 0x90 && out[out.size() - 1] == 0x00) {
        out[out.size() - 2] = static_cast<uint8_t>(success->second.front() >> 8);
        out[out.size() - 1] = static_cast<uint8_t>(success->second.front() & 0xFF);
        success->second.pop_front();
    }
    return out;
}

// The checks run from form to handle to card, so a command that fails one of them leaves a begun
// hash and a scripted rest in place for the next transmit.
Bytes SecoderModel::transmitAnswer(const Bytes& data, CardSim::SimulatedCard* card)
{
    if (data.size() < kTransmitHeader || data[4] != 0x00) {
        return status(0x6A80);
    }
    const size_t length = data[5];
    const size_t rest = data.size() - kTransmitHeader;
    // Two bytes beyond the card command are the hash position: an offset and a count. Without them
    // the card command is forwarded as it came.
    if (rest != length && rest != length + 2) {
        return status(0x6A80);
    }
    const uint32_t handle = static_cast<uint32_t>(data[0]) << 24 |
                            static_cast<uint32_t>(data[1]) << 16 |
                            static_cast<uint32_t>(data[2]) << 8 | data[3];
    if (!handle_ || handle != *handle_) {
        return status(0x6A88);
    }
    if (card == nullptr) {
        return status(0x6F0A);
    }
    Bytes cardCommand(data.begin() + kTransmitHeader,
                      data.begin() + static_cast<std::ptrdiff_t>(kTransmitHeader + length));
    if (begun_) {
        const Bytes hashRest =
            scriptedRest_.value_or(visualisations_.empty() ? Bytes() : visualisations_.back());
        scriptedRest_.reset();
        // The digest is computed here while the begun state still exists; the state is then
        // dropped even if a check below fails, so the PC must begin a new hash after an error.
        const std::optional<Bytes> digest = continueHash(begun_->kind, begun_->state, hashRest);
        begun_.reset();
        // The last part has a one-byte Lc, and its long form adds three bytes, so 252 bytes of
        // rest fill it exactly: 252 + 3 = 255.
        if (!digest || hashRest.size() > 0xFF - 3) {
            return status(0x6A80);
        }
        // The rest as the last part of the chained hash: 80 L rest.
        Bytes part{0x00, 0x2A, 0x90, 0xA0};
        const bool longForm = hashRest.size() >= 0x80;
        // A rest of 20 bytes gives Lc 16 and 80 14; a rest of 128 bytes gives Lc 83 and 80 81 80.
        part.push_back(static_cast<uint8_t>(hashRest.size() + (longForm ? 3 : 2)));
        part.push_back(0x80);
        if (longForm) {
            part.push_back(0x81);
        }
        part.push_back(static_cast<uint8_t>(hashRest.size()));
        part.insert(part.end(), hashRest.begin(), hashRest.end());
        const Bytes hashed = sendOwn(*card, part);
        // The card's refusal is passed on unchanged, and the previous digest and rest stay as the
        // last ones.
        if (hashed != status(0x9000)) {
            return hashed;
        }
        lastRest_ = hashRest;
        lastDigest_ = *digest;
    }
    if (rest == length + 2) {
        // Reached with no begun hash as well; then the digest of an earlier transmit is written
        // again.
        if (!lastDigest_) {
            return status(0x6985);
        }
        // The offset counts from the command's data: behind Lc, or behind
        // the three length bytes of the extended form.
        const bool extended = cardCommand.size() > 7 && cardCommand[4] == 0x00;
        const size_t dataAt = extended ? 7 : 5;
        const size_t offset = data[kTransmitHeader + length];
        // A count above the digest's length is lowered to it; a smaller one takes the leading
        // bytes.
        const size_t count =
            std::min<size_t>(data[kTransmitHeader + length + 1], lastDigest_->size());
        // Keeps the copy inside the command. A short command with offset 0 and count 32 needs at
        // least 5 + 0 + 32 = 37 bytes.
        if (dataAt + offset + count > cardCommand.size()) {
            return status(0x6A80);
        }
        std::copy(lastDigest_->begin(), lastDigest_->begin() + static_cast<std::ptrdiff_t>(count),
                  cardCommand.begin() + static_cast<std::ptrdiff_t>(dataAt + offset));
    }
    return sendOwn(*card, cardCommand);
}

Bytes SecoderModel::tanAnswer(const Bytes& data, const std::string& card)
{
    if (data.size() < kTanDataHeader || data[4] != 0x01 || data[5] != 0x00) {
        return status(0x6A80);
    }
    const size_t length = static_cast<size_t>(data[6]) << 8 | data[7];
    if (data.size() != kTanDataHeader + length) {
        return status(0x6A80);
    }
    const Bytes challenge(data.begin() + kTanDataHeader, data.end());
    // Checked before the counter is touched, so a refused challenge does not use up a counter
    // value.
    if (!isChallengeValid(challenge)) {
        return status(0x6A80);
    }
    // try_emplace leaves an existing counter alone and starts a new card name at kFirstAtc. The
    // answer carries the value before the increment: 00 FF first, then 01 00.
    auto counter = atcs_.try_emplace(card, kFirstAtc).first;
    const uint32_t atc = counter->second++;
    Bytes out;
    // One length byte precedes the value, so a field holds at most 255 bytes; an empty one is the
    // single byte 00.
    const auto field = [&out](const Bytes& value) {
        out.push_back(static_cast<uint8_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
    };
    field(packedTan(tanOf(challenge)));
    field({static_cast<uint8_t>(atc >> 8), static_cast<uint8_t>(atc & 0xFF)});
    for (const Bytes& further : furtherFields()) {
        field(further);
    }
    return withStatus(std::move(out), 0x9000);
}

// Depends on the key and the challenge alone, not on card or counter, so a test can compute the
// expected TAN before or after the command.
std::string SecoderModel::tanOf(const Bytes& challenge) const
{
    // FNV-1a over the key and the challenge.
    uint64_t hash = 0xCBF29CE484222325ull;
    // The order matters for FNV-1a: XOR first, then multiply, with the product wrapping at 64
    // bits.
    const auto mix = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    };
    for (const char c : tanKey_) {
        mix(static_cast<uint8_t>(c));
    }
    for (const uint8_t byte : challenge) {
        mix(byte);
    }
    // Takes the last seven decimal digits of the hash, filled from the right; a hash ending in
    // 0012345 keeps its zeros.
    std::string digits(kTanDigits, '0');
    for (size_t i = kTanDigits; i > 0; --i) {
        digits[i - 1] = static_cast<char>('0' + hash % 10);
        hash /= 10;
    }
    return digits;
}

// Two digits share a byte, and an odd count is filled with F: "1234567" becomes 12 34 56 7F. The
// input may hold only decimal digits and F.
Bytes SecoderModel::packedTan(const std::string& digits)
{
    std::string packed = digits;
    if (packed.size() % 2 == 1) {
        packed.push_back('F');
    }
    Bytes out;
    for (size_t i = 0; i + 1 < packed.size(); i += 2) {
        const auto nibble = [](char c) { return c == 'F' ? 0x0F : c - '0'; };
        out.push_back(static_cast<uint8_t>(nibble(packed[i]) << 4 | nibble(packed[i + 1])));
    }
    return out;
}

uint32_t SecoderModel::nextAtc(const std::string& card) const
{
    const auto counter = atcs_.find(card);
    // An unknown card is reported with the first value but gets no entry.
    return counter == atcs_.end() ? kFirstAtc : counter->second;
}

std::vector<Bytes> SecoderModel::furtherFields()
{
    return {{0x01}, {}, {0x12, 0x34}, {}};
}

// The layout is LC, then elements of a length byte and data, then one control byte. For example 04
// 02 12 34 42 is valid: the nibbles 1 2 3 4 sum to 1 + 4 + 3 + 8 = 16, so the Luhn digit is 4, and
// the XOR of the nibbles before the control byte is 2.
bool SecoderModel::isChallengeValid(const Bytes& challenge)
{
    if (challenge.size() < 2) {
        return false;
    }
    const size_t elementBytes = challenge.size() - 2;
    const uint8_t lc = challenge[0];
    if (lc != elementBytes && lc != elementBytes + 1) {
        return false;
    }
    // HHD 1.1 counts the elements alone and sums even Luhn positions by
    // value; the later versions count the control byte too.
    const bool hhd11 = lc == elementBytes;
    const bool hhd14 = elementBytes > 0 && (challenge[1] & 0x80) != 0;
    std::vector<int> luhnDigits;
    size_t position = 1;
    const size_t end = challenge.size() - 1;
    while (position < end) {
        const uint8_t lengthByte = challenge[position++];
        size_t count = 0;
        if (hhd14) {
            count = lengthByte & 0x3F;
            // A length byte of 84 therefore covers 4 + 1 = 5 bytes.
            if ((lengthByte & 0x80) != 0) {
                ++count; // the control byte of the start code counts as data
            }
        } else {
            if ((lengthByte & 0xE0) != 0) {
                return false;
            }
            count = lengthByte & 0x0F;
        }
        // The position never passes the end here, so the subtraction cannot wrap; an element
        // reaching into the control byte is refused.
        if (count > end - position) {
            return false;
        }
        appendNibbles(luhnDigits, challenge, position, count);
        position += count;
    }
    int sum = 0;
    for (size_t i = 0; i < luhnDigits.size(); ++i) {
        const int value = luhnDigits[i];
        // The index runs on across elements and skips length bytes. A nibble C at an even index
        // adds 12 in the 1.1 form and 1 + 2 = 3 in the others.
        sum += i % 2 == 1 ? crossSum(2 * value) : (hhd11 ? value : crossSum(value));
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    const int luhn = (10 - sum % 10) % 10;
    int exclusive = 0;
    std::vector<int> all;
    // Unlike the Luhn digit, the XOR digit also covers LC and the length bytes.
    appendNibbles(all, challenge, 0, end);
    for (const int value : all) {
        exclusive ^= value;
    }
    return challenge[end] == (luhn << 4 | exclusive);
}

} // namespace SecoderSim
