// The failure mapping of the chip-card main: every exception of a card step
// becomes exactly one outcome, a transport-PIN offer, the unblock dialog or
// the blocked-card answer, an error page, or the end of the run with a
// return code.
#include "CardMain/CardMain.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardCommandOrCardPinException.h"
#include "Common/Exceptions/CardCommandOrSigPinException.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/TimeoutOrCardPinException.h"
#include "Common/Exceptions/TimeoutOrSigPinException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/MalformedPinException.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/PinChangeNotSupportedException.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/Tools.h"
#include "Core/WrongMediumException.h"
#include "Core/WrongPinException.h"
#include "Dialog/MessageCatalogue.h"
#include "ModeSteps/MessageBuilders.h"

#include <array>
#include <exception>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardMain"};

// What one row of the table decides: a page through showError (message and
// the copy-trace button), or that the row has already set its own outcome
// in motion.
struct RowOutcome {
    // Empty in an outcome from handled(), where reportException does not read it.
    Optional<Msg> message;
    bool copyTrace = false;
    // When true, reportException must not call showError, or a second outcome would follow the one
    // the row has already started.
    bool handled = false;
};

RowOutcome page(int32_t id, bool copyTrace)
{
    return {Msg::forId(id), copyTrace, false};
}

RowOutcome page(Msg message, bool copyTrace)
{
    return {std::move(message), copyTrace, false};
}

RowOutcome handled()
{
    return {std::nullopt, false, true};
}

void logException(const SecurityApi::HeapObjectPtr<Logger>& logger, const std::string& context,
                  const SecurityApi::BaseException& e)
{
    // Failures can arrive while there is no logger; the mapping then goes on without the log
    // entry.
    if (logger) {
        logger->logErrorException(context, e);
    }
}

// The PIN-kind code an exception of one of the PIN classes carries; 0 when
// the class has none (a name without a class of ours).
int32_t pinKindOf(const SecurityApi::BaseException& e)
{
    // The casts also accept classes derived from the named ones, while the table in
    // reportException compares exact names. The meaning of a code depends on the class: for a
    // wrong or initial PIN 2 is the signature PIN, but the row for an unsupported PIN change takes
    // 1 as the signature PIN. Callers must therefore interpret the number per exception and not
    // share one comparison.
    if (const auto* x = dynamic_cast<const WrongPinException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const SecurityApi::VerificationException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const SecurityApi::AuthenticationBlockedException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const SecurityApi::PasswordInvalidException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const SecurityApi::PasswordLengthException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const SecurityApi::InitialPasswordException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const MalformedPinException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const PinChangeNotSupportedException*>(&e)) {
        return x->getPinKind();
    }
    if (const auto* x = dynamic_cast<const PinRegexMismatchException*>(&e)) {
        return x->getPinKind();
    }
    return 0;
}

int32_t blockedReadersFlag(const SecurityApi::BaseException& e)
{
    // The three classes have the same getter but are cast one by one. Any other exception yields
    // 0, and since the rows compare with 1, that selects the message without blocked readers.
    if (const auto* x = dynamic_cast<const NoActiveReadersFoundException*>(&e)) {
        return x->getBlockedReadersFound();
    }
    if (const auto* x = dynamic_cast<const CardReaderClassMismatchException*>(&e)) {
        return x->getBlockedReadersFound();
    }
    if (const auto* x = dynamic_cast<const WrongMediumException*>(&e)) {
        return x->getBlockedReadersFound();
    }
    return 0;
}

} // namespace

// Must be called from within a catch block: the bare throw below raises the exception in flight
// again, and without one the program terminates. The clauses pick out the exceptions that may lead
// to a PIN change offer; the rest goes to the name table of reportException.
void CardMain::handlePendingException()
{
    // A new PIN held between two dialog steps never outlives a failure.
    wipeEnteredPin();
    try {
        throw;
    } catch (const SecurityApi::CardCommandOrCardPinException& e) {
        // The first flag tells a failed card command (true) from a timeout (false), the second the
        // signature PIN (true) from the card PIN (false).
        handleTransportPinClause(true, false, e);
    } catch (const SecurityApi::TimeoutOrCardPinException& e) {
        handleTransportPinClause(false, false, e);
    } catch (const SecurityApi::InitialPasswordException& e) {
        handleInitialPinClause(e.getPinKind(), e);
    } catch (const SecurityApi::CardCommandOrSigPinException& e) {
        handleTransportPinClause(true, true, e);
    } catch (const SecurityApi::TimeoutOrSigPinException& e) {
        handleTransportPinClause(false, true, e);
    } catch (...) {
        // Still inside the handler, so the exception remains the current one and reportException
        // can raise it once more to inspect it.
        reportException(cloneRetryCallback());
    }
}

