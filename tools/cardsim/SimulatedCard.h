#pragma once

#include "cardsim/CommandApdu.h"

#include <cstdint>
#include <deque>
#include <functional>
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
// its digits; a plain one the bytes as sent, or, when `padded`, without the
// FF bytes that fill its field. A wrong PUK costs one of the PUK's own tries
// (63 Cx); without any left the PUK is blocked (69 83).
struct PinObject {
    Bytes value;
    bool format2 = false;
    uint8_t maxTries = 3;
    uint8_t triesLeft = 3;
    Bytes puk;
    uint8_t pukMaxTries = 3;
    uint8_t pukTriesLeft = 3;
    bool padded = false;
};

// A simple file-system card: a master file with dedicated files (found by
// file identifier or application identifier), transparent and record files
// (with short file identifiers; an EF identifier is unique within its DF
// only), PIN objects whose verification some files require, a seeded
// challenge generator, a log of the commands it was sent and scripted
// answers that replace its own.
//
// A PIN is global, or local to one DF: a local PIN is found before a global
// one of the same reference while its DF is current, and selecting another
// DF ends its verified state. A PIN in transport state answers VERIFY
// without data with 63 Dx and refuses a verification with 64 00 until it is
// changed. VERIFY, CHANGE REFERENCE DATA and RESET RETRY COUNTER know P1
// 00 alone and refuse any other with 6B 00; READ BINARY, READ RECORD and
// GET CHALLENGE answer data and refuse a form without Le (67 00). Card
// applets answer the commands of one class and instruction through a
// command hook.
class SimulatedCard {
public:
    static constexpr uint16_t kMasterFile = 0x3F00;

    // Answers a command in place of the card's own handling; it may read and
    // change the card through its public operations.
    using CommandHook = std::function<Response(SimulatedCard&, const CommandApdu&)>;
    // The records of a file computed from the card's state at every access.
    using RecordSource = std::function<std::vector<Bytes>(const SimulatedCard&)>;

    // `identity` tells cards apart (it ends the ATR); `seed` fixes the
    // challenges.
    SimulatedCard(std::string identity, uint32_t seed);

    // Files. A file's parent is a DF added before; 3F00 is always there.
    void addDedicatedFile(uint16_t parent, uint16_t fid, const Bytes& aid = {});
    void addTransparentFile(uint16_t parent, uint16_t fid, uint8_t sfi, Bytes content,
                            std::optional<uint8_t> pinReference = std::nullopt);
    void addRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi, std::vector<Bytes> records,
                       std::optional<uint8_t> pinReference = std::nullopt);
    // A record file whose records are computed at every READ RECORD; it
    // refuses UPDATE RECORD (69 86).
    void addComputedRecordFile(uint16_t parent, uint16_t fid, uint8_t sfi, RecordSource source);
    void addPin(uint8_t reference, PinObject pin);
    void addLocalPin(uint16_t df, uint8_t reference, PinObject pin);
    // A PIN in transport state takes no verification until it is changed
    // (or reset with its PUK). `df` names a local PIN.
    void setTransportState(uint8_t reference, bool transport,
                           std::optional<uint16_t> df = std::nullopt);
    void setCommandHook(uint8_t cla, uint8_t ins, CommandHook hook);
    // Replaces the ATR made of the identity.
    void setAtr(Bytes atr);
    // UPDATE RECORD with more data is refused with 67 00.
    void setMaxRecordLength(size_t length) noexcept { maxRecordLength_ = length; }

    // The next command whose bytes start with `prefix` is answered with
    // `response` instead (and is logged as usual).
    void scriptAnswer(Bytes prefix, Response response);

    Response transmit(const Bytes& command);
    // The card's own answer to a command, without hooks or scripted answers
    // and not logged: for an applet that answers some commands of its
    // instruction itself and leaves the others to the card.
    Response executeOwn(const CommandApdu& apdu);
    // Power-up: security state and selection are lost. Returns the ATR.
    Bytes reset();
    // How often the card was powered up by reset: an applet's own security
    // state ends with each.
    uint32_t powerUps() const noexcept { return powerUps_; }

    Bytes atr() const;
    const std::string& identity() const noexcept { return identity_; }
    const std::vector<Bytes>& log() const noexcept { return log_; }
    void clearLog() { log_.clear(); }
    // Tries left of a global PIN, or of a local one of `df`.
    uint8_t triesLeft(uint8_t reference, std::optional<uint16_t> df = std::nullopt) const;
    uint8_t pukTriesLeft(uint8_t reference, std::optional<uint16_t> df = std::nullopt) const;
    bool isTransport(uint8_t reference, std::optional<uint16_t> df = std::nullopt) const;
    // Whether the PIN that `reference` finds in the current DF is verified.
    bool isVerified(uint8_t reference) const;
    // Ends the verified state of the PIN that `reference` finds in the
    // current DF (an applet whose command uses a PIN up).
    void forgetVerification(uint8_t reference);
    // The first transparent file with this identifier, in any DF.
    Bytes transparentContent(uint16_t fid) const;
    // Writes into that file behind the card's back, as an applet's own
    // command changes the card's files; the file grows when needed.
    void writeTransparentContent(uint16_t fid, size_t offset, const Bytes& data);
    // Record `number` (from 1) of the first record file with this
    // identifier, in any DF: what an applet reads behind the card's back.
    Bytes recordContent(uint16_t fid, size_t number) const;
    uint16_t currentFile() const noexcept { return currentEf_ ? *currentEf_ : currentDf_; }
    uint16_t currentDedicatedFile() const noexcept { return currentDf_; }

