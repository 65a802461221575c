/*
 * Maps a button kind to its name and to its default caption, both through its numeric value: an
 * index into a table for the name, an offset from the first caption id for the message. The enum,
 * the table and the caption ids must therefore keep the same order without gaps. The factories
 * that follow give the caption messages to callers that need one without a button kind.
 */
#include "Dialog/ButtonType.h"

#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Indexed by the ButtonType value, so a kind inserted in the enum needs its name at the same place
// here; otherwise the later names shift.
constexpr std::string_view kNames[] = {
    "Next",
    "ConfirmChipTan",
    "Back",
    "Cancel",
    "Ok",
    "Retry",
    "Sign",
    "Details",
    "Copy",
    "Change",
    "Init",
    "Accept",
    "Reject",
    "CreateNew",
    "UseExisting",
    "Browse",
    "Print",
    "ChangeTransportPin",
    "ChangePin",
    "NextRecord",
    "LastRecord",
    "ChangeCardPin",
    "ChangeSignaturePin",
};

// Taken from the table, so it bounds both lookups below: a kind appended to the enum without a
// name here is treated as unknown by both.
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);

} // namespace

std::string_view buttonTypeName(ButtonType type)
{
    // The enum can hold any int32_t through a cast, so both ends are checked before the value is
    // used as an index.
    const int32_t value = static_cast<int32_t>(type);
    return value >= 0 && value < kTypeCount ? kNames[value] : std::string_view("unknown");
}

Msg buttonTypeText(ButtonType type)
{
    const int32_t value = static_cast<int32_t>(type);
    // Checked before the addition below, since a value such as 23 would otherwise select a message
    // id beyond the captions.
    if (value < 0 || value >= kTypeCount) {
        return Msg(MsgId::FROM_STRING, Msg::Parameters(), false);
    }
    return Msg::forId(MsgId::ButtonTextNext + value);
}

// This factory and those after it name their message id outright, so they depend neither on the
// range check nor on the order of the ids.
Msg msgButtonTextNext()
{
    return Msg::forId(MsgId::ButtonTextNext);
}

Msg msgButtonTextConfirmChipTan()
{
    return Msg::forId(MsgId::ButtonTextConfirmChipTan);
}

Msg msgButtonTextBack()
{
    return Msg::forId(MsgId::ButtonTextBack);
}

Msg msgButtonTextCancel()
{
    return Msg::forId(MsgId::ButtonTextCancel);
}

Msg msgButtonTextOk()
{
    return Msg::forId(MsgId::ButtonTextOk);
}

Msg msgButtonTextRetry()
{
    return Msg::forId(MsgId::ButtonTextRetry);
}

Msg msgButtonTextSign()
{
    return Msg::forId(MsgId::ButtonTextSign);
}

Msg msgButtonTextDetails()
{
    return Msg::forId(MsgId::ButtonTextDetails);
}

Msg msgButtonTextCopy()
{
    return Msg::forId(MsgId::ButtonTextCopy);
}

Msg msgButtonTextChange()
{
    return Msg::forId(MsgId::ButtonTextChange);
}

Msg msgButtonTextInit()
{
    return Msg::forId(MsgId::ButtonTextInit);
}

Msg msgButtonTextAccept()
{
    return Msg::forId(MsgId::ButtonTextAccept);
}

Msg msgButtonTextReject()
{
    return Msg::forId(MsgId::ButtonTextReject);
}

Msg msgButtonTextCreateNew()
{
    return Msg::forId(MsgId::ButtonTextCreateNew);
}

Msg msgButtonTextUseExisting()
{
    return Msg::forId(MsgId::ButtonTextUseExisting);
}

Msg msgButtonTextBrowse()
{
    return Msg::forId(MsgId::ButtonTextBrowse);
}

Msg msgButtonTextPrint()
{
    return Msg::forId(MsgId::ButtonTextPrint);
}

Msg msgButtonTextChangeTransportPin()
{
    return Msg::forId(MsgId::ButtonTextChangeTransportPin);
}

Msg msgButtonTextChangePin()
{
    return Msg::forId(MsgId::ButtonTextChangePin);
}

Msg msgButtonTextNextRecord()
{
    return Msg::forId(MsgId::ButtonTextNextRecord);
}

Msg msgButtonTextLastRecord()
{
    return Msg::forId(MsgId::ButtonTextLastRecord);
}

Msg msgButtonTextChangeCardPin()
{
    return Msg::forId(MsgId::ButtonTextChangeCardPin);
}

Msg msgButtonTextChangeSignaturePin()
{
    return Msg::forId(MsgId::ButtonTextChangeSignaturePin);
}

} // namespace ZeroradaRudazazUdozar
