/*
 * Plays a smart card's files, PINs and commands in memory. transmit logs the raw command, lets a
 * scripted answer intercept it, then parses it for execute, which prefers a hook to the built-in
 * handlers. The handlers share the current DF and EF, the PINs and their verified flags: select
 * moves the first two, verify sets the flags, and file access consults them. binaryTarget and
 * recordTarget find and check a file before it is read or written. A DF must be added before its
 * files and local PINs.
 */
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
constexpr uint16_t kWrongParameters = 0x6B00;
constexpr uint16_t kInsNotSupported = 0x6D00;
constexpr uint16_t kClaNotSupported = 0x6E00;
// The tries left go into the low nibble, so three tries read 63 C3; a count above 15 would spill
// into the C.
constexpr uint16_t kTriesLeftBase = 0x63C0;
constexpr uint16_t kTransportTriesBase = 0x63D0;
constexpr uint16_t kTransportState = 0x6400;
constexpr uint16_t kNotAllowed = 0x6986;
// Short Le 00 and every longer Le ask for the whole record.
constexpr uint32_t kWholeRecord = 256;
constexpr size_t kPinBlock = 8;

// Packs ASCII digits into an eight-byte block: a byte with 2 and the digit count, then two digits
// per byte, then F filler. 1234 becomes 24 12 34 FF FF FF FF FF, and 12345 ends its digits with
// 5F.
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

// The reverse of format2Block: the low nibble of the first byte says how many digits to unpack.
// The cap of 14 keeps the index at 7 or below, inside an eight-byte block.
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

// A padded PIN field without the FF bytes that fill it.
Bytes withoutPadding(Bytes field)
{
    // A field of nothing but FF comes out empty, which followingField takes as a missing second
    // value when it splits in halves.
    while (!field.empty() && field.back() == 0xFF) {
        field.pop_back();
    }
    return field;
}

Response status(uint16_t sw)
{
    return Response{{}, sw};
}

// One try fewer; the answer tells how many are left, or that none is.
Response wrongAttempt(PinObject& pin)
{
    // Callers must have refused a count of zero already, or this would step past it and the PIN
    // would not stay blocked.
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
    // The master file exists from the start, so that DFs and EFs have a parent to hang from and
    // reset has a DF to return to.
    File master;
    master.dedicated = true;
    dfs_[kMasterFile] = master;
}

void SimulatedCard::addDedicatedFile(uint16_t parent, uint16_t fid, const Bytes& aid)
{
    // DFs are keyed by identifier alone, so one identifier can stand for only one DF on the whole
    // card; EFs need to be unique only within their DF.
    if (dfs_.count(parent) == 0 || dfs_.count(fid) != 0) {
        throw std::invalid_argument("a DF needs a known parent and an identifier of its own");
    }
    File file;
    file.parent = parent;
    file.dedicated = true;
    file.aid = aid;
    dfs_[fid] = file;
}

SimulatedCard::File* SimulatedCard::addEf(uint16_t parent, uint16_t fid, uint8_t sfi)
{
    if (dfs_.count(parent) == 0) {
        throw std::invalid_argument("an EF needs a known DF");
    }
    File& file = efs_[{parent, fid}];
    // Adding the same EF again starts from a blank file, so no old content, records or PIN
    // reference remains.
    file = File{};
    file.parent = parent;
    file.sfi = sfi;
    return &file;
}

void SimulatedCard::addTransparentFile(uint16_t parent, uint16_t fid, uint8_t sfi, Bytes content,
                                       std::optional<uint8_t> pinReference)
{
    File* file = addEf(parent, fid, sfi);
    file->content = std::move(content);
    file->pinReference = pinReference;
}

void SimulatedCard::addRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi,
                                  std::vector<Bytes> records, std::optional<uint8_t> pinReference)
{
    File* file = addEf(parent, fid, sfi);
    file->records = std::move(records);
    file->recordFile = true;
    file->pinReference = pinReference;
}

