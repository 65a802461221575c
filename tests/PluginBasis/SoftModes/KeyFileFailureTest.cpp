/*
 * Feeds hand-made exceptions to mapKeyFileFailure and checks which outcome comes back. An outcome
 * is either an ending, with a return code, a text and no message, or an error page, with a message
 * id, its placeholders and a flag for copying the trace. One table test walks through the mapping
 * row by row, and two shorter tests add the detail text and the password limits. The context
 * helper supplies the labels, the path and the limits, so an expected placeholder value in a row
 * can be traced back to it.
 */
#include "SoftModes/KeyFileFailure.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/TerminatePluginException.h"
#include "Dialog/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

// An exception of the system known only by its class name, as the mapping
// tells them apart.
class NamedException : public SecurityApi::BaseException {
public:
    // The base constructor takes the text, and setName then supplies the class name that the
    // mapping looks at. The text repeats the name, so a row can prove that the exception's own
    // text is passed on, as rows 11 to 13 do.
    explicit NamedException(std::string_view name)
        : BaseException("message of " + std::string(name), 1, "test")
    {
        setName(name);
    }
};

// The limits differ, 8 and 20, which leads a malformed password to the message for a variable
// length; a test that needs other limits replaces the functions in its own copy. The two arguments
// switch the rows whose outcome depends on the context: 1a against 1b, and the two variants of row
// 10.
KeyFileFailureContext context(bool returnWrongPassword = false, std::string regexDescription = "")
{
    KeyFileFailureContext c;
    c.returnWrongPassword = returnWrongPassword;
    c.pinLabel = "Passwort";
    c.keyFilePath = "/home/anna/bank.key";
    c.userId = "U1";
    c.bankCode = "BLZ1";
    c.userIdLabel = "Kunde";
    c.newPinRegexDescription = std::move(regexDescription);
    c.minPinLength = [] { return 8; };
    c.maxPinLength = [] { return 20; };
    return c;
}

// make_exception_ptr wraps a copy without a throw in the test itself, so the table can hold
// failures as plain values until the loop maps them.
std::exception_ptr named(std::string_view name)
{
    return std::make_exception_ptr(NamedException(name));
}

} // namespace

