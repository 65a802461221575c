#pragma once

#include "secodersim/ChainedHash.h"
#include "secodersim/SecoderInfo.h"

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SecoderSim {

// The reader side of the Secoder commands (class 20, extended length):
// 70 info (the answer of its SecoderInfo), 71 select application (a 4-byte
// handle), 76 HHD-UC TAN (checks the challenge's LC, Luhn and XOR digits,
// 6A 80 otherwise, and answers six fields: the TAN as packed decimal digits
// with an F filler, from a keyed function of the challenge, the card's
// transaction counter, then four fields of its own), 77 finalise (90 00).
// With a card in the slot it is a Secoder 2: 73 data confirmation logs the
// visualisation data, and 74 transmit finishes the hash the PC began on the
// card (it watches the card commands for the hash environment and the
// chained hash start) over the rest (by default the last visualisation
// data), sends the rest to the card as the last PSO HASH part, writes the
// digest into the card command at the hash position and answers with the
// card's answer. A command with a hash position but no hash begun gets the
// last digest (the visual acknowledgement).
// Answers can be scripted per instruction: a status word alone, a short
// answer, anything. Not thread-safe: its reader guards it.
class SecoderModel {
public:
    static constexpr uint32_t kFirstAtc = 0x00FF;

    explicit SecoderModel(SecoderInfo info = SecoderInfo::secoder(),
                          std::string tanKey = "zantrel-secoder");

    // One command; the answer's data and status word. `card` names the
    // card in the reader, whose counter the TAN command advances.
    Bytes answer(const Bytes& command, const std::string& card);
    // The same with the card in the slot (null: none), which 74 reaches.
    Bytes answer(const Bytes& command, CardSim::SimulatedCard* card);
    // A card command of the PC on its way through the reader to the card.
    Bytes toCard(CardSim::SimulatedCard& card, const Bytes& command);

    // The next command with this instruction (0x70 ... 0x7F) is answered
    // with these bytes instead (it is logged, nothing else happens).
    void scriptAnswer(uint8_t ins, Bytes answer);
    // The next command with this instruction is handled as usual, but its
    // 90 00 becomes this status word (91 00: back to the default
    // application).
    void scriptSuccessStatus(uint8_t ins, uint16_t statusWord);
    // What the next 74 hashes behind the PC's part, instead of the last
    // visualisation data.
    void scriptHashRest(Bytes rest);

    // The TAN digits of a challenge, and the TAN field that carries them.
    std::string tanOf(const Bytes& challenge) const;
    static Bytes packedTan(const std::string& digits);
    // The counter of the card's next TAN.
    uint32_t nextAtc(const std::string& card) const;
    // The four fields behind TAN and ATC.
    static std::vector<Bytes> furtherFields();

    // Whether a challenge's LC and control digits are right (HHD 1.1 to
    // 1.4, told apart by LC and the start code's flag).
    static bool isChallengeValid(const Bytes& challenge);

    // Every command received, in order.
    const std::vector<Bytes>& commands() const noexcept { return commands_; }
    // The data of every data confirmation, in order.
    const std::vector<Bytes>& visualisations() const noexcept { return visualisations_; }
    // What the last 74 hashed behind the PC's part, and the digest it wrote.
    const Bytes& lastHashRest() const noexcept { return lastRest_; }
    const std::optional<Bytes>& lastDigest() const noexcept { return lastDigest_; }
    // The commands the Secoder itself sent to the card, in order.
    const std::vector<Bytes>& ownCardCommands() const noexcept { return ownCardCommands_; }
    const SecoderInfo& info() const noexcept { return info_; }

private:
    Bytes answerFor(const Bytes& command, const std::string& identity,
                    CardSim::SimulatedCard* card);
    Bytes tanAnswer(const Bytes& data, const std::string& card);
    Bytes transmitAnswer(const Bytes& data, CardSim::SimulatedCard* card);
    Bytes sendOwn(CardSim::SimulatedCard& card, const Bytes& command);

    // The hash the PC began: its function and its state (empty: nothing
    // hashed yet).
    struct BegunHash {
        HashKind kind;
        Bytes state;
    };

    SecoderInfo info_;
    std::string tanKey_;
    uint32_t nextHandle_ = 0x5A530001;
    std::map<std::string, uint32_t> atcs_;
    std::map<uint8_t, std::deque<Bytes>> scripted_;
    std::map<uint8_t, std::deque<uint16_t>> successStatus_;
    std::vector<Bytes> commands_;
    std::optional<uint32_t> handle_;
    std::optional<HashKind> hashKind_;
    std::optional<BegunHash> begun_;
    std::optional<Bytes> scriptedRest_;
    std::vector<Bytes> visualisations_;
    Bytes lastRest_;
    std::optional<Bytes> lastDigest_;
    std::vector<Bytes> ownCardCommands_;
};

} // namespace SecoderSim
