#pragma once

#include "Dialog/Msg.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The upload's messages that carry a value.
Msg makeMsgSelectedUploadFile(const std::string& fileName);
Msg makeMsgSelectUploadFile(const std::string& browseButtonText);
Msg makeMsgErrorAccessingFileName(const std::string& fileName);
Msg makeMsgErrorEmptyFileNameSelected(const std::string& fileName);

} // namespace ZeroradaRudazazUdozar