TEST(KeyFileFailure, EveryRowOfTheMapping)
{
    struct Case {
        const char* row;
        std::exception_ptr failure;
        KeyFileFailureContext context;
        // Decides how the loop reads the row: with a code it compares text with returnText and
        // leaves id and copyTrace unread; without one it expects a page and reads both.
        Optional<int32_t> code; // an ending, else a page
        std::string text;       // return text, or one placeholder "name=value"
        int32_t id;
        bool copyTrace;
    };
    const std::string path = "filename=/home/anna/bank.key";
    // Exceptions with one outcome share a row label, and the label is what a failing check prints.
    // The last two rows hold a std::runtime_error and a plain int, which have no class name in the
    // sense of the mapping, and both still get the page for an unclassified failure.
    const Case cases[] = {
        {"1a", named("WrongPinException"), context(true), 208, "User entered wrong password.", 0,
         false},
        {"1a", named("VerificationException"), context(true), 208, "User entered wrong password.",
         0, false},
        {"1b",
         named("WrongPinException"),
         context(),
         {},
         "pinLabel=Passwort",
         MsgId::ErrorWrongPIN,
         false},
        {"1b",
         named("VerificationException"),
         context(),
         {},
         "pinLabel=Passwort",
         MsgId::ErrorWrongPIN,
         false},
        {"2",
         named("InitMediaException"),
         context(),
         {},
         path,
         MsgId::ErrorDiskErrorAccessingKeyFile,
         true},
        {"2",
         named("MissingMediaException"),
         context(),
         {},
         path,
         MsgId::ErrorDiskErrorAccessingKeyFile,
         true},
        {"2",
         named("SecurityFileException"),
         context(),
         {},
         path,
         MsgId::ErrorDiskErrorAccessingKeyFile,
         true},
        {"3", named("UserBreakException"), context(), {}, "", MsgId::ErrorUserBreak, false},
        {"3", named("SecoderUserbreakException"), context(), {}, "", MsgId::ErrorUserBreak, false},
        {"3", named("PasswordAbortException"), context(), {}, "", MsgId::ErrorUserBreak, false},
        {"4", named("FileIoException"), context(), {}, "", MsgId::ErrorAccessingFile, true},
        {"5",
         named("PasswordLengthException"),
         context(),
         {},
         "",
         MsgId::ErrorWrongPinLength,
         false},
        {"6", named("BankKeysNotFoundException"), context(), 205, "Bank key not found on medium.",
         0, false},
        {"7",
         named("BankNotFoundException"),
         context(),
         {},
         "bankCode=BLZ1",
         MsgId::ErrorDiskBankOrUserNotFoundOnMediumWithBank,
         true},
        {"8",
         named("MalformedPinException"),
         context(),
         {},
         "maxLength=20",
         MsgId::ErrorDiskMalformedPinVarLength,
         false},
        {"9",
         named("NewPinsNotEqualException"),
         context(),
         {},
         "pinLabel=Passwort",
         MsgId::ErrorNewPinsAreNotEqual,
         false},
        {"10",
         named("PinRegexMismatchException"),
         context(false, "8 letters"),
         {},
         "regexDescription=8 letters",
         MsgId::ErrorPinRegexMismatch,
         false},
        {"10",
         named("PinRegexMismatchException"),
         context(),
         {},
         "pinLabel=Passwort",
         MsgId::ErrorPinFormatMismatch,
         false},
        {"11", named("MissingInputParameterException"), context(), 901,
         "message of MissingInputParameterException", 0, false},
        {"12", named("InvalidInputParameterFormatException"), context(), 903,
         "message of InvalidInputParameterFormatException", 0, false},
        {"13", named("InputParameterNotAllowedException"), context(), 904,
         "message of InputParameterNotAllowedException", 0, false},
        {"14", std::make_exception_ptr(TerminatePluginException(913, "ends", 1, "test")), context(),
         913, "ends", 0, false},
        {"15",
         named("InvalidSignatureException"),
         context(),
         {},
         "",
         MsgId::ErrorDiskInvalidBankSignature,
         false},
        {"16", named("DTAParseException"), context(), {}, "", MsgId::ErrorInvalidDTAFile, false},
        {"17", named("SEPAParseException"), context(), {}, "", MsgId::ErrorInvalidSEPAFile, false},
        {"18",
         named("NotSupportedException"),
         context(),
         {},
         "",
         MsgId::ErrorOperationNotSupported,
         true},
        {"19",
         named("SomethingElseException"),
         context(),
         {},
         "",
         MsgId::ErrorUnclassifiedException,
         true},
        {"std",
         std::make_exception_ptr(std::runtime_error("disk full")),
         context(),
         {},
         "",
         MsgId::ErrorUnclassifiedException,
         true},
        {"other",
         std::make_exception_ptr(42),
         context(),
         {},
         "",
         MsgId::ErrorUnclassifiedException,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const KeyFileFailure result = mapKeyFileFailure(c.failure, c.context);
        EXPECT_EQ(result.returnCode, c.code);
        // An ending carries no message, so the loop has to go on to the next row before the page
        // checks, which dereference it.
        if (c.code) {
            EXPECT_EQ(result.returnText, c.text);
            EXPECT_FALSE(result.message.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below would otherwise dereference an empty
        // optional.
        ASSERT_TRUE(result.message.has_value());
        EXPECT_EQ(result.message->getId(), c.id) << msgKeyName(c.id);
        EXPECT_TRUE(result.message->isError());
        EXPECT_EQ(result.copyTrace, c.copyTrace);
        if (!c.text.empty()) {
            // The split is at the first equals sign: "maxLength=20" gives the placeholder
            // maxLength and the value 20. An empty text means that the row checks no placeholder.
            const size_t eq = c.text.find('=');
            EXPECT_EQ(result.message->findParameter(c.text.substr(0, eq)), c.text.substr(eq + 1));
        }
    }
}

TEST(KeyFileFailure, ForeignExceptionTextIsKeptForTheLog)
{
    const KeyFileFailure result =
        mapKeyFileFailure(std::make_exception_ptr(std::runtime_error("disk full")), context());
    // The text of a foreign exception comes back in detail, apart from the page, whose message id
    // is the same for whatever was thrown.
    EXPECT_EQ(result.detail, "disk full");
}

TEST(KeyFileFailure, MalformedPasswordOfFixedLengthAndFailingLimits)
{
    KeyFileFailureContext fixed = context();
    // Minimum and maximum are now both 8, so the message for a fixed length is chosen, with the
    // single placeholder length=8 instead of maxLength=20.
    fixed.maxPinLength = [] { return 8; };
    const KeyFileFailure result = mapKeyFileFailure(named("MalformedPinException"), fixed);
    EXPECT_EQ(result.message->getId(), MsgId::ErrorDiskMalformedPinFixedLength);
    EXPECT_EQ(result.message->findParameter("length"), std::string("8"));

    // Limits the box cannot tell still end on a page, never outside.
    KeyFileFailureContext failing = context();
    // The mapping calls this function itself, so the exception arises while another failure is
    // being mapped. It has to be caught there, and the page becomes the unclassified one instead
    // of the malformed-password one.
    failing.minPinLength = []() -> int { throw std::runtime_error("no box"); };
    const KeyFileFailure fallback = mapKeyFileFailure(named("MalformedPinException"), failing);
    EXPECT_EQ(fallback.message->getId(), MsgId::ErrorUnclassifiedException);
}
