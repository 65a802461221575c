#include "cardsim/SimulatedCard.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kEndOfFile = 0x6282;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kIncompatibleFile = 0x6981;
constexpr uint16_t kSecurityNotSatisfied = 0x6982;
constexpr uint16_t kBlocked = 0x6983;
constexpr uint16_t kNoCurrentEf = 0x6986;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kFileNotFound = 0x6A82;
constexpr uint16_t kRecordNotFound = 0x6A83;
constexpr uint16_t kNotEnoughMemory = 0x6A84;
constexpr uint16_t kWrongP1P2 = 0x6A86;
constexpr uint16_t kReferenceNotFound = 0x6A88;
constexpr uint16_t kWrongOffset = 0x6B00;
constexpr uint16_t kInsNotSupported = 0x6D00;
constexpr uint16_t kClaNotSupported = 0x6E00;
constexpr uint16_t kTriesLeftBase = 0x63C0;
constexpr size_t kPinBlock = 8;

Bytes format2Block(const Bytes& digits)
{
    Bytes block(kPinBlock, 0xFF);
    block[0] = static_cast<uint8_t>(0x20 | digits.size());
    for (size_t i = 0; i < digits.size() && i < 14; ++i) {
        const auto digit = static_cast<uint8_t>(digits[i] - '0');
        uint8_t& target = block[1 + i / 2];
        target = (i % 2 == 0) ? static_cast<uint8_t>((digit << 4) | (target & 0x0F))
                              : static_cast<uint8_t>((target & 0xF0) | digit);
    }
    return block;
}

Bytes digitsOf(const Bytes& block)
{
    Bytes digits;
    const size_t count = std::min<size_t>(block.at(0) & 0x0F, 14);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = block.at(1 + i / 2);
        digits.push_back(static_cast<uint8_t>('0' + ((i % 2 == 0) ? byte >> 4 : byte & 0x0F)));
    }
    return digits;
}

Response status(uint16_t sw)
{
    return Response{{}, sw};
}

// One try fewer; the answer tells how many are left, or that none is.
Response wrongAttempt(PinObject& pin)
{
    --pin.triesLeft;
    return status(pin.triesLeft == 0 ? kBlocked
                                     : static_cast<uint16_t>(kTriesLeftBase | pin.triesLeft));
}

} // namespace

Bytes Response::bytes() const
{
    Bytes out = data;
    out.push_back(static_cast<uint8_t>(statusWord >> 8));
    out.push_back(static_cast<uint8_t>(statusWord & 0xFF));
    return out;
}

SimulatedCard::SimulatedCard(std::string identity, uint32_t seed)
    : identity_(std::move(identity)), seed_(seed), random_(seed)
{
    File master;
    master.dedicated = true;
    files_[kMasterFile] = master;
}

void SimulatedCard::addDedicatedFile(uint16_t parent, uint16_t fid, const Bytes& aid)
{
    File file;
    file.parent = parent;
    file.dedicated = true;
    file.aid = aid;
    files_[fid] = file;
}

void SimulatedCard::addTransparentFile(uint16_t parent, uint16_t fid, uint8_t sfi, Bytes content,
                                       std::optional<uint8_t> pinReference)
{
    File file;
    file.parent = parent;
    file.sfi = sfi;
    file.content = std::move(content);
    file.pinReference = pinReference;
    files_[fid] = file;
}

void SimulatedCard::addRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi,
                                  std::vector<Bytes> records, std::optional<uint8_t> pinReference)
{
    File file;
    file.parent = parent;
    file.sfi = sfi;
    file.records = std::move(records);
    file.recordFile = true;
    file.pinReference = pinReference;
    files_[fid] = file;
}

void SimulatedCard::addPin(uint8_t reference, PinObject pin)
{
    pins_[reference] = std::move(pin);
}

void SimulatedCard::scriptAnswer(Bytes prefix, Response response)
{
    scripted_.push_back({std::move(prefix), std::move(response)});
}

Bytes SimulatedCard::atr() const
{
    // Sized once and filled in place: GCC 12 at -O3 takes an insert behind
    // an initializer list for a write past the list (-Warray-bounds).
    static constexpr uint8_t kPrefix[] = {0x3B, 0x80, 0x80, 0x01};
    Bytes atr(sizeof kPrefix + identity_.size());
    std::copy(std::begin(kPrefix), std::end(kPrefix), atr.begin());
    std::copy(identity_.begin(), identity_.end(), atr.begin() + sizeof kPrefix);
    return atr;
}

Bytes SimulatedCard::reset()
{
    verified_.clear();
    currentDf_ = kMasterFile;
    currentEf_.reset();
    return atr();
}

uint8_t SimulatedCard::triesLeft(uint8_t reference) const
{
    return pins_.at(reference).triesLeft;
}