// No PIN reference is set, so accessAllowed lets everyone read. The source runs anew at each
// access that recordTarget admits, and updateRecord refuses the file.
void SimulatedCard::addComputedRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi,
                                          RecordSource source)
{
    File* file = addEf(parent, fid, sfi);
    file->recordFile = true;
    file->source = std::move(source);
}

void SimulatedCard::addPin(uint8_t reference, PinObject pin)
{
    // Card-wide PINs are filed under kGlobal in place of a DF; findPin tries that key after the
    // one of the current DF.
    pins_[{kGlobal, reference}] = std::move(pin);
}

void SimulatedCard::addLocalPin(uint16_t df, uint8_t reference, PinObject pin)
{
    if (dfs_.count(df) == 0) {
        throw std::invalid_argument("a local PIN needs a known DF");
    }
    pins_[{df, reference}] = std::move(pin);
}

void SimulatedCard::setTransportState(uint8_t reference, bool transport, std::optional<uint16_t> df)
{
    // Names the PIN exactly: without a DF only a global PIN is meant, with one only a local PIN.
    // There is no fallback as in findPin.
    const PinKey key{df ? *df : kGlobal, reference};
    if (pins_.count(key) == 0) {
        throw std::invalid_argument("no such PIN");
    }
    transport_[key] = transport;
}

void SimulatedCard::setCommandHook(uint8_t cla, uint8_t ins, CommandHook hook)
{
    hooks_[{cla, ins}] = std::move(hook);
}

void SimulatedCard::setAtr(Bytes atr)
{
    atr_ = std::move(atr);
}

// Answers queue up and each serves once. An empty prefix matches whatever command comes next.
void SimulatedCard::scriptAnswer(Bytes prefix, Response response)
{
    scripted_.push_back({std::move(prefix), std::move(response)});
}

Bytes SimulatedCard::atr() const
{
    if (atr_) {
        return *atr_;
    }
    // Sized once and filled in place: GCC 12 at -O3 takes an insert behind
    // an initializer list for a write past the list (-Warray-bounds).
    static constexpr uint8_t kPrefix[] = {0x3B, 0x80, 0x80, 0x01};
    Bytes atr(sizeof kPrefix + identity_.size());
    std::copy(std::begin(kPrefix), std::end(kPrefix), atr.begin());
    std::copy(identity_.begin(), identity_.end(), atr.begin() + sizeof kPrefix);
    return atr;
}

// Only the session is lost: verified flags and the current DF and EF. Try counters, transport
// states, file contents and scripted answers survive, so a blocked PIN stays blocked.
Bytes SimulatedCard::reset()
{
    ++powerUps_;
    verified_.clear();
    currentDf_ = kMasterFile;
    currentEf_.reset();
    return atr();
}

uint8_t SimulatedCard::triesLeft(uint8_t reference, std::optional<uint16_t> df) const
{
    // Looks under the exact key without falling back to the global PIN, and at() throws for a PIN
    // that was not added.
    return pins_.at({df ? *df : kGlobal, reference}).triesLeft;
}

uint8_t SimulatedCard::pukTriesLeft(uint8_t reference, std::optional<uint16_t> df) const
{
    return pins_.at({df ? *df : kGlobal, reference}).pukTriesLeft;
}

bool SimulatedCard::isTransport(uint8_t reference, std::optional<uint16_t> df) const
{
    const auto it = transport_.find({df ? *df : kGlobal, reference});
    return it != transport_.end() && it->second;
}

// Resolves the reference as a command would at this moment, so the result can change with the
// current DF when a local and a global PIN share a reference.
bool SimulatedCard::isVerified(uint8_t reference) const
{
    const auto key = findPin(reference, currentDf_);
    if (!key) {
        return false;
    }
    const auto it = verified_.find(*key);
    return it != verified_.end() && it->second;
}

// Takes back the verified flag alone; the try counter keeps its value.
void SimulatedCard::forgetVerification(uint8_t reference)
{
    if (const auto key = findPin(reference, currentDf_)) {
        verified_[*key] = false;
    }
}

