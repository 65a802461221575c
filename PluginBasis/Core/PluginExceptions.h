#pragma once

// Every exception class of the plug-in core, and the names that the
// failure handling of the modes compares BaseException::getName with.
#include "Core/BankKeyHashValueMismatchException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/DTAParseException.h"
#include "Core/DigitalSignatureNotSupportedException.h"
#include "Core/InputParameterNotAllowedException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/MalformedPinException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/MissingMediaException.h"
#include "Core/NewPinsNotEqualException.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/PinChangeNotSupportedException.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/SEPAParseException.h"
#include "Core/TerminatePluginException.h"
#include "Core/WrongMediumException.h"
#include "Core/WrongPinException.h"
#include "Dialog/ZipException.h"

#include "Common/Exceptions/CardReaderIsTanGeneratorException.h"
#include "Common/Exceptions/EncodingException.h"

#include <array>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Names without a class of the plug-in core: the card failure handling
// recognises the first two although nothing raises them; the others belong
// to classes of the security boxes, the secure-messaging parser and the
// native-messaging host.
namespace ExceptionName {
inline constexpr std::string_view CardReaderConfigFileNotFound =
    "CardReaderConfigFileNotFoundException";
inline constexpr std::string_view MalformedPuk = "MalformedPukException";
inline constexpr std::string_view SecMsgToCardParse = "SecMsgToCardParseException";
inline constexpr std::string_view UnsupportedOperation = "UnsupportedOperationException";
inline constexpr std::string_view PluginTermination = "PluginTerminationException";
inline constexpr std::string_view WinCert = "WinCertException";
inline constexpr std::string_view BrowserCommunication = "BrowserCommunicationException";
} // namespace ExceptionName

// Every name the plug-in's failure handling tells apart, in its order.
inline constexpr std::array<std::string_view, 28> kPluginExceptionNames = {
    SEPAParseException::Name,
    DTAParseException::Name,
    InvalidSignatureException::Name,
    WrongMediumException::Name,
    TerminatePluginException::Name,
    InputParameterNotAllowedException::Name,
    InvalidInputParameterFormatException::Name,
    MissingInputParameterException::Name,
    PinRegexMismatchException::Name,
    PinChangeNotSupportedException::Name,
    DigitalSignatureNotSupportedException::Name,
    BankKeyHashValueMismatchException::Name,
    NewPinsNotEqualException::Name,
    CardReaderClassMismatchException::Name,
    NoActiveReadersFoundException::Name,
    ExceptionName::CardReaderConfigFileNotFound,
    MissingMediaException::Name,
    ExceptionName::MalformedPuk,
    MalformedPinException::Name,
    WrongPinException::Name,
    ExceptionName::SecMsgToCardParse,
    ExceptionName::UnsupportedOperation,
    ExceptionName::PluginTermination,
    ZipException::Name,
    EncodingException::Name,
    CardReaderIsTanGeneratorException::Name,
    ExceptionName::WinCert,
    ExceptionName::BrowserCommunication,
};

} // namespace ZeroradaRudazazUdozar
