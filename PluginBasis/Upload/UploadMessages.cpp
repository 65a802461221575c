/*
 * Builds messages that are not yet text: each function pairs an id from MsgId with a MsgParams
 * holding the one value it was given. Turning such a Msg into words is left to a resolver, as in
 * UploadSummaryFormatter::label.
 */
#include "Upload/UploadMessages.h"

#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

namespace ZeroradaRudazazUdozar {

Msg makeMsgSelectedUploadFile(const std::string& fileName)
{
    return Msg::forId(MsgId::SelectedUploadFile, MsgParams().filename(fileName));
}

Msg makeMsgSelectUploadFile(const std::string& browseButtonText)
{
    return Msg::forId(MsgId::SelectUploadFile, MsgParams().buttonTextBrowse(browseButtonText));
}

Msg makeMsgErrorAccessingFileName(const std::string& fileName)
{
    return Msg::forId(MsgId::ErrorAccessingFileName, MsgParams().filename(fileName));
}

Msg makeMsgErrorEmptyFileNameSelected(const std::string& fileName)
{
    return Msg::forId(MsgId::ErrorEmptyFileNameSelected, MsgParams().filename(fileName));
}

} // namespace ZeroradaRudazazUdozar
