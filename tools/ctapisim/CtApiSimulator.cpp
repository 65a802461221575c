// The exported CT-API of the simulator and its control object. The state is
// process-wide, as a driver's is, and lives as long as the library is loaded.

#include "ctapisim/CtApiSimulator.h"
#include "ctapisim/CtBcsTerminal.h"

#pragma GCC visibility push(default)
#include <ctapi.h>
#pragma GCC visibility pop

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace CtApiSim {

namespace {

constexpr uint8_t kInsVerify = 0x20;
constexpr uint8_t kInsChangeReferenceData = 0x24;
constexpr uint8_t kInsResetRetryCounter = 0x2C;
constexpr size_t kHeaderBytes = 4;

std::string hex(const Bytes& bytes)
{
    std::string out;
    // Two digits and the terminating null that snprintf writes.
    char digits[3];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        out += digits;
    }
    return out;
}

// Card commands that carry a PIN show their header only.
std::string loggedCommand(uint8_t destination, const Bytes& command)
{
    // The size check comes first so that a one-byte command is not read past its end. The same INS
    // values sent to the terminal itself are logged in full, because there they are no card
    // commands.
    const bool pin = destination == ICC1 && command.size() > 1 &&
                     (command[1] == kInsVerify || command[1] == kInsChangeReferenceData ||
                      command[1] == kInsResetRetryCounter);
    if (!pin) {
        return hex(command);
    }
    // The minimum keeps the range inside a command shorter than a header. A command 00 20 00 81 04
    // 31 32 33 34 is logged as "00200081...", so neither the PIN nor its length shows.
    return hex(Bytes(command.begin(), command.begin() + static_cast<ptrdiff_t>(std::min(
                                                            kHeaderBytes, command.size())))) +
           "...";
}

// One mutex guards all state. Each public method holds it from start to end, so calls for
// different terminals also run one after another. The mutex is not recursive: a public method must
// not call another one, and shared work belongs in a private method that expects the lock to be
// held, as exchange does.
class Simulator final : public Control {
public:
    void reset() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Open terminals vanish as well, so CT_data answers ERR_CT until the next CT_init.
        terminals_.clear();
        initCodes_.clear();
        dataCodes_.clear();
        log_.clear();
    }

    void configureTerminal(uint16_t ctn, const TerminalOptions& options) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The subscript makes the terminal if the number is new, so a test can set it up before
        // the driver is first called.
        terminals_[ctn].setOptions(options);
    }

    void insertCard(uint16_t ctn, std::shared_ptr<CardSim::SimulatedCard> card) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        terminals_[ctn].slot().insert(std::move(card));
    }

    std::shared_ptr<CardSim::SimulatedCard> removeCard(uint16_t ctn) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return terminals_[ctn].slot().remove();
    }

    void resetCardFromOutside(uint16_t ctn) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        terminals_[ctn].slot().resetFromOutside();
    }

    void scriptKeypad(uint16_t ctn, const KeypadEntry& entry) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        terminals_[ctn].scriptKeypad(entry);
    }

    void scriptTerminalAnswer(uint16_t ctn, const Bytes& prefix, const Bytes& answer) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        terminals_[ctn].scriptAnswer(prefix, answer);
    }

    void scriptInitCode(int8_t code) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        initCodes_.push_back(code);
    }

    void scriptDataCode(int8_t code) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        dataCodes_.push_back(code);
    }

    std::vector<std::string> log() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

    std::vector<Bytes> terminalCommands(uint16_t ctn) const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Queries use find because the subscript would add a terminal for an unknown number. Such
        // a number yields an empty list, zero or false.
        const auto found = terminals_.find(ctn);
        return found == terminals_.end() ? std::vector<Bytes>() : found->second.terminalCommands();
    }

    std::vector<Bytes> keypadCardCommands(uint16_t ctn) const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = terminals_.find(ctn);
        return found == terminals_.end() ? std::vector<Bytes>()
                                         : found->second.keypadCardCommands();
    }

    bool isOpen(uint16_t ctn) const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = terminals_.find(ctn);
        return found != terminals_.end() && found->second.isOpen();
    }

    size_t pendingKeypadEntries(uint16_t ctn) const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = terminals_.find(ctn);
        return found == terminals_.end() ? 0 : found->second.pendingKeypadEntries();
    }

    int8_t init(uint16_t ctn, uint16_t pn)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        int8_t code = OK;
        // A scripted code wins over the terminal's real state and leaves the terminal alone: even
        // a scripted OK does not open it.
        if (!initCodes_.empty()) {
            code = initCodes_.front();
            initCodes_.pop_front();
        } else if (terminals_[ctn].isOpen()) {
            // A second CT_init without a CT_close in between is refused; the terminal stays open.
            code = ERR_INVALID;
        } else {
            terminals_[ctn].open();
        }
        log_.push_back("CT_init ctn=" + std::to_string(ctn) + " pn=" + std::to_string(pn) + " -> " +
                       std::to_string(code));
        return code;
    }

    int8_t data(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc, const uint8_t* command,
                uint16_t* lenr, uint8_t* response)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Read before the exchange, which overwrites dad with HOST when it succeeds.
        const uint8_t destination = *dad;
        const Bytes bytes(command, command + lenc);
        std::string line = "CT_data ctn=" + std::to_string(ctn) +
                           " dad=" + std::to_string(destination) + " " +
                           loggedCommand(destination, bytes);
        // The exchange adds the status word and the source address to the line when it succeeds. A
        // failed call therefore logs the command followed directly by its rc.
        const int8_t code = exchange(ctn, dad, sad, bytes, lenr, response, line);
        log_.push_back(line + " rc=" + std::to_string(code));
        return code;
    }

    int8_t close(uint16_t ctn)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = terminals_.find(ctn);
        int8_t code = OK;
        // Closing a number that was never used, or closing twice, is an error. A closed terminal
        // stays in the map, so it is found again at the next CT_init.
        if (found == terminals_.end() || !found->second.isOpen()) {
            code = ERR_INVALID;
        } else {
            found->second.close();
        }
        log_.push_back("CT_close ctn=" + std::to_string(ctn) + " -> " + std::to_string(code));
        return code;
    }

