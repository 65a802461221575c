#pragma once

#include "cardsim/CommandApdu.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace CardSim {

// The answer of the card: data, then SW1 SW2.
struct Response {
    Bytes data;
    uint16_t statusWord = 0x9000;

    Bytes bytes() const;
};

// A PIN object. A format-2 PIN compares the ISO 9564-1 format-2 block of
// its digits; a plain one the bytes as sent.
struct PinObject {
    Bytes value;
    bool format2 = false;
    uint8_t maxTries = 3;
    uint8_t triesLeft = 3;
    Bytes puk;
};

// A simple file-system card: a master file with dedicated files (found by
// file identifier or application identifier), transparent and record files
// (with short file identifiers), PIN objects whose verification some files
// require, a seeded challenge generator, a log of the commands it was sent
// and scripted answers that replace its own.
class SimulatedCard {
public:
    static constexpr uint16_t kMasterFile = 0x3F00;

    // `identity` tells cards apart (it ends the ATR); `seed` fixes the
    // challenges.
    SimulatedCard(std::string identity, uint32_t seed);

    // Files. A file's parent is a DF added before; 3F00 is always there.
    void addDedicatedFile(uint16_t parent, uint16_t fid, const Bytes& aid = {});
    void addTransparentFile(uint16_t parent, uint16_t fid, uint8_t sfi, Bytes content,
                            std::optional<uint8_t> pinReference = std::nullopt);
    void addRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi, std::vector<Bytes> records,
                       std::optional<uint8_t> pinReference = std::nullopt);
    void addPin(uint8_t reference, PinObject pin);

    // The next command whose bytes start with `prefix` is answered with
    // `response` instead (and is logged as usual).
    void scriptAnswer(Bytes prefix, Response response);

    Response transmit(const Bytes& command);
    // Power-up: security state and selection are lost. Returns the ATR.
    Bytes reset();

    Bytes atr() const;
    const std::string& identity() const noexcept { return identity_; }
    const std::vector<Bytes>& log() const noexcept { return log_; }
    void clearLog() { log_.clear(); }
    uint8_t triesLeft(uint8_t reference) const;
    Bytes transparentContent(uint16_t fid) const;
    uint16_t currentFile() const noexcept { return currentEf_ ? *currentEf_ : currentDf_; }

private:
    struct File {
        uint16_t parent = 0;
        bool dedicated = false;
        Bytes aid;
        uint8_t sfi = 0;
        Bytes content;
        std::vector<Bytes> records;
        bool recordFile = false;
        std::optional<uint8_t> pinReference;
    };
    // The file a READ or UPDATE addresses and the offset or record index in
    // it, or no file and the status word that refuses the command.
    struct Target {
        File* file;
        size_t position;
        uint16_t refusal;
    };
    struct Scripted {
        Bytes prefix;
        Response response;
    };

    Response execute(const CommandApdu& apdu);
    Response select(const CommandApdu& apdu);
    Response readBinary(const CommandApdu& apdu);
    Response updateBinary(const CommandApdu& apdu);
    Response readRecord(const CommandApdu& apdu);
    Response updateRecord(const CommandApdu& apdu);
    Response verify(const CommandApdu& apdu);
    Response changeReferenceData(const CommandApdu& apdu);
    Response resetRetryCounter(const CommandApdu& apdu);
    Response getChallenge(const CommandApdu& apdu);

    Target binaryTarget(const CommandApdu& apdu);
    Target recordTarget(const CommandApdu& apdu);
    // The EF a command addresses: by SFI under the current DF, else the
    // current EF. Null when there is none.
    File* addressedFile(std::optional<uint8_t> sfi, uint16_t* fid = nullptr);
    bool accessAllowed(const File& file) const;
    Bytes comparable(const PinObject& pin) const;

    std::string identity_;
    uint32_t seed_;
    std::mt19937 random_;
    std::map<uint16_t, File> files_;
    std::map<uint8_t, PinObject> pins_;
    std::map<uint8_t, bool> verified_;
    uint16_t currentDf_ = kMasterFile;
    std::optional<uint16_t> currentEf_;
    std::deque<Scripted> scripted_;
    std::vector<Bytes> log_;
};

} // namespace CardSim