Bytes SimulatedCard::transparentContent(uint16_t fid) const
{
    return files_.at(fid).content;
}

Response SimulatedCard::transmit(const Bytes& command)
{
    log_.push_back(command);
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (command.size() >= it->prefix.size() &&
            std::equal(it->prefix.begin(), it->prefix.end(), command.begin())) {
            Response response = it->response;
            scripted_.erase(it);
            return response;
        }
    }
    const auto apdu = CommandApdu::parse(command);
    if (!apdu) {
        return status(kWrongLength);
    }
    return execute(*apdu);
}

Response SimulatedCard::execute(const CommandApdu& apdu)
{
    if (apdu.cla != 0x00) {
        return status(kClaNotSupported);
    }
    switch (apdu.ins) {
    case 0xA4:
        return select(apdu);
    case 0xB0:
        return readBinary(apdu);
    case 0xD6:
        return updateBinary(apdu);
    case 0xB2:
        return readRecord(apdu);
    case 0xDC:
        return updateRecord(apdu);
    case 0x20:
        return verify(apdu);
    case 0x24:
        return changeReferenceData(apdu);
    case 0x2C:
        return resetRetryCounter(apdu);
    case 0x84:
        return getChallenge(apdu);
    default:
        return status(kInsNotSupported);
    }
}

Response SimulatedCard::select(const CommandApdu& apdu)
{
    std::optional<uint16_t> found;
    if (apdu.p1 == 0x04) {
        for (const auto& [fid, file] : files_) {
            if (file.dedicated && !file.aid.empty() && file.aid == apdu.data) {
                found = fid;
            }
        }
    } else if ((apdu.p1 == 0x00 || apdu.p1 == 0x02) && apdu.data.size() == 2) {
        const auto fid = static_cast<uint16_t>((apdu.data[0] << 8) | apdu.data[1]);
        const auto it = files_.find(fid);
        const bool reachable = it != files_.end() && (fid == kMasterFile || apdu.p1 == 0x00 ||
                                                      it->second.parent == currentDf_);
        if (reachable && !(apdu.p1 == 0x02 && it->second.dedicated)) {
            found = fid;
        }
    } else {
        return status(kWrongP1P2);
    }
    if (!found) {
        return status(kFileNotFound);
    }
    if (files_[*found].dedicated) {
        currentDf_ = *found;
        currentEf_.reset();
    } else {
        currentDf_ = files_[*found].parent;
        currentEf_ = *found;
    }
    return status(kOk);
}

SimulatedCard::File* SimulatedCard::addressedFile(std::optional<uint8_t> sfi, uint16_t* fid)
{
    if (sfi) {
        for (auto& [id, file] : files_) {
            if (!file.dedicated && file.parent == currentDf_ && file.sfi == *sfi) {
                if (fid) {
                    *fid = id;
                }
                return &file;
            }
        }
        return nullptr;
    }
    if (!currentEf_) {
        return nullptr;
    }
    if (fid) {
        *fid = *currentEf_;
    }
    return &files_[*currentEf_];
}

bool SimulatedCard::accessAllowed(const File& file) const
{
    if (!file.pinReference) {
        return true;
    }
    const auto it = verified_.find(*file.pinReference);
    return it != verified_.end() && it->second;
}

SimulatedCard::Target SimulatedCard::binaryTarget(const CommandApdu& apdu)
{
    const bool bySfi = (apdu.p1 & 0x80) != 0;
    const auto sfi = bySfi ? std::optional<uint8_t>(apdu.p1 & 0x1F) : std::nullopt;
    const size_t offset = bySfi ? apdu.p2 : (size_t(apdu.p1) << 8) | apdu.p2;
    uint16_t fid = 0;
    File* file = addressedFile(sfi, &fid);
    if (!file) {
        return {nullptr, 0, bySfi ? kFileNotFound : kNoCurrentEf};
    }
    if (file->recordFile) {
        return {nullptr, 0, kIncompatibleFile};
    }
    if (!accessAllowed(*file)) {
        return {nullptr, 0, kSecurityNotSatisfied};
    }
    if (bySfi) {
        currentDf_ = file->parent;
        currentEf_ = fid;
    }
    if (offset > file->content.size()) {
        return {nullptr, 0, kWrongOffset};
    }
    return {file, offset, kOk};
}