private:
    // Runs one command and fills the caller's buffers; the caller holds the mutex. The response,
    // dad and sad are written on success alone. On failure lenr keeps its value, except that a
    // scripted code sets it to 0.
    int8_t exchange(uint16_t ctn, uint8_t* dad, uint8_t* sad, const Bytes& command, uint16_t* lenr,
                    uint8_t* response, std::string& line)
    {
        // Taken before the terminal is looked up, so the code is used up even by a call for a
        // terminal that is not open.
        if (!dataCodes_.empty()) {
            const int8_t code = dataCodes_.front();
            dataCodes_.pop_front();
            *lenr = 0;
            return code;
        }
        const auto found = terminals_.find(ctn);
        if (found == terminals_.end() || !found->second.isOpen()) {
            return ERR_CT;
        }
        Answer answer;
        if (*dad == CT) {
            answer = found->second.terminalCommand(command);
        } else if (*dad == ICC1) {
            answer = found->second.cardCommand(command);
        } else {
            return ERR_INVALID;
        }
        // On entry lenr is the room in the response buffer, on return the answer's length. The
        // command has already run at this point, so ERR_MEMORY does not undo what it did to the
        // card or to the scripts.
        if (answer.bytes.size() > *lenr) {
            return ERR_MEMORY;
        }
        std::copy(answer.bytes.begin(), answer.bytes.end(), response);
        *lenr = static_cast<uint16_t>(answer.bytes.size());
        *dad = HOST;
        *sad = answer.unit;
        // The last two bytes are the status word. The minimum covers scripted answers that are
        // shorter: one byte is logged alone, and an empty answer gives an empty range.
        const Bytes statusWord(
            answer.bytes.end() -
                std::min<ptrdiff_t>(2, static_cast<ptrdiff_t>(answer.bytes.size())),
            answer.bytes.end());
        line += " -> " + hex(statusWord) + " sad=" + std::to_string(answer.unit);
        return OK;
    }

    mutable std::mutex mutex_;
    std::map<uint16_t, CtBcsTerminal> terminals_;
    std::deque<int8_t> initCodes_;
    std::deque<int8_t> dataCodes_;
    std::vector<std::string> log_;
};

Simulator& simulator()
{
    // Built at the first call, which C++ makes safe against concurrent first calls. The control
    // object and the CT functions reach the same instance through here, which is what lets a test
    // script the terminals the driver's caller uses.
    static Simulator instance;
    return instance;
}

} // namespace

} // namespace CtApiSim

extern "C" {

__attribute__((visibility("default"))) CtApiSim::Control* ctapisim_control()
{
    // The library keeps ownership; the protected destructor of Control stops callers from deleting
    // it.
    return &CtApiSim::simulator();
}

int8_t CT_init(uint16_t ctn, uint16_t pn)
{
    return CtApiSim::simulator().init(ctn, pn);
}

int8_t CT_data(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc, uint8_t* command,
               uint16_t* lenr, uint8_t* response)
{
    // A null command is accepted with length 0 and becomes an empty command. Calls refused here
    // never reach the simulator, so they leave no log line and use up no scripted code.
    if (dad == nullptr || sad == nullptr || lenr == nullptr || response == nullptr ||
        (command == nullptr && lenc != 0)) {
        return ERR_INVALID;
    }
    return CtApiSim::simulator().data(ctn, dad, sad, lenc, command, lenr, response);
}

int8_t CT_close(uint16_t ctn)
{
    return CtApiSim::simulator().close(ctn);
}

} // extern "C"
