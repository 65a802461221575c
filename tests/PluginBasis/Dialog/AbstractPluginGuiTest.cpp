/*
 * Creates a RecordingGui from input parameters and checks the message resolver that results: own
 * labels, a message catalogue and the language together decide the text for an id. The last test
 * turns to the recording helper itself, which runs button callbacks at once and passes a failure
 * to the exception handler if one is set.
 */
#include "Dialog/AbstractPluginGui.h"
#include "Dialog/MessageCatalogue.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/RecordingGui.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

HeapObjectPtr<InputParameters>
parameters(std::initializer_list<std::pair<std::string, std::string>> values)
{
    auto p = SecurityApi::makeHeapObject<InputParameters>();
    for (const auto& [name, value] : values) {
        p->set(name, value);
    }
    return p;
}

std::string resolved(const AbstractPluginGui& gui, int32_t id)
{
    // A message without text shows up as "<unset>", which keeps it apart from one whose text is
    // empty.
    return gui.getMsgResolver()->resolve(Msg::forId(id)).getText().value_or("<unset>");
}

TEST(AbstractPluginGui, BuildsTheResolverFromLabelsMessagesAndLanguage)
{
    // The catalogue replaces only the cancel caption. Retry is set nowhere in the parameters, so
    // its text below has to come from the built-in German messages.
    const std::string messages = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<properties>"
                                 "<entry key=\"ButtonTextCancel\">Stop</entry></properties>";
    // The labels and the catalogue are passed in base64, the language as plain text.
    auto gui = ZsTest::RecordingGui::create(parameters({
        {"SignButtonLabel", base64Encode("Unterschreiben")},
        {"CardPinLabel", base64Encode("Karten-PIN")},
        {"SignaturePinLabel", base64Encode("Signatur-PIN")},
        {"Messages", base64Encode(messages)},
        {"Language", "de"},
    }));
    const auto& resolver = gui->getMsgResolver();
    ASSERT_TRUE(resolver);
    EXPECT_EQ(resolver->getLanguage(), Language::German);
    EXPECT_EQ(resolver->getErrorText(), "");
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextSign), "Unterschreiben");
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextChangeCardPin), "Karten-PIN");
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextChangeSignaturePin), "Signatur-PIN");
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextCancel), "Stop");
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextRetry), "Wiederholen");
}

TEST(AbstractPluginGui, DefaultsToEnglishAndKeepsTheErrorOfUnreadableMessages)
{
    // The XML breaks off inside a tag. Creating the GUI must not fail over it: the error is kept
    // as a text starting with "ERR:", and the built-in messages still resolve.
    auto gui = ZsTest::RecordingGui::create(
        parameters({{"Messages", base64Encode("<properties><entry")}}));
    EXPECT_EQ(gui->getMsgResolver()->getLanguage(), Language::English);
    EXPECT_TRUE(gui->getMsgResolver()->getErrorText().starts_with("ERR:"));
    EXPECT_EQ(resolved(*gui, MsgId::ButtonTextRetry), "Retry");
    EXPECT_TRUE(gui->internalErrorCallback.isEmpty());
    EXPECT_TRUE(gui->hiddenPressCallback.isEmpty());
}

// Target for the callbacks. It counts successful steps and handled failures separately, so a test
// can see which of the two paths ran.
class Counter : public SecurityApi::HeapObject {
public:
    void count() { ++calls; }
    void fail() { throw std::runtime_error("step failed"); }
    void onError() { ++handled; }
    int calls = 0;
    int handled = 0;
};

TEST(RecordingGui, RunsStepsAtOnceAndHandsFailuresToTheHandler)
{
    auto gui = ZsTest::RecordingGui::create(parameters({}));
    auto counter = SecurityApi::makeHeapObject<Counter>();
    gui->invokeAction(TemplateGuiButtonCallback<Counter>::create(counter.get(), &Counter::count));
    // An empty callback is passed over without an error, so the count stays at 1.
    gui->invokeAction(GuiButtonCallbackPtr());
    EXPECT_EQ(counter->calls, 1);

    const GuiButtonCallbackPtr failing =
        TemplateGuiButtonCallback<Counter>::create(counter.get(), &Counter::fail);
    // Without a handler the exception reaches the caller of invokeAction. Once one is set below,
    // the same callback returns normally and the failure arrives in onError instead.
    EXPECT_THROW(gui->invokeAction(failing), std::runtime_error);
    gui->setExceptionHandler(SecurityApi::makeCallback<Counter, SecurityApi::NullType>(
        counter.get(), &Counter::onError));
    gui->invokeAction(failing);
    EXPECT_EQ(counter->handled, 1);
}

} // namespace
