#pragma once

#include "Dialog/Msg.h"

#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The kind of a page's button. Its name tells the dialog implementations
// buttons apart; its default caption is the message with id 12 + value.
enum class ButtonType : int32_t {
    Next = 0,
    ConfirmChipTan = 1,
    Back = 2,
    Cancel = 3,
    Ok = 4,
    Retry = 5,
    Sign = 6,
    Details = 7,
    Copy = 8,
    Change = 9,
    Init = 10,
    Accept = 11,
    Reject = 12,
    CreateNew = 13,
    UseExisting = 14,
    Browse = 15,
    Print = 16,
    ChangeTransportPin = 17,
    ChangePin = 18,
    NextRecord = 19,
    LastRecord = 20,
    ChangeCardPin = 21,
    ChangeSignaturePin = 22,
};

// "Next" ... "ChangeSignaturePin"; "unknown" for any other value.
std::string_view buttonTypeName(ButtonType type);

// The default caption; for an unknown kind the literal-text message without
// a value, which resolves to the empty text.
Msg buttonTypeText(ButtonType type);

// The caption messages, one factory per key.
Msg msgButtonTextNext();
Msg msgButtonTextConfirmChipTan();
Msg msgButtonTextBack();
Msg msgButtonTextCancel();
Msg msgButtonTextOk();
Msg msgButtonTextRetry();
Msg msgButtonTextSign();
Msg msgButtonTextDetails();
Msg msgButtonTextCopy();
Msg msgButtonTextChange();
Msg msgButtonTextInit();
Msg msgButtonTextAccept();
Msg msgButtonTextReject();
Msg msgButtonTextCreateNew();
Msg msgButtonTextUseExisting();
Msg msgButtonTextBrowse();
Msg msgButtonTextPrint();
Msg msgButtonTextChangeTransportPin();
Msg msgButtonTextChangePin();
Msg msgButtonTextNextRecord();
Msg msgButtonTextLastRecord();
Msg msgButtonTextChangeCardPin();
Msg msgButtonTextChangeSignaturePin();

} // namespace ZeroradaRudazazUdozar