private:
    struct File {
        uint16_t parent = 0;
        bool dedicated = false;
        Bytes aid;
        uint8_t sfi = 0;
        Bytes content;
        std::vector<Bytes> records;
        bool recordFile = false;
        RecordSource source;
        std::optional<uint8_t> pinReference;
    };
    // A PIN's DF, kGlobal for a global PIN, and its reference.
    using PinKey = std::pair<uint32_t, uint8_t>;
    static constexpr uint32_t kGlobal = 0x10000;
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
    // The local PIN of the DF with the reference, else the global one.
    std::optional<PinKey> findPin(uint8_t reference, uint16_t df) const;
    PinObject* pinOf(const CommandApdu& apdu, PinKey* key);
    // Leaving a DF ends the verified state of its local PINs.
    void enterDf(uint16_t df);
    Response select(const CommandApdu& apdu);
    Response readBinary(const CommandApdu& apdu);
    Response updateBinary(const CommandApdu& apdu);
    Response readRecord(const CommandApdu& apdu);
    Response updateRecord(const CommandApdu& apdu);
    // Whether P1 of VERIFY, CHANGE REFERENCE DATA or RESET RETRY COUNTER
    // names a form the card knows; any other it refuses with 6B 00.
    static bool knownPinForm(const CommandApdu& apdu);
    Response verify(const CommandApdu& apdu);
    Response changeReferenceData(const CommandApdu& apdu);
    Response resetRetryCounter(const CommandApdu& apdu);
    Response getChallenge(const CommandApdu& apdu);

    Target binaryTarget(const CommandApdu& apdu);
    Target recordTarget(const CommandApdu& apdu);
    // The EF a command addresses: by SFI under the current DF, else the
    // current EF. Null when there is none.
    File* addressedFile(std::optional<uint8_t> sfi, uint16_t* fid = nullptr);
    File* addEf(uint16_t parent, uint16_t fid, uint8_t sfi);
    bool accessAllowed(const File& file) const;
    Bytes comparable(const PinObject& pin) const;
    // The PIN field that follows `expected` at the start of a change's or
    // reset's data, or null when the data does not start with it.
    std::optional<Bytes> followingField(const PinObject& pin, const Bytes& expected,
                                        const Bytes& data) const;

    std::string identity_;
    uint32_t seed_;
    std::mt19937 random_;
    // DFs by identifier; EFs by their DF and identifier.
    std::map<uint16_t, File> dfs_;
    std::map<std::pair<uint16_t, uint16_t>, File> efs_;
    std::map<PinKey, PinObject> pins_;
    std::map<PinKey, bool> verified_;
    std::map<PinKey, bool> transport_;
    std::map<std::pair<uint8_t, uint8_t>, CommandHook> hooks_;
    std::optional<Bytes> atr_;
    std::optional<size_t> maxRecordLength_;
    uint16_t currentDf_ = kMasterFile;
    uint32_t powerUps_ = 0;
    std::optional<uint16_t> currentEf_;
    std::deque<Scripted> scripted_;
    std::vector<Bytes> log_;
};

} // namespace CardSim