// Searches all DFs and ignores PIN protection. If several DFs hold the identifier, the first match
// counts.
Bytes SimulatedCard::transparentContent(uint16_t fid) const
{
    for (const auto& [key, file] : efs_) {
        if (key.second == fid && !file.recordFile) {
            return file.content;
        }
    }
    throw std::out_of_range("no transparent file with this identifier");
}

void SimulatedCard::writeTransparentContent(uint16_t fid, size_t offset, const Bytes& data)
{
    for (auto& [key, file] : efs_) {
        if (key.second == fid && !file.recordFile) {
            // Unlike UPDATE BINARY this may lengthen the file: four bytes at offset 10 of an
            // eight-byte file make it 14 long, with zeros at offsets 8 and 9.
            if (file.content.size() < offset + data.size()) {
                file.content.resize(offset + data.size(), 0x00);
            }
            std::copy(data.begin(), data.end(),
                      file.content.begin() + static_cast<std::ptrdiff_t>(offset));
            return;
        }
    }
    throw std::out_of_range("no transparent file with this identifier");
}

Bytes SimulatedCard::recordContent(uint16_t fid, size_t number) const
{
    for (const auto& [key, file] : efs_) {
        // Records count from 1. Computed files are passed over, because their stored records are
        // only what the last access left behind.
        if (key.second == fid && file.recordFile && !file.source && number >= 1 &&
            number <= file.records.size()) {
            return file.records[number - 1];
        }
    }
    throw std::out_of_range("no such record in a record file with this identifier");
}

std::optional<SimulatedCard::PinKey> SimulatedCard::findPin(uint8_t reference, uint16_t df) const
{
    // The order matters: a local PIN hides a global one with the same reference. Parent DFs are
    // not searched.
    for (const PinKey& key : {PinKey{df, reference}, PinKey{kGlobal, reference}}) {
        if (pins_.count(key) != 0) {
            return key;
        }
    }
    return std::nullopt;
}

PinObject* SimulatedCard::pinOf(const CommandApdu& apdu, PinKey* key)
{
    const auto found = findPin(apdu.p2, currentDf_);
    if (!found) {
        return nullptr;
    }
    *key = *found;
    return &pins_.at(*found);
}

// Leaving a DF drops the verification of its local PINs, while global ones keep theirs. Selecting
// the same DF again drops nothing. The flags must be cleared before currentDf_ changes, as the
// loop compares with the DF being left.
void SimulatedCard::enterDf(uint16_t df)
{
    if (df != currentDf_) {
        for (auto& [key, verified] : verified_) {
            if (key.first == currentDf_) {
                verified = false;
            }
        }
    }
    currentDf_ = df;
}

Response SimulatedCard::transmit(const Bytes& command)
{
    // Logged before anything else, so commands that are malformed or answered by script appear in
    // the log too.
    log_.push_back(command);
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (command.size() >= it->prefix.size() &&
            std::equal(it->prefix.begin(), it->prefix.end(), command.begin())) {
            // The answer is copied out first, since erasing the entry destroys it.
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
    const auto hook = hooks_.find({apdu.cla, apdu.ins});
    // A hook takes over its class and instruction for all parameters, also in classes that
    // executeOwn refuses. Handing the same command back to execute from a hook would only reach
    // the hook again.
    if (hook != hooks_.end()) {
        return hook->second(*this, apdu);
    }
    return executeOwn(apdu);
}

Response SimulatedCard::executeOwn(const CommandApdu& apdu)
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
    if (apdu.p1 == 0x04) {
        for (const auto& [fid, file] : dfs_) {
            // The whole AID must match, not just its beginning. DFs without an AID are skipped, or
            // empty command data would select one of them.
            if (!file.aid.empty() && file.aid == apdu.data) {
                enterDf(fid);
                currentEf_.reset();
                return status(kOk);
            }
        }
        return status(kFileNotFound);
    }
    if ((apdu.p1 != 0x00 && apdu.p1 != 0x02) || apdu.data.size() != 2) {
        return status(kWrongP1P2);
    }
    const auto fid = static_cast<uint16_t>((apdu.data[0] << 8) | apdu.data[1]);
    // An EF of the current DF comes first; selecting by P1 00 also reaches
    // every DF and, failing those, an EF of another DF.
    std::optional<std::pair<uint16_t, uint16_t>> ef;
    // With P1 02 this is the only place searched, so an EF elsewhere gives 6A 82. A failed
    // selection leaves the current DF and EF untouched.
    if (efs_.count({currentDf_, fid}) != 0) {
        ef = std::make_pair(currentDf_, fid);
    } else if (apdu.p1 == 0x00 && dfs_.count(fid) != 0) {
        enterDf(fid);
        currentEf_.reset();
        return status(kOk);
    } else if (apdu.p1 == 0x00) {
        for (const auto& [key, file] : efs_) {
            if (key.second == fid) {
                ef = key;
                break;
            }
        }
    }
    if (!ef) {
        return status(kFileNotFound);
    }
    // The DF and the EF move together, because addressedFile looks the EF up under the current DF.
    // Reaching into another DF thus also costs the local verifications of the old one.
    enterDf(ef->first);
    currentEf_ = ef->second;
    return status(kOk);
}

