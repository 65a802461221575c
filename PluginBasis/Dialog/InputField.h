#pragma once

#include "Dialog/Msg.h"
#include "Dialog/MsgParams.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

enum class InputFieldKind : int32_t {
    Pin = 0,   // what is typed is hidden
    Clear = 1, // what is typed is shown
};

// A page's input field: its name, the label shown next to it, the
// placeholder shown inside it while empty, and its kind.
struct InputField {
    std::string name;
    Msg label;
    Msg placeholder;
    InputFieldKind kind;
};

// The five input fields the modes ask for. Each takes the placeholder
// values of the label and of the placeholder message.
InputField makeTransportPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                                 InputFieldKind kind);
InputField makeNewPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind);
InputField makeOldPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind);
InputField makePinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                        InputFieldKind kind);
InputField makeUserIdField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind);

} // namespace ZeroradaRudazazUdozar
