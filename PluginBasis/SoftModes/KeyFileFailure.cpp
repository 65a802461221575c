/*
 * Turns the exception of a failed key-file step into a decision: a return code with its text, or
 * the message of an error page. The exception is rethrown to learn its type; one of the system's
 * own then goes through a chain of class-name tests in which the first match wins, and other
 * exceptions get the unclassified page. No state is kept between calls: the run's facts come in
 * with the context, whose password-limit callbacks are called just for a malformed password.
 */
#include "SoftModes/KeyFileFailure.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/PluginMain.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "ModeSteps/MessageBuilders.h"

#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

// Compares the whole name, case included, and knows nothing of base classes, so each exception
// that shall share a page has to be listed itself.
bool nameIn(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// Leaves returnCode unset, which is what tells a page from an end of the run.
KeyFileFailure page(Msg message, bool copyTrace)
{
    KeyFileFailure failure;
    failure.message = std::move(message);
    failure.copyTrace = copyTrace;
    return failure;
}

// Sets no message: with a return code present there is no page to show.
KeyFileFailure ending(int32_t code, std::string text)
{
    KeyFileFailure failure;
    failure.returnCode = code;
    failure.returnText = std::move(text);
    return failure;
}

KeyFileFailure unclassified()
{
    return page(Msg::forId(MsgId::ErrorUnclassifiedException), true);
}

MsgParams withPinLabel(const KeyFileFailureContext& context)
{
    return MsgParams().pinLabel(context.pinLabel);
}

// The tests run from top to bottom, so a name handled above parameterErrorCode gets its page or
// code even if that function would know the exception too.
KeyFileFailure mapBaseException(const SecurityApi::BaseException& e,
                                const KeyFileFailureContext& context)
{
    const std::string name = e.getName();
    if (nameIn(name, {"WrongPinException", "VerificationException"})) {
        // With ReturnWrongPassword set the caller gets code 208 at once, and the user no page with
        // a Retry.
        if (context.returnWrongPassword) {
            return ending(208, "User entered wrong password.");
        }
        return page(Msg::forId(MsgId::ErrorWrongPIN, withPinLabel(context)), false);
    }
    if (nameIn(name, {"InitMediaException", "MissingMediaException", "SecurityFileException"})) {
        return page(Msg::forId(MsgId::ErrorDiskErrorAccessingKeyFile,
                               MsgParams().filename(context.keyFilePath)),
                    true);
    }
    if (nameIn(name,
               {"UserBreakException", "SecoderUserbreakException", "PasswordAbortException"})) {
        return page(Msg::forId(MsgId::ErrorUserBreak), false);
    }
    if (name == "FileIoException") {
        return page(Msg::forId(MsgId::ErrorAccessingFile), true);
    }
    if (name == "PasswordLengthException") {
        return page(Msg::forId(MsgId::ErrorWrongPinLength), false);
    }
    if (name == "BankKeysNotFoundException") {
        return ending(205, "Bank key not found on medium.");
    }
    if (name == "BankNotFoundException") {
        return page(makeBankNotFoundMsg(true, context.userId, context.bankCode, context.userIdLabel,
                                        context.hideBankInformation),
                    true);
    }
    if (name == "MalformedPinException") {
        // An unset isPinNumeric counts as not numeric. An exception from one of the limit
        // callbacks ends in the inner catch of mapKeyFileFailure.
        const bool numeric = context.isPinNumeric && context.isPinNumeric();
        return page(makeMalformedPinMsg(true, context.pinLabel, context.minPinLength(),
                                        context.maxPinLength(), numeric),
                    false);
    }
    if (name == "NewPinsNotEqualException") {
        return page(Msg::forId(MsgId::ErrorNewPinsAreNotEqual, withPinLabel(context)), false);
    }
    if (name == "PinRegexMismatchException") {
        // The page that quotes the rule needs a description; without one the general format page
        // is shown.
        if (!context.newPinRegexDescription.empty()) {
            return page(
                Msg::forId(MsgId::ErrorPinRegexMismatch,
                           withPinLabel(context).regexDescription(context.newPinRegexDescription)),
                false);
        }
        return page(Msg::forId(MsgId::ErrorPinFormatMismatch, withPinLabel(context)), false);
    }
    // A parameter error ends the run with its own code and message, since a Retry would meet the
    // same parameters again.
    if (const Optional<int32_t> code = PluginMain::parameterErrorCode(e)) {
        return ending(*code, e.getMessage());
    }
    if (name == "InvalidSignatureException") {
        return page(Msg::forId(MsgId::ErrorDiskInvalidBankSignature), false);
    }
    if (name == "DTAParseException") {
        return page(Msg::forId(MsgId::ErrorInvalidDTAFile), false);
    }
    if (name == "SEPAParseException") {
        return page(Msg::forId(MsgId::ErrorInvalidSEPAFile), false);
    }
    if (name == "NotSupportedException") {
        return page(Msg::forId(MsgId::ErrorOperationNotSupported), true);
    }
    return unclassified();
}

} // namespace

// The pointer must hold an exception, as rethrowing a null one is undefined.
KeyFileFailure mapKeyFileFailure(const std::exception_ptr& failure,
                                 const KeyFileFailureContext& context)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SecurityApi::BaseException& e) {
        // Needs its own try: what is thrown inside a handler is not caught by the handlers next to
        // it.
        try {
            return mapBaseException(e, context);
        } catch (...) {
            // The box could not tell its password limits; the user still
            // gets a page rather than a lost run.
            return unclassified();
        }
    } catch (const std::exception& e) {
        KeyFileFailure result = unclassified();
        // The page text stays general; what() is kept apart as the detail.
        result.detail = e.what();
        return result;
    } catch (...) {
        return unclassified();
    }
}

} // namespace ZeroradaRudazazUdozar
