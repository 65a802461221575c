#include "secodersim/SecoderModel.h"

#include <optional>

namespace SecoderSim {

namespace {

constexpr uint8_t kClaSecoder = 0x20;
constexpr uint8_t kInsInfo = 0x70;
constexpr uint8_t kInsSelect = 0x71;
constexpr uint8_t kInsHhducTan = 0x76;
constexpr uint8_t kInsFinalize = 0x77;
constexpr size_t kTanDigits = 7;
// Handle, 01 00 and the challenge length before the challenge.
constexpr size_t kTanDataHeader = 8;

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
    if (command.size() < 7 || command[4] != 0x00) {
        return std::nullopt;
    }
    const size_t length = static_cast<size_t>(command[5]) << 8 | command[6];
    const size_t rest = command.size() - 7;
    if (rest != length && rest != length + 2) {
        return std::nullopt;
    }
    return Bytes(command.begin() + 7, command.begin() + 7 + static_cast<std::ptrdiff_t>(length));
}

int crossSum(int value)
{
    int sum = 0;
    for (; value > 0; value /= 10) {
        sum += value % 10;
    }
    return sum;
}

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

void SecoderModel::scriptAnswer(uint8_t ins, Bytes answer)
{
    scripted_[ins].push_back(std::move(answer));
}

Bytes SecoderModel::answer(const Bytes& command, const std::string& card)
{
    commands_.push_back(command);
    if (command.size() < 4 || command[0] != kClaSecoder) {
        return status(0x6E00);
    }
    const uint8_t ins = command[1];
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
    switch (ins) {
    case kInsInfo:
        return withStatus(info_.encode(), 0x9000);
    case kInsSelect: {
        const uint32_t handle = nextHandle_++;
        return withStatus({static_cast<uint8_t>(handle >> 24), static_cast<uint8_t>(handle >> 16),
                           static_cast<uint8_t>(handle >> 8), static_cast<uint8_t>(handle)},
                          0x9000);
    }
    case kInsHhducTan:
        return tanAnswer(*data, card);
    case kInsFinalize:
        return status(data->size() == 6 ? 0x9000 : 0x6700);
    default:
        return status(0x6D00);
    }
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
    if (!isChallengeValid(challenge)) {
        return status(0x6A80);
    }
    auto counter = atcs_.try_emplace(card, kFirstAtc).first;
    const uint32_t atc = counter->second++;
    Bytes out;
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

std::string SecoderModel::tanOf(const Bytes& challenge) const
{
    // FNV-1a over the key and the challenge.
    uint64_t hash = 0xCBF29CE484222325ull;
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
    std::string digits(kTanDigits, '0');
    for (size_t i = kTanDigits; i > 0; --i) {
        digits[i - 1] = static_cast<char>('0' + hash % 10);
        hash /= 10;
    }
    return digits;
}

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
    return counter == atcs_.end() ? kFirstAtc : counter->second;
}

std::vector<Bytes> SecoderModel::furtherFields()
{
    return {{0x01}, {}, {0x12, 0x34}, {}};
}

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
            if ((lengthByte & 0x80) != 0) {
                ++count; // the control byte of the start code counts as data
            }
        } else {
            if ((lengthByte & 0xE0) != 0) {
                return false;
            }
            count = lengthByte & 0x0F;
        }
        if (count > end - position) {
            return false;
        }
        appendNibbles(luhnDigits, challenge, position, count);
        position += count;
    }
    int sum = 0;
    for (size_t i = 0; i < luhnDigits.size(); ++i) {
        const int value = luhnDigits[i];
        sum += i % 2 == 1 ? crossSum(2 * value) : (hhd11 ? value : crossSum(value));
    }
    const int luhn = (10 - sum % 10) % 10;
    int exclusive = 0;
    std::vector<int> all;
    appendNibbles(all, challenge, 0, end);
    for (const int value : all) {
        exclusive ^= value;
    }
    return challenge[end] == (luhn << 4 | exclusive);
}

} // namespace SecoderSim
