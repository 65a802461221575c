/*
 * Checks that raise fills an exception with the right class, message text, line and source path.
 * Every case runs through raisedBy, which catches the exception as BaseException and copies its
 * parts into a Raised for comparison. The line matters most: it has to be that of the raising
 * call, or of the helper's caller when a helper raises.
 */
#include "Common/Exceptions/Raise.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace SecurityApi;

namespace {

constexpr ErrorSource kSource{"../tests/RaiseTest"};

// A helper that raises for its caller reports the caller's line.
[[noreturn]] void
missingCallback(const char* name,
                SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    // The default argument is evaluated where missingCallback is called, so passing it on in
    // braces replaces the line of this raise with the caller's.
    raise<ParameterException>({kSource, where}, MessageId::CallbackNotSet, name);
}

struct Raised {
    std::string name;
    std::string message;
    int32_t line = 0;
    std::string file;
};

Raised raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const BaseException& e) {
        return {e.getName(), e.getMessage(), e.getLine(), e.getSourceFile()};
    }
    // A call that returns normally is recorded as a failure, and the empty result then fails the
    // comparisons too.
    ADD_FAILURE() << "nothing raised";
    return {};
}

} // namespace

TEST(Raise, CarriesTheMessageTheLineOfTheCallAndTheFilesText)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        // __LINE__ is read after the lambda, so the entry whose call spans two lines subtracts 1
        // to get back to its start.
        int32_t line;
        std::string name;
        std::string message;
    };
    // Each __LINE__ stands on the line where its raise call starts.
    // clang-format off
    const Case cases[] = {
        {"numbered message with a value",
         [] { raise<ParameterException>(kSource, MessageId::CallbackNotSet, "getPin"); }, __LINE__,
         "ParameterException", "Der Callback 'getPin' ist nicht gesetzt."},
        {"a call over several lines", [] { raise<CypherException>(
                kSource, MessageId::EncryptionFailed); }, __LINE__ - 1,
         "CypherException", "Entschluesselung fehlgeschlagen."},
        {"built text",
         [] { raise<SimpleException>(kSource, "Error in GetDC (errorCode=5)"); }, __LINE__,
         "SimpleException", "Error in GetDC (errorCode=5)"},
        {"raised by a helper for its caller",
         [] { missingCallback("setStatus"); }, __LINE__,
         "ParameterException", "Der Callback 'setStatus' ist nicht gesetzt."},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adds the case's description to any failure below, which would otherwise not tell which
        // entry failed.
        SCOPED_TRACE(c.what);
        const Raised raised = raisedBy(c.call);
        EXPECT_EQ(raised.name, c.name);
        EXPECT_EQ(raised.message, c.message);
        EXPECT_EQ(raised.line, c.line);
        EXPECT_EQ(raised.file, "../tests/RaiseTest");
    }
}

TEST(Raise, WithStatusTextExplainsTheStatusWord)
{
    const Raised raised = raisedBy([] {
        raiseWithStatusText<CardCommandOrCardPinException>(
            kSource, MessageId::SendingCommandCardReaderFailed, 0x6982, "SELECT");
    });
    EXPECT_EQ(raised.name, "CardCommandOrCardPinException");
    // The status word's own text is looked up rather than spelled out, so this checks how the
    // parts are joined: message with the command name, fixed label, explanation.
    EXPECT_EQ(
        raised.message,
        std::string("Das Senden des Kommandos an den Chipkartenleser ist fehlgeschlagen (SELECT).")
            .append(" Interner Fehlertext: ")
            .append(getStatusWordText(0x6982)));
}