// Handles errors that may come from a transport PIN still being set. Either the ambiguity is
// dropped and the error is reported as a plain command failure or timeout, or the user gets the
// message together with an offer to change the PIN.
void CardMain::handleTransportPinClause(bool command, bool signaturePin,
                                        const SecurityApi::BaseException& e)
{
    logException(getLogger(), "", e);
    // One reason is enough to suppress the offer, and the tests stop at the first: the mode flag,
    // a card that is not SECCOS 5, or silent info mode, which has no dialog to make the offer in.
    // With the flag set the security box is not asked at all.
    bool suppressed = hasModeFlag("SuppressTransportPinWarning");
    if (!suppressed) {
        suppressed = !getCardSecurityBox()->isSeccos5Card();
    }
    if (!suppressed) {
        suppressed = isSilentInfoMode();
    }
    if (suppressed) {
        const SecurityApi::RaiseSite site(kSource);
        // reportException looks at the exception in flight, so the plain class has to be thrown
        // and caught here. Called directly, it would rethrow the original combined exception,
        // whose name has no row, and end on the unclassified page. With command true the
        // CardCommandException row gives the general card error; with false the TimeoutException
        // row gives the PIN timeout page.
        try {
            if (command) {
                // The message text of the original is carried over, while line and file are those
                // of the site above. The card response is left empty.
                throw SecurityApi::CardCommandException(e.getMessage(), SecurityApi::CardResponse(),
                                                        site.line(), site.file());
            }
            throw SecurityApi::TimeoutException(e.getMessage(), site.line(), site.file());
        } catch (const SecurityApi::BaseException&) {
            reportException(cloneRetryCallback());
        }
        // Without this return the offer below would follow the error already reported.
        return;
    }
    const std::string& label = signaturePin ? signaturePinLabel_ : cardPinLabel_;
    const Msg message = Msg::forId(command ? MsgId::ErrorCardCardCommandErrorOrTransportPin
                                           : MsgId::ErrorCardTimeoutOrTransportPin,
                                   MsgParams().pinLabel(label));
    logError("Displayed error message: " + resolveMsg(message).toLogString());
    // The mode flag outranks the PIN in question: with ChangeAllTransportPins set, a signature PIN
    // error also leads to the common offer, though the message still names the signature PIN.
    if (hasModeFlag("ChangeAllTransportPins")) {
        offerAllTransportPinChanges(message, cloneRetryCallback());
    } else if (signaturePin) {
        offerSignatureTransportPinChange(message, cloneRetryCallback());
    } else {
        offerCardTransportPinChange(message, cloneRetryCallback());
    }
}

// Here the card has stated that the PIN is the initial one, so unlike handleTransportPinClause
// there is no plain error to fall back to, and neither the suppress flag nor the card type is
// asked.
void CardMain::handleInitialPinClause(int32_t pinKind, const SecurityApi::BaseException& e)
{
    logException(getLogger(), "", e);
    // Kind 2 selects the signature PIN; every other value, 0 included, is treated as the card PIN,
    // both for this label and for the offer below.
    const std::string& label = pinKind == 2 ? signaturePinLabel_ : cardPinLabel_;
    const Msg message = Msg::forId(MsgId::ErrorCardTransportPin, MsgParams().pinLabel(label));
    logError("Displayed error message: " + resolveMsg(message).toLogString());
    // Has to precede the offers, since a silent run cannot show them. The run ends with 102, the
    // same code showError uses in this mode, but with a text that names the initial PIN as the
    // cause.
    if (isSilentInfoMode()) {
        returnError(102, "Card PIN is initial PIN.", message);
        return;
    }
    if (hasModeFlag("ChangeAllTransportPins")) {
        offerAllTransportPinChanges(message, cloneRetryCallback());
    } else if (pinKind == 2) {
        offerSignatureTransportPinChange(message, cloneRetryCallback());
    } else {
        offerCardTransportPinChange(message, cloneRetryCallback());
    }
}

