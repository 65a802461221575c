/*
 * Maps the error numbers of the header to fixed English texts through a single switch, with no
 * state and no call to the system.
 */
#include "platform/SystemMessages.h"

namespace Platform {

// A new error number needs its own case here; without one it falls to the default and yields an
// empty string.
std::string systemMessageText(uint32_t code)
{
    switch (code) {
    // Success has a text too, so an empty result means an unlisted number and not the absence of
    // an error.
    case ErrorSuccess:
        return "The operation completed successfully.\r\n";
    case ErrorFileNotFound:
        return "The file cannot be found.\r\n";
    case ErrorPathNotFound:
        return "The path cannot be found.\r\n";
    case ErrorAccessDenied:
        return "Access is denied.\r\n";
    case ErrorInvalidParameter:
        return "A parameter is incorrect.\r\n";
    case ErrorCancelled:
        return "The operation was cancelled by the user.\r\n";
    case ErrorBadHash:
        return "Invalid hash.\r\n";
    case ErrorBadKey:
        return "Bad key.\r\n";
    case ErrorBadLength:
        return "Bad length.\r\n";
    case ErrorBadAlgorithm:
        return "Invalid algorithm specified.\r\n";
    case ErrorBadFlags:
        return "Invalid flags specified.\r\n";
    case ErrorBadHashState:
        return "Hash not valid for use in specified state.\r\n";
    case ErrorBadData:
        return "The data is invalid.\r\n";
    case ErrorBadKeyState:
        return "The key cannot be used in this state.\r\n";
    case ErrorKeyAccessDenied:
        return "Access to the key is denied.\r\n";
    case ErrorKeysetMissing:
        return "The key set does not exist.\r\n";
    case ErrorObjectNotFound:
        return "The object or property cannot be found.\r\n";
    case ErrorNoKeyProperty:
        return "The certificate has no private key.\r\n";
    // Gives no text at all, not even a line end, so a caller can test for empty and show the
    // number instead.
    default:
        return {};
    }
}

} // namespace Platform
