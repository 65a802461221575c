#pragma once

#include "secodersim/SecoderInfo.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace SecoderSim {

// The reader side of the Secoder commands (class 20, extended length):
// 70 info (the answer of its SecoderInfo), 71 select application (a 4-byte
// handle), 76 HHD-UC TAN (checks the challenge's LC, Luhn and XOR digits,
// 6A 80 otherwise, and answers six fields: the TAN as packed decimal digits
// with an F filler, from a keyed function of the challenge, the card's
// transaction counter, then four fields of its own), 77 finalise (90 00).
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

    // The next command with this instruction (0x70 ... 0x7F) is answered
    // with these bytes instead (it is logged, nothing else happens).
    void scriptAnswer(uint8_t ins, Bytes answer);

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
    const SecoderInfo& info() const noexcept { return info_; }

private:
    Bytes tanAnswer(const Bytes& data, const std::string& card);

    SecoderInfo info_;
    std::string tanKey_;
    uint32_t nextHandle_ = 0x5A530001;
    std::map<std::string, uint32_t> atcs_;
    std::map<uint8_t, std::deque<Bytes>> scripted_;
    std::vector<Bytes> commands_;
};

} // namespace SecoderSim