SimulatedCard::Target SimulatedCard::recordTarget(const CommandApdu& apdu)
{
    if ((apdu.p2 & 0x07) != 0x04) {
        return {nullptr, 0, kWrongP1P2};
    }
    const uint8_t sfi = apdu.p2 >> 3;
    File* file = addressedFile(sfi == 0 ? std::nullopt : std::optional<uint8_t>(sfi));
    if (!file) {
        return {nullptr, 0, sfi == 0 ? kNoCurrentEf : kFileNotFound};
    }
    if (!file->recordFile) {
        return {nullptr, 0, kIncompatibleFile};
    }
    if (!accessAllowed(*file)) {
        return {nullptr, 0, kSecurityNotSatisfied};
    }
    if (apdu.p1 == 0 || apdu.p1 > file->records.size()) {
        return {nullptr, 0, kRecordNotFound};
    }
    return {file, size_t(apdu.p1) - 1, kOk};
}

Response SimulatedCard::readBinary(const CommandApdu& apdu)
{
    const Target target = binaryTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    const Bytes& content = target.file->content;
    const size_t wanted = apdu.le.value_or(256);
    const size_t count = std::min(wanted, content.size() - target.position);
    const auto first = content.begin() + static_cast<ptrdiff_t>(target.position);
    return Response{Bytes(first, first + static_cast<ptrdiff_t>(count)),
                    count < wanted ? kEndOfFile : kOk};
}

Response SimulatedCard::updateBinary(const CommandApdu& apdu)
{
    const Target target = binaryTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    Bytes& content = target.file->content;
    if (target.position + apdu.data.size() > content.size()) {
        return status(kNotEnoughMemory);
    }
    std::copy(apdu.data.begin(), apdu.data.end(),
              content.begin() + static_cast<ptrdiff_t>(target.position));
    return status(kOk);
}

Response SimulatedCard::readRecord(const CommandApdu& apdu)
{
    const Target target = recordTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    return Response{target.file->records[target.position], kOk};
}

Response SimulatedCard::updateRecord(const CommandApdu& apdu)
{
    const Target target = recordTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    target.file->records[target.position] = apdu.data;
    return status(kOk);
}

Bytes SimulatedCard::comparable(const PinObject& pin) const
{
    return pin.format2 ? format2Block(pin.value) : pin.value;
}

Response SimulatedCard::verify(const CommandApdu& apdu)
{
    const auto it = pins_.find(apdu.p2);
    if (it == pins_.end()) {
        return status(kReferenceNotFound);
    }
    PinObject& pin = it->second;
    if (pin.triesLeft == 0) {
        return status(kBlocked);
    }
    if (apdu.data.empty()) {
        return status(static_cast<uint16_t>(kTriesLeftBase | pin.triesLeft));
    }
    if (apdu.data != comparable(pin)) {
        verified_[apdu.p2] = false;
        return wrongAttempt(pin);
    }
    pin.triesLeft = pin.maxTries;
    verified_[apdu.p2] = true;
    return status(kOk);
}

Response SimulatedCard::changeReferenceData(const CommandApdu& apdu)
{
    const auto it = pins_.find(apdu.p2);
    if (it == pins_.end()) {
        return status(kReferenceNotFound);
    }
    PinObject& pin = it->second;
    if (pin.triesLeft == 0) {
        return status(kBlocked);
    }
    const Bytes current = comparable(pin);
    if (apdu.data.size() <= current.size() ||
        !std::equal(current.begin(), current.end(), apdu.data.begin())) {
        return wrongAttempt(pin);
    }
    const Bytes fresh(apdu.data.begin() + static_cast<ptrdiff_t>(current.size()), apdu.data.end());
    if (pin.format2 && fresh.size() != kPinBlock) {
        return status(kWrongData);
    }
    pin.value = pin.format2 ? digitsOf(fresh) : fresh;
    pin.triesLeft = pin.maxTries;
    return status(kOk);
}

Response SimulatedCard::resetRetryCounter(const CommandApdu& apdu)
{
    const auto it = pins_.find(apdu.p2);
    if (it == pins_.end()) {
        return status(kReferenceNotFound);
    }
    PinObject& pin = it->second;
    const Bytes puk = pin.format2 ? format2Block(pin.puk) : pin.puk;
    if (pin.puk.empty() || apdu.data.size() <= puk.size() ||
        !std::equal(puk.begin(), puk.end(), apdu.data.begin())) {
        return status(kSecurityNotSatisfied);
    }
    const Bytes fresh(apdu.data.begin() + static_cast<ptrdiff_t>(puk.size()), apdu.data.end());
    pin.value = pin.format2 ? digitsOf(fresh) : fresh;
    pin.triesLeft = pin.maxTries;
    return status(kOk);
}

Response SimulatedCard::getChallenge(const CommandApdu& apdu)
{
    if (!apdu.data.empty() || !apdu.le || *apdu.le > 256) {
        return status(kWrongLength);
    }
    Bytes challenge(*apdu.le);
    for (auto& byte : challenge) {
        byte = static_cast<uint8_t>(random_() & 0xFF);
    }
    return Response{challenge, kOk};
}

} // namespace CardSim