namespace {

// Ends the run without a page. The code comes from PluginMain::parameterErrorCode, and 108 stands
// in when that has none for the exception. The retry callback is unused but must stay in the
// signature, because the table stores the function by the same pointer type as its lambdas.
RowOutcome endWithParameterCode(CardMain& main, const SecurityApi::BaseException& e,
                                const GuiButtonCallbackPtr& /*retry*/)
{
    main.returnError(PluginMain::parameterErrorCode(e).value_or(108), e.getMessage(), std::nullopt);
    return handled();
}

} // namespace

// Maps the exception in flight to its outcome by class name. Like handlePendingException it needs
// an active exception. The caller passes the retry callback, which travels through the row to the
// page or dialog that is finally shown.
void CardMain::reportException(const GuiButtonCallbackPtr& retryCallback)
{
    using Row =
        RowOutcome (*)(CardMain&, const SecurityApi::BaseException&, const GuiButtonCallbackPtr&);
    // The rows are plain function pointers, so their lambdas cannot capture anything; the object,
    // the exception and the callback arrive as arguments. A row with fewer than three names leaves
    // the remaining entries as empty views, which the search has to skip.
    struct TableRow {
        std::array<std::string_view, 3> names;
        Row outcome;
    };
    using E = const SecurityApi::BaseException&;
    using R = const GuiButtonCallbackPtr&;
    // Tested top to bottom by the exact class name; the last row takes
    // every name the others do not.
    static const TableRow kRows[] = {
        {{"WrongPinException", "VerificationException", "AuthenticationBlockedException"},
         [](CardMain& m, E e, R retry) {
             // The three classes share one method because the number of tries left, not the class
             // alone, decides between the wrong-PIN page and the blocked-card answer.
             m.wrongOrBlockedPin(e, retry);
             return handled();
         }},
        {{"PasswordInvalidException"},
         [](CardMain& m, E e, R) {
             // A label without text becomes an empty string, so the page still appears, just
             // without the PIN's name.
             return page(Msg::forId(MsgId::ErrorCardWrongPIN,
                                    MsgParams().pinLabel(
                                        m.pinLabelByKind(pinKindOf(e)).getText().value_or(""))),
                         false);
         }},
        {{"MalformedPinException", "PasswordLengthException"},
         [](CardMain& m, E e, R) {
             // 1 means card PIN and 2 signature PIN from here on; 0 means that the PIN cannot be
             // told.
             int32_t pinType = 0;
             if (e.getName() == "MalformedPinException") {
                 // This class counts differently: its kind 0 is the card PIN and becomes 1, any
                 // other kind becomes 2.
                 pinType = pinKindOf(e) == 0 ? 1 : 2;
             } else {
                 pinType = pinKindOf(e);
                 // An unknown kind can be settled when there is no signature PIN: it must then be
                 // the card PIN. With kind 0 and a signature PIN present, pinType stays 0 and the
                 // general wrong-length page is used, as no length limits can be chosen.
                 if (pinType == 0 && !m.digitalPinPresent_) {
                     pinType = 1;
                 }
             }
             // Rows run inside the catch block of reportException, whose neighbouring clauses do
             // not catch what a row throws. Asking the box for its limits can fail, so the failure
             // is turned into the unclassified page here instead of leaving the whole mapping.
             try {
                 if (pinType == 1 || pinType == 2) {
                     const BoxPtr box = m.getCardSecurityBox();
                     const bool card = pinType == 1;
                     return page(makeMalformedPinMsg(
                                     m.isKeyFileMode(),
                                     card ? m.cardPinLabel_ : m.signaturePinLabel_,
                                     card ? box->getMinPinLength() : box->getMinDigitalPinLength(),
                                     card ? box->getMaxPinLength() : box->getMaxDigitalPinLength(),
                                     card ? box->isPinNumeric() : box->isDigitalPinNumeric()),
                                 false);
                 }
                 return page(MsgId::ErrorWrongPinLength, false);
             } catch (const SecurityApi::BaseException&) {
                 return page(MsgId::ErrorUnclassifiedException, true);
             }
         }},
        {{"MalformedPukException"},
         [](CardMain& m, E e, R) {
             try {
                 const BoxPtr box = m.getCardSecurityBox();
                 const bool signature = pinKindOf(e) == 1;
                 const int32_t minimum =
                     signature ? box->getMinDigitalPukLength() : box->getMinPukLength();
                 const int32_t maximum =
                     signature ? box->getMaxDigitalPukLength() : box->getMaxPukLength();
                 const std::string& label = signature ? m.signaturePinLabel_ : m.cardPinLabel_;
                 // Equal limits get the message with a single length: 8 and 8 give "8", whereas 6
                 // and 8 would fill the minimum and maximum of the other text.
                 if (minimum == maximum) {
                     return page(
                         Msg::forId(MsgId::ErrorCardMalformedPukFixedLength,
                                    MsgParams().pinLabel(label).length(std::to_string(minimum))),
                         false);
                 }
                 return page(Msg::forId(MsgId::ErrorCardMalformedPukVarLength,
                                        MsgParams()
                                            .pinLabel(label)
                                            .minPukLen(std::to_string(minimum))
                                            .maxPukLen(std::to_string(maximum))),
                             false);
             } catch (const SecurityApi::BaseException&) {
                 return page(MsgId::ErrorUnclassifiedException, true);
             }
         }},
        {{"BankNotFoundException"},
         [](CardMain& m, E, R) {
             const InputParameters& input = *m.getInputParameters();
             std::string bankCode = input.get("BankCode");
             // The first filled parameter wins, in the order BankCode, BankCodeList,
             // BankCodePattern. If all three are empty, the message is built with an empty bank
             // code.
             if (bankCode.empty()) {
                 bankCode = input.get("BankCodeList");
             }
             if (bankCode.empty()) {
                 bankCode = input.get("BankCodePattern");
             }
             return page(makeBankNotFoundMsg(m.isKeyFileMode(), input.get("UserID"), bankCode,
                                             m.getUserIdLabel().getText().value_or(""),
                                             m.hasModeFlag("HideBankInformation")),
                         true);
         }},
        {{"CardReaderCommunicationException"},
         [](CardMain&, E e, R) {
             // Codes 1 and 2 have their own messages; any other code falls to the general
             // communication error.
             const int32_t code = e.getCode();
             return page(code == 1   ? MsgId::ErrorCardCardReaderNotFound
                         : code == 2 ? MsgId::ErrorCardCardReaderBlockedByOtherApplication
                                     : MsgId::ErrorCardCardReaderCommunicationError,
                         true);
         }},
        {{"DllLoaderException"},
         [](CardMain& m, E e, R) {
             std::string name;
             // The name column matched a string, not a type, so the cast is checked. If it fails
             // or the library name is empty, a catalogue text takes the place of the name in the
             // message.
             if (const auto* x = dynamic_cast<const SecurityApi::DllLoaderException*>(&e)) {
                 name = x->getDllName();
             }
             if (name.empty()) {
                 name = m.resolveMsg(Msg::forId(MsgId::ErrorDllNameNone)).getText().value_or("");
             }
             return page(Msg::forId(MsgId::ErrorCardDriverLoadingError, MsgParams().dllName(name)),
                         true);
         }},
        {{"InitMediaException", "MissingMediaException"},
         [](CardMain& m, E, R) {
             // In chipTAN mode 1 the message speaks of that medium instead of the card; both
             // variants offer the trace copy.
             return page(m.chipTanMode_ == 1 ? MsgId::ErrorChipTanErrorAccessingMedium
                                             : MsgId::ErrorCardErrorAccessingMedium,
                         true);
         }},
        {{"TimeoutException"}, [](CardMain&, E, R) { return page(MsgId::ErrorPinTimeout, false); }},
        {{"UserBreakException", "SecoderUserbreakException", "PasswordAbortException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorUserBreak, false); }},
        {{"SelectCardApplicationException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardMediumNotSupported, true); }},
        {{"CardReaderConfigFileNotFoundException"},
         [](CardMain&, E e, R) {
             return page(Msg::forId(MsgId::ErrorCardCardReaderConfigFileNot,
                                    MsgParams().filename(e.getDetail())),
                         true);
         }},
        {{"NoActiveReadersFoundException"},
         [](CardMain&, E e, R) {
             return page(blockedReadersFlag(e) == 1 ? MsgId::ErrorCardNoActiveButBlockedReadersFound
                                                    : MsgId::ErrorCardNoActiveReadersFound,
                         true);
         }},
        {{"CardReaderClassMismatchException"},
         [](CardMain&, E e, R) {
             return page(
                 blockedReadersFlag(e) == 1
                     ? MsgId::
                           ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound
                     : MsgId::ErrorCardCardReaderDoesNotFulfillSecurityRequirements,
                 true);
         }},
        {{"CardCommandException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardGeneralCardError, true); }},
        {{"NoSpaceException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardNoFreeSpaceOnCard, false); }},
        {{"PinEgAuthenticationFailureException"},
         [](CardMain& m, E, R) {
             // By default the run ends with 204 and the caller gets the locked-card message. With
             // SuppressBlockedCardResponse the same message becomes a page, so the user can use
             // the retry callback instead of the run ending at once.
             if (m.hasModeFlag("SuppressBlockedCardResponse")) {
                 return page(MsgId::ErrorCardChipcardLocked, true);
             }
             m.returnError(204, "Verification of PIN_EG failed.",
                           Msg::forId(MsgId::ErrorCardChipcardLocked));
             return handled();
         }},
        {{"PinEgAuthenticationBlockedException"},
         [](CardMain& m, E, R) {
             // Same choice as for the failed verification above, but with code 203, so the caller
             // can tell a blocked card from a failed check.
             if (m.hasModeFlag("SuppressBlockedCardResponse")) {
                 return page(MsgId::ErrorCardChipcardLocked, true);
             }
             m.returnError(203, "Chipcard is blocked", Msg::forId(MsgId::ErrorCardChipcardLocked));
             return handled();
         }},
        {{"NewPinsNotEqualException"},
         [](CardMain& m, E, R) {
             return page(
                 Msg::forId(MsgId::ErrorNewPinsAreNotEqual,
                            MsgParams().pinLabel(
                                m.resolveMsg(Msg::forId(MsgId::PIN)).getText().value_or(""))),
                 false);
         }},
        {{"BankKeysNotFoundException"},
         [](CardMain& m, E, R) {
             // Ends with a code and no message. verifyBankSignKeyOnCard raises this class when
             // number or version differ from the card's.
             m.returnError(205, "Bank key not found on chipcard.", std::nullopt);
             return handled();
         }},
        {{"BankKeyHashValueMismatchException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorBankKeyHashValueMismatch, false); }},
        {{"HashValueNotFoundException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardBankKeyHashValueNotFound, false); }},
        {{"CardCommandOrTanPinException"},
         [](CardMain& m, E, R) {
             // Uses the message of handleTransportPinClause, but with the TAN PIN's label and as a
             // plain page: no change is offered for this PIN.
             return page(Msg::forId(MsgId::ErrorCardCardCommandErrorOrTransportPin,
                                    MsgParams().pinLabel(m.tanPinLabel_)),
                         false);
         }},
        {{"TimeoutOrTanPinException"},
         [](CardMain& m, E, R) {
             return page(Msg::forId(MsgId::ErrorCardTimeoutOrTransportPin,
                                    MsgParams().pinLabel(m.tanPinLabel_)),
                         false);
         }},
        {{"DigitalSignatureNotSupportedException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardDigitalSignatureNotSupported, false); }},
        {{"PinChangeNotSupportedException"},
         [](CardMain& m, E e, R) {
             // For this class kind 1 is the signature PIN, and anything else counts as the card
             // PIN.
             const std::string& label = pinKindOf(e) == 1 ? m.signaturePinLabel_ : m.cardPinLabel_;
             return page(
                 Msg::forId(MsgId::ErrorCardPinChangeNotSupported, MsgParams().pinLabel(label)),
                 false);
         }},
        {{"PinRegexMismatchException"},
         [](CardMain& m, E e, R) {
             const bool signature = pinKindOf(e) == 1;
             const std::string& label = signature ? m.signaturePinLabel_ : m.cardPinLabel_;
             // The description is passed Base64-encoded in the input parameters, in one parameter
             // per PIN. An absent or empty one leads to the general format message below, which
             // needs no description.
             const std::string description = Tools::base64Decode(m.getInputParameters()->get(
                 signature ? "NewSignaturePinRegexDescription" : "NewCardPinRegexDescription"));
             if (!description.empty()) {
                 return page(Msg::forId(MsgId::ErrorPinRegexMismatch,
                                        MsgParams().pinLabel(label).regexDescription(description)),
                             false);
             }
             return page(Msg::forId(MsgId::ErrorPinFormatMismatch, MsgParams().pinLabel(label)),
                         false);
         }},
        // The parameter errors and the mode's own ends keep their codes, as
        // in every other mode.
        {{"MissingInputParameterException"}, &endWithParameterCode},
        {{"InvalidInputParameterFormatException"}, &endWithParameterCode},
        {{"InputParameterNotAllowedException"}, &endWithParameterCode},
        {{"TerminatePluginException"}, &endWithParameterCode},
        {{"WrongMediumException"},
         [](CardMain&, E e, R) {
             // Reason 1 is assumed if the cast fails, which leads to the "not supported" messages
             // rather than the "wrong medium" ones.
             int32_t kind = 1;
             if (const auto* x = dynamic_cast<const WrongMediumException*>(&e)) {
                 kind = x->getReason();
             }
             const bool blocked = blockedReadersFlag(e) == 1;
             // Four outcomes from two questions. Reason 0 without blocked readers is the one case
             // with no trace copy: the user has just inserted another card. A blocked reader
             // changes the text and adds the button, because the right card may sit in that
             // reader.
             if (kind == 0) {
                 return blocked ? page(MsgId::ErrorCardWrongMediumButBlockedReadersFound, true)
                                : page(MsgId::ErrorCardWrongMedium, false);
             }
             return page(blocked ? MsgId::ErrorCardMediumNotSupportedButBlockedReadersFound
                                 : MsgId::ErrorCardMediumNotSupported,
                         true);
         }},
        {{"InvalidSignatureException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardInvalidBankSignature, false); }},
        {{"SecoderCommandException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardSecoderCommandError, true); }},
        {{"SecoderNotSupportedException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardSecoderNotSupported, true); }},
        {{"SecoderTimeoutException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorCardSecoderVisualisationTimeout, false); }},
        {{"FileIoException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorAccessingFile, false); }},
        {{"DTAParseException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorInvalidDTAFile, false); }},
        {{"SEPAParseException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorInvalidSEPAFile, false); }},
        {{"NotSupportedException"},
         [](CardMain&, E, R) { return page(MsgId::ErrorOperationNotSupported, true); }},
    };

    try {
        // Raises the caller's exception again to regain its type; the first clause serves the name
        // table, the other two take what does not derive from BaseException.
        throw;
    } catch (const SecurityApi::BaseException& e) {
        logException(getLogger(), "", e);
        const std::string name = e.getName();
        for (const TableRow& row : kRows) {
            bool matches = false;
            for (std::string_view candidate : row.names) {
                // Empty entries must not count: an exception with an empty name would otherwise
                // match the first row that has an unused entry, the one for
                // PasswordInvalidException.
                matches = matches || (!candidate.empty() && name == candidate);
            }
            if (!matches) {
                continue;
            }
            // The outcome is complete before showError runs, because showError begins with
            // cleanup() and the rows may still need the security box to build their message.
            const RowOutcome outcome = row.outcome(*this, e, retryCallback);
            if (!outcome.handled) {
                showError(outcome.message, outcome.copyTrace, retryCallback);
            }
            // The first matching row ends the search, so a name entered twice would have effect in
            // its upper row alone.
            return;
        }
        // Reached when no row carries the name. A new exception class therefore gets this page
        // until it has a row, and the trace copy is offered because the message says nothing about
        // the cause.
        showError(Msg::forId(MsgId::ErrorUnclassifiedException), true, retryCallback);
    } catch (const std::exception& e) {
        logError(e.what());
        showError(Msg::forId(MsgId::ErrorUnclassifiedException), true, retryCallback);
    } catch (...) {
        showError(Msg::forId(MsgId::ErrorUnclassifiedException), true, retryCallback);
    }
}

// Chooses between the wrong-PIN page with the tries left and the blocked-card answer. The count
// comes from the box for WrongPinException and from the exception itself for
// VerificationException.
void CardMain::wrongOrBlockedPin(const SecurityApi::BaseException& e,
                                 const GuiButtonCallbackPtr& retryCallback)
{
    const int32_t pinKind = pinKindOf(e);
    const std::string label = pinLabelByKind(pinKind).getText().value_or("");
    // Built ahead of the try block so that the catch clause can still show it when reading the
    // retry counter fails.
    const Msg wrongPin = Msg::forId(MsgId::ErrorCardWrongPIN, MsgParams().pinLabel(label));
    try {
        // Stays empty when neither branch supplies a count, and an empty count is treated like 0.
        Optional<int32_t> triesLeft;
        if (e.getName() == "WrongPinException") {
            triesLeft = static_cast<uint16_t>(getCardSecurityBox()->getLastPinRetryCounter());
        } else if (const auto* x = dynamic_cast<const SecurityApi::VerificationException*>(&e)) {
            triesLeft = x->getRemainingTries();
        }
        // A count of 3 shows the wrong-PIN text with "3" as tries left, 1 shows the last-try
        // warning, and 0 or no count goes to blockedCardResponse.
        if (triesLeft && *triesLeft > 1) {
            showError(makeDetailText(getMsgResolver(), wrongPin,
                                     Msg::forId(MsgId::CardTriesLeft,
                                                MsgParams().numTries(std::to_string(*triesLeft)))),
                      false, retryCallback);
        } else if (triesLeft && *triesLeft == 1) {
            showError(makeDetailText(getMsgResolver(), wrongPin, Msg::forId(MsgId::CardLastTry)),
                      false, retryCallback);
        } else {
            blockedCardResponse(pinKind, retryCallback);
        }
    } catch (const SecurityApi::BaseException& inner) {
        logException(getLogger(), "while handling WrongPinException", inner);
        // Whatever failed inside, the user still learns that the PIN was wrong, just without a
        // number of tries.
        showError(wrongPin, false, retryCallback);
    }
}

// Tries three answers in order: the unblock dialog, the error page when the blocked-card response
// is suppressed, and the end of the run with code 202.
void CardMain::blockedCardResponse(Optional<int32_t> pinKind,
                                   const GuiButtonCallbackPtr& retryCallback)
{
    const BoxPtr box = getCardSecurityBox();
    // The signature PIN has its own retry counter: whether it can be reset
    // is the signature PIN's own answer.
    const bool resettable =
        pinKind && *pinKind == 2 ? box->isDigitalPinResetSupported() : box->isPinResetSupported();
    // The dialog needs a known PIN, kind 1 or 2, as it must know which one to reset. An empty kind
    // or 0 therefore skips it even if the card supports a reset, as do silent info mode and a
    // suppressed PUK unlock.
    const bool offered = resettable && pinKind && (*pinKind == 1 || *pinKind == 2) &&
                         !isSilentInfoMode() && !isPukUnlockSuppressed();
    if (offered) {
        if (*pinKind == 2) {
            startUnblockSignaturePin(retryCallback);
        } else {
            startUnblockCardPin(retryCallback);
        }
        return;
    }
    // Through showError this also covers silent info mode, which then ends with 102 instead of
    // 202.
    if (hasModeFlag("SuppressBlockedCardResponse")) {
        showError(Msg::forId(MsgId::ErrorCardChipcardLocked), true, retryCallback);
        return;
    }
    returnError(202, "Chipcard is blocked", Msg::forId(MsgId::ErrorCardChipcardLocked));
}

void CardMain::showError(const Optional<Msg>& message, bool withTraceCopy,
                         const GuiButtonCallbackPtr& retryCallback)
{
    // Runs before both branches, so a silent run cleans up as well as one that shows a page.
    // Anything the message needs must have been read by the caller beforehand.
    cleanup();
    // The one place where the table's pages are kept from a silent run: the message is logged and
    // handed to the caller with code 102, and the retry callback is dropped.
    if (isSilentInfoMode()) {
        logError("Suppressed error message: " + resolveMsg(message).toLogString());
        returnError(102, "Aborted due to error in info mode.", message);
        return;
    }
    logError("Displayed error message: " + resolveMsg(message).toLogString());
    if (withTraceCopy) {
        showErrorPageWithCopy(message, retryCallback);
    } else {
        showErrorPage(message, retryCallback);
    }
}

} // namespace ZeroradaRudazazUdozar
