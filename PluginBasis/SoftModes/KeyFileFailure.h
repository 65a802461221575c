#pragma once

#include "Dialog/Msg.h"
#include "Dialog/Optional.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace ZeroradaRudazazUdozar {

// What a key-file mode does with a failed step: end the run with a return
// code, or show an error page (with or without the copy-trace button) whose
// Retry runs the mode's start again.
struct KeyFileFailure {
    Optional<int32_t> returnCode; // set: end the run, no page
    std::string returnText;
    Optional<Msg> message; // the error page's message otherwise
    bool copyTrace = false;
    std::string detail; // the what() text of a foreign std::exception, for the log
};

// The facts of the run that the error texts name. The password limits are
// asked only for a malformed password, which only an existing box reports.
struct KeyFileFailureContext {
    bool returnWrongPassword = false; // mode flag "ReturnWrongPassword"
    std::string pinLabel;
    std::string keyFilePath;
    std::string userId;   // "UserID"
    std::string bankCode; // "BankCode", else "BankCodeList", else "BankCodePattern"
    std::string userIdLabel;
    bool hideBankInformation = false;
    std::string newPinRegexDescription; // Base64-decoded "NewPinRegexDescription"
    std::function<int()> minPinLength;
    std::function<int()> maxPinLength;
    std::function<bool()> isPinNumeric;
};

// Maps a failure of a key-file step. Exceptions of the system are told apart
// by their class name; anything else is unclassified. Never throws.
KeyFileFailure mapKeyFileFailure(const std::exception_ptr& failure,
                                 const KeyFileFailureContext& context);

} // namespace ZeroradaRudazazUdozar