// A short identifier is sought only in the current DF; without one the current EF is meant. The
// file's identifier is handed back so that the caller can make it current.
SimulatedCard::File* SimulatedCard::addressedFile(std::optional<uint8_t> sfi, uint16_t* fid)
{
    if (sfi) {
        for (auto& [key, file] : efs_) {
            if (key.first == currentDf_ && file.sfi == *sfi) {
                if (fid) {
                    *fid = key.second;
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
    // at() relies on currentEf_ being an EF of currentDf_, so code that changes the DF must set or
    // clear the EF as well.
    return &efs_.at({currentDf_, *currentEf_});
}

bool SimulatedCard::accessAllowed(const File& file) const
{
    if (!file.pinReference) {
        return true;
    }
    // The PIN is sought from the file's own DF. A reference to a PIN that does not exist closes
    // the file rather than opening it.
    const auto key = findPin(*file.pinReference, file.parent);
    if (!key) {
        return false;
    }
    const auto it = verified_.find(*key);
    return it != verified_.end() && it->second;
}

SimulatedCard::Target SimulatedCard::binaryTarget(const CommandApdu& apdu)
{
    const bool bySfi = (apdu.p1 & 0x80) != 0;
    const auto sfi = bySfi ? std::optional<uint8_t>(apdu.p1 & 0x1F) : std::nullopt;
    // The top bit of P1 chooses the form: 84 10 means short identifier 4 at offset 16, while 01 02
    // means offset 258 in the current EF.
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
        // The file becomes current once its type and access are checked, even if the offset is
        // then refused. recordTarget leaves the current EF alone.
        currentEf_ = fid;
    }
    // An offset right at the end is allowed: a read there answers no data with 62 82.
    if (offset > file->content.size()) {
        return {nullptr, 0, kWrongOffset};
    }
    return {file, offset, kOk};
}

SimulatedCard::Target SimulatedCard::recordTarget(const CommandApdu& apdu)
{
    // Only the form with a record number in P1 is known, low bits 100 in P2. The upper five bits
    // are the short identifier: 0C names file 1, and 04 the current EF.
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
    if (file->source) {
        // Must run before the record number is checked, as the source decides how many records
        // there are. Storing the result in the file keeps it alive for the caller.
        file->records = file->source(*this);
    }
    if (apdu.p1 == 0 || apdu.p1 > file->records.size()) {
        return {nullptr, 0, kRecordNotFound};
    }
    return {file, size_t(apdu.p1) - 1, kOk};
}

Response SimulatedCard::readBinary(const CommandApdu& apdu)
{
    // READ BINARY and READ RECORD answer data: they need Le.
    if (!apdu.le) {
        return status(kWrongLength);
    }
    const Target target = binaryTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    const Bytes& content = target.file->content;
    const size_t wanted = *apdu.le;
    // The subtraction cannot wrap, since binaryTarget refuses an offset beyond the end. In a
    // ten-byte file, offset 4 with Le 256 gives six bytes and 62 82.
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
    // An update never lengthens the file; one that does not fit is refused whole, with nothing
    // written.
    if (target.position + apdu.data.size() > content.size()) {
        return status(kNotEnoughMemory);
    }
    std::copy(apdu.data.begin(), apdu.data.end(),
              content.begin() + static_cast<ptrdiff_t>(target.position));
    return status(kOk);
}

Response SimulatedCard::readRecord(const CommandApdu& apdu)
{
    if (!apdu.le) {
        return status(kWrongLength);
    }
    const Target target = recordTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    const Bytes& record = target.file->records[target.position];
    const size_t wanted = *apdu.le;
    // For a 20-byte record, Le 20 or Le 00 answers all with 90 00, Le 30 answers all with 62 82,
    // and Le 5 answers the first five bytes with 90 00.
    if (wanted >= kWholeRecord || wanted == record.size()) {
        return Response{record, kOk};
    }
    if (wanted > record.size()) {
        return Response{record, kEndOfFile};
    }
    return Response{Bytes(record.begin(), record.begin() + static_cast<ptrdiff_t>(wanted)), kOk};
}

Response SimulatedCard::updateRecord(const CommandApdu& apdu)
{
    const Target target = recordTarget(apdu);
    if (!target.file) {
        return status(target.refusal);
    }
    // A written value would vanish when the source next refills the records.
    if (target.file->source) {
        return status(kNotAllowed);
    }
    if (maxRecordLength_ && apdu.data.size() > *maxRecordLength_) {
        return status(kWrongLength);
    }
    // The data replaces the record entirely, so the record takes on the length of the data.
    target.file->records[target.position] = apdu.data;
    return status(kOk);
}

// Gives the PIN in the shape a command carries it, since format 2 PINs are stored as plain digits.
Bytes SimulatedCard::comparable(const PinObject& pin) const
{
    return pin.format2 ? format2Block(pin.value) : pin.value;
}

// Checks that the data starts with the expected secret and returns what follows it. Nothing means
// a mismatch or no second value; both callers count that as a failed try.
std::optional<Bytes> SimulatedCard::followingField(const PinObject& pin, const Bytes& expected,
                                                   const Bytes& data) const
{
    // Padded fields come as two blocks of one length; else the second field
    // follows the first at once.
    if (pin.padded && !pin.format2 && data.size() % 2 == 0) {
        // Two eight-byte fields, 1234 and 56789 each filled with FF, give 56789. If the halves do
        // not fit, the test below still gets its turn: 1234567890 has 12345 as its first half, yet
        // splits into 1234 and 567890.
        const auto half = static_cast<ptrdiff_t>(data.size() / 2);
        const Bytes first = withoutPadding(Bytes(data.begin(), data.begin() + half));
        const Bytes second = withoutPadding(Bytes(data.begin() + half, data.end()));
        if (first == expected && !second.empty()) {
            return second;
        }
    }
    if (data.size() <= expected.size() ||
        !std::equal(expected.begin(), expected.end(), data.begin())) {
        return std::nullopt;
    }
    const Bytes rest(data.begin() + static_cast<ptrdiff_t>(expected.size()), data.end());
    return pin.padded && !pin.format2 ? withoutPadding(rest) : rest;
}

bool SimulatedCard::knownPinForm(const CommandApdu& apdu)
{
    // P1 00 is the one form the card knows of each: the reference data in
    // full (VERIFY), the old value and the new (CHANGE REFERENCE DATA), the
    // resetting code and the new value (RESET RETRY COUNTER).
    return apdu.p1 == 0x00;
}

Response SimulatedCard::verify(const CommandApdu& apdu)
{
    if (!knownPinForm(apdu)) {
        return status(kWrongParameters);
    }
    PinKey key;
    PinObject* pin = pinOf(apdu, &key);
    if (!pin) {
        return status(kReferenceNotFound);
    }
    // Checked before the value is compared, so even the right PIN cannot revive a blocked one, and
    // wrongAttempt never starts from zero.
    if (pin->triesLeft == 0) {
        return status(kBlocked);
    }
    const bool transport = transport_[key];
    // Without data this only asks for the counter and costs no try: with three left the answer is
    // 63 D3 in the transport state and 63 C3 otherwise.
    if (apdu.data.empty()) {
        return status(static_cast<uint16_t>((transport ? kTransportTriesBase : kTriesLeftBase) |
                                            pin->triesLeft));
    }
    // A transport PIN cannot be verified, and trying costs nothing; changeReferenceData or
    // resetRetryCounter ends that state first.
    if (transport) {
        return status(kTransportState);
    }
    const Bytes sent = pin->padded && !pin->format2 ? withoutPadding(apdu.data) : apdu.data;
    if (sent != comparable(*pin)) {
        // A wrong value also takes back an earlier successful verification.
        verified_[key] = false;
        return wrongAttempt(*pin);
    }
    pin->triesLeft = pin->maxTries;
    verified_[key] = true;
    return status(kOk);
}

// Needs the old value even in the transport state, and success ends that state. The verified flag
// is left as it was, in success and in failure; a wrong old value costs a try from the counter
// verify uses.
Response SimulatedCard::changeReferenceData(const CommandApdu& apdu)
{
    if (!knownPinForm(apdu)) {
        return status(kWrongParameters);
    }
    PinKey key;
    PinObject* found = pinOf(apdu, &key);
    if (!found) {
        return status(kReferenceNotFound);
    }
    PinObject& pin = *found;
    if (pin.triesLeft == 0) {
        return status(kBlocked);
    }
    const std::optional<Bytes> following = followingField(pin, comparable(pin), apdu.data);
    if (!following) {
        return wrongAttempt(pin);
    }
    const Bytes& fresh = *following;
    // Comes after the old value matched, so a new block of the wrong length changes neither the
    // PIN nor its counter.
    if (pin.format2 && fresh.size() != kPinBlock) {
        return status(kWrongData);
    }
    pin.value = pin.format2 ? digitsOf(fresh) : fresh;
    pin.triesLeft = pin.maxTries;
    transport_[key] = false;
    return status(kOk);
}

Response SimulatedCard::resetRetryCounter(const CommandApdu& apdu)
{
    if (!knownPinForm(apdu)) {
        return status(kWrongParameters);
    }
    PinKey key;
    PinObject* found = pinOf(apdu, &key);
    if (!found) {
        return status(kReferenceNotFound);
    }
    PinObject& pin = *found;
    // A PIN without a resetting code cannot be unblocked; the answer is 69 82 and no counter
    // moves.
    if (pin.puk.empty()) {
        return status(kSecurityNotSatisfied);
    }
    if (pin.pukTriesLeft == 0) {
        return status(kBlocked);
    }
    const Bytes puk = pin.format2 ? format2Block(pin.puk) : pin.puk;
    const std::optional<Bytes> following = followingField(pin, puk, apdu.data);
    if (!following) {
        // The resetting code has its own counter, apart from the PIN's. At zero the check above
        // refuses every later attempt, the right code included.
        --pin.pukTriesLeft;
        return status(pin.pukTriesLeft == 0
                          ? kBlocked
                          : static_cast<uint16_t>(kTriesLeftBase | pin.pukTriesLeft));
    }
    const Bytes& fresh = *following;
    // Success refills both counters, which is what unblocks the PIN. The PIN is not marked
    // verified by it.
    pin.pukTriesLeft = pin.pukMaxTries;
    pin.value = pin.format2 ? digitsOf(fresh) : fresh;
    pin.triesLeft = pin.maxTries;
    transport_[key] = false;
    return status(kOk);
}

Response SimulatedCard::getChallenge(const CommandApdu& apdu)
{
    // Le is required and limited to 256, so Le 00 in short form yields 256 bytes.
    if (!apdu.data.empty() || !apdu.le || *apdu.le > 256) {
        return status(kWrongLength);
    }
    Bytes challenge(*apdu.le);
    for (auto& byte : challenge) {
        // Each byte advances the generator seeded in the constructor, which reset does not
        // restart, so a new session continues the sequence.
        byte = static_cast<uint8_t>(random_() & 0xFF);
    }
    return Response{challenge, kOk};
}

} // namespace CardSim
