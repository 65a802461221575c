/*
 * Drives the static callbacks through which a medium reports status codes, keypad results, PIN
 * requests and trace records to a box, calling them directly with a box pointer. A status code may
 * reach the mode's GUI handler, a keypad code ends in an exception or in 0, a PIN request is
 * answered from the values stored in the box, and a trace record goes to the box's logger. The
 * fixture keeps one logger and one event list, which the tests read after the calls. The last
 * group tests the trace bridge by itself, without a box.
 */
#include "Common/Exceptions/BaseException.h"
#include "Common/Messages/Messages.h"
#include "Core/MissingMediaException.h"
#include "Core/NewPinsNotEqualException.h"
#include "Core/WrongPinException.h"
#include "SecurityBox/SecurityApiUtil.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediumSecurityBox;

namespace {

// A mode's GUI event handler that records the kinds and, when told, throws.
class RecordingGuiEvents : public AbstractStatusCallback {
public:
    // The list is shared and not copied, so a test sees what any copy of the handler records. An
    // empty thrower gives a handler that just records.
    explicit RecordingGuiEvents(std::shared_ptr<std::vector<int32_t>> events,
                                std::function<void()> thrower = {})
        : events_(std::move(events)), thrower_(std::move(thrower))
    {
    }
    void invoke(int32_t status) override
    {
        // Recorded before the thrower runs, so the event is in the list even when the handler
        // fails.
        events_->push_back(status);
        if (thrower_) {
            thrower_();
        }
    }
    std::unique_ptr<AbstractStatusCallback> clone() const override
    {
        // The clone writes to the same list and fails in the same way. With a list of its own,
        // events sent to a clone would never reach the fixture's checks.
        return std::make_unique<RecordingGuiEvents>(events_, thrower_);
    }
    SecurityApi::HeapObject* target() const override { return nullptr; }

private:
    std::shared_ptr<std::vector<int32_t>> events_;
    std::function<void()> thrower_;
};

class SecurityBoxCallbacks : public ::testing::Test {
protected:
    // A null guiEvents makes a box without a GUI handler, which also changes what the box does at
    // the end of a PIN entry.
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(const AbstractStatusCallback* guiEvents)
    {
        FakeMediumSecurityBox::Options options;
        options.guiEvents = guiEvents;
        options.logger = logger;
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }

    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    // Has to stay above gui, which is built from it: members are initialized in the order of
    // declaration, and gui would otherwise read the pointer before it exists.
    std::shared_ptr<std::vector<int32_t>> events = std::make_shared<std::vector<int32_t>>();
    RecordingGuiEvents gui{events};
};

TEST_F(SecurityBoxCallbacks, StatusCodesBecomeGuiEventsAndOthersAreIgnored)
{
    // The events do not follow the order of the status codes: 3800006 gives 4 although 3800008
    // gives 2, so the mapping cannot be replaced by an offset. Event 0 is a real event, which is
    // why ignored codes are marked with -1.
    const struct {
        int32_t status;
        int32_t event; // -1: nothing
    } cases[] = {{3800004, 0},  {3800005, 1},  {3800008, 2},  {3800009, 3},  {3800006, 4},
                 {3800007, 5},  {3800010, 6},  {3800011, 7},  {3800012, 10}, {3800013, 11},
                 {3800020, 12}, {3800021, 13}, {3800022, 14}, {3800023, 15}, {3800002, -1},
                 {3800003, -1}, {3800014, -1}, {3800015, -1}, {0, -1}};
    auto box = makeBox(&gui);
    for (const auto& c : cases) {
        // The rows share the handler's list, so events left from the row before would be counted
        // for this one.
        events->clear();
        SecurityBox::secapiStatusCallback(box.get(), c.status);
        const std::vector<int32_t> expected =
            c.event < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.event};
        EXPECT_EQ(*events, expected) << c.status;
    }
}

TEST_F(SecurityBoxCallbacks, EndOfPinEntrySetsPinGivenOnlyWithAGuiHandler)
{
    // The same status that sets the PIN flag below has no such effect in a box without a handler.
    auto silent = makeBox(nullptr);
    SecurityBox::secapiStatusCallback(silent.get(), 3800005);
    EXPECT_FALSE(silent->isPinSet());

    auto box = makeBox(&gui);
    SecurityBox::secapiStatusCallback(box.get(), 3800004);
    EXPECT_FALSE(box->isPinSet());
    // The flag turns true with this status and not with 3800004 before it. No PIN value was ever
    // passed to the box, and the medium need not be started.
    SecurityBox::secapiStatusCallback(box.get(), 3800005);
    EXPECT_TRUE(box->isPinSet());
    EXPECT_FALSE(box->started());
}

TEST_F(SecurityBoxCallbacks, GuiHandlerFailuresAreLoggedAndNeverReachTheMedium)
{
    // The two handlers cover both ways of failing. A BaseException is logged with its own message,
    // while a foreign exception such as std::runtime_error gets a fixed German text that means
    // "unknown error".
    RecordingGuiEvents failing(events,
                               [] { throw SecurityApi::BaseException("dialog gone", 7, "mode"); });
    RecordingGuiEvents crashing(events, [] { throw std::runtime_error("boom"); });
    auto box1 = makeBox(&failing);
    auto box2 = makeBox(&crashing);

    EXPECT_NO_THROW(SecurityBox::secapiStatusCallback(box1.get(), 3800005));
    EXPECT_NO_THROW(SecurityBox::secapiStatusCallback(box2.get(), 3800004));

    const std::string trace = logger->getTraceText();
    EXPECT_NE(trace.find("SecurityBox::secapiStatusCallback: dialog gone"), std::string::npos);
    EXPECT_NE(trace.find("SecurityBox::secapiStatusCallback : unbekannter Fehler"),
              std::string::npos);
    // The flag is set although the handler threw on this very status, so a failing dialog does not
    // undo the end of the PIN entry.
    EXPECT_TRUE(box1->isPinSet());
}

TEST_F(SecurityBoxCallbacks, KeypadReportsEndTheOperationWithTheModesExceptions)
{
    // Codes without a message return 0 and the operation goes on; the others leave the callback as
    // an exception. Neighbouring codes can differ: 13 is a wrong PIN of kind 3, while 12 and 14
    // are passed over.
    const struct {
        int32_t code;
        const char* message; // null: goes on
        int32_t pinKind;     // 0: not a WrongPinException
    } cases[] = {{1, "Wrong card/disk pin", 1},
                 {2, "New pin not clear.", 0},
                 {5, "Wrong signature pin", 2},
                 {10, "No card inserted.", 0},
                 {13, "Wrong tan pin", 3},
                 {0, nullptr, 0},
                 {4, nullptr, 0},
                 {12, nullptr, 0},
                 {14, nullptr, 0},
                 {15, nullptr, 0}};
    auto box = makeBox(nullptr);
    for (const auto& c : cases) {
        if (c.message == nullptr) {
            EXPECT_EQ(SecurityBox::secapiMediumCallback(box.get(), c.code), 0) << c.code;
            continue;
        }
        try {
            SecurityBox::secapiMediumCallback(box.get(), c.code);
            // Reached when the call returns instead of throwing; without it such a row would pass
            // unnoticed.
            ADD_FAILURE() << c.code;
        } catch (const WrongPinException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getPinKind(), c.pinKind) << c.code;
            EXPECT_EQ(e.getSourceFile(), "pluginbasis/SecurityBox");
        } catch (const NewPinsNotEqualException& e) {
            // A pinKind of 0 just says that the row expects no WrongPinException, so the code
            // itself is compared to tie this type to 2, and the next one to 10.
            EXPECT_EQ(c.code, 2);
            EXPECT_EQ(e.getMessage(), c.message);
        } catch (const MissingMediaException& e) {
            EXPECT_EQ(c.code, 10);
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getSourceFile(), "pluginbasis/SecurityBox");
        }
    }
}

TEST_F(SecurityBoxCallbacks, PinRequestsAreAnsweredFromTheStoredValuesAndTracedWithoutThem)
{
    auto box = makeBox(nullptr);
    // Six different values, so that an answer shows which of them was used. None of them may
    // appear in the trace, which gives the length instead.
    box->setPin(ByteArray(std::string("11111111")));
    box->setNewPin(ByteArray(std::string("22222")));
    box->setDigitalPin(ByteArray(std::string("333333")));
    box->setNewDigitalPin(ByteArray(std::string("4444444")));
    box->setPuk(ByteArray(std::string("55555555")));
    box->setDigitalPuk(ByteArray(std::string("666666")));

    // Requests 0 and 2 and the unknown 99 are answered with the value from setPin and traced
    // without a request name. Request 7 takes the new PIN, just as 3 does. For request 3 the
    // answer is "22222" and the trace line ends in 5, its length.
    const struct {
        int32_t request;
        const char* answer;
        const char* traceLine;
    } cases[] = {
        {0, "11111111", "SecurityBox::secapiGetPINCallback:: 8"},
        {2, "11111111", "SecurityBox::secapiGetPINCallback:: 8"},
        {3, "22222", "SecurityBox::secapiGetPINCallback:sec_verify_pin_: 5"},
        {4, "333333", "SecurityBox::secapiGetPINCallback:sec_enter_digital_pin_: 6"},
        {6, "4444444", "SecurityBox::secapiGetPINCallback:sec_verify_digital_pin_: 7"},
        {7, "22222", "SecurityBox::secapiGetPINCallback:sec_enter_inipin_: 5"},
        {14, "55555555", "SecurityBox::secapiGetPINCallback:sec_enter_puk_: 8"},
        {15, "666666", "SecurityBox::secapiGetPINCallback:sec_enter_digital_puk_: 6"},
        {99, "11111111", "SecurityBox::secapiGetPINCallback:: 8"},
    };
    for (const auto& c : cases) {
        // The answer is a C string whose closing zero byte is compared too: "22222" comes back as
        // six bytes.
        EXPECT_EQ(ZsTest::pinAnswerOf(*box, c.request), std::string(c.answer) + '\0') << c.request;
        const std::string trace = logger->getTraceText();
        // The newline in the searched text shows that nothing follows the length on that line.
        EXPECT_NE(trace.find(std::string(c.traceLine) + "\n"), std::string::npos) << c.request;
    }
    const std::string trace = logger->getTraceText();
    // The logger has collected the lines of all rows by now, so one search per value covers the
    // whole run.
    for (const char* secret : {"11111111", "22222", "333333", "4444444", "55555555", "666666"}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

TEST_F(SecurityBoxCallbacks, RepeatedAndTanPinRequestsEndWithWrongPin)
{
    const struct {
        int32_t request;
        const char* message;
        int32_t pinKind;
    } cases[] = {{1, "Wrong card/disk pin", 1},
                 {5, "Wrong signature pin", 2},
                 {12, "Wrong tan pin", 3},
                 {13, "Wrong tan pin", 3}};
    auto box = makeBox(nullptr);
    for (const auto& c : cases) {
        // Null before the call and still null after the exception: the callback gives up before it
        // hands out an answer, so there is nothing to free here.
        char* pin = nullptr;
        try {
            SecurityBox::secapiGetPINCallback(box.get(), c.request, &std::malloc, &pin);
            ADD_FAILURE() << c.request;
        } catch (const WrongPinException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getPinKind(), c.pinKind);
        }
        EXPECT_EQ(pin, nullptr);
    }
}

TEST_F(SecurityBoxCallbacks, TheMediumVerifiesThePinTheBoxHandsOver)
{
    FakeMediumSecurityBox::Options options;
    options.logger = logger;
    // The medium has its own PIN, and the box gets the same one through setPin. The verification
    // succeeds when the callback hands the stored value over unchanged.
    options.prepare = [](ZsTest::FakeMediaFactory& factory) {
        factory.medium().setPin("12345678");
    };
    auto box = makeHeapObject<FakeMediumSecurityBox>(options);
    box->setPin(ByteArray(std::string("12345678")));
    EXPECT_NO_THROW(box->fake().medium().verifyMediaPassword(0));
    EXPECT_EQ(logger->getTraceText().find("12345678"), std::string::npos);
}

TEST_F(SecurityBoxCallbacks, EveryBoxSwitchesTheLibraryToEnglish)
{
    // The language belongs to the library and not to a box, so boxes of earlier tests may have
    // left it at 1. Starting from 0 makes the change visible.
    SecurityApi::setMessageLanguage(0);
    auto box = makeBox(nullptr);
    EXPECT_EQ(SecurityApi::getMessageLanguage(), 1);
    EXPECT_FALSE(box->started());
}

TEST_F(SecurityBoxCallbacks, MediumTraceGoesToTheBoxLogger)
{
    auto box = makeBox(nullptr);
    const unsigned char data[] = {0x0A, 0xFF};
    // The level 8 becomes [INF], and the two bytes follow the text as hex digits, so 0x0A and 0xFF
    // are written as 0AFF.
    const SecurityApi::CallBackContainer::TraceRecord record{"reader.c", 42,   "send", 6,
                                                             8,          data, 2,      "APDU"};
    SecurityBox::secapiLogCallback(box.get(), record);
    // A call without a box has no logger to write to and must simply return.
    SecurityBox::secapiLogCallback(nullptr, record);
    const std::string trace = logger->getTraceText();
    EXPECT_NE(trace.find("[INF]"), std::string::npos);
    EXPECT_NE(trace.find("reader.c:42: APDU 0AFF\n"), std::string::npos);
}

// --- The trace bridge

class TraceBridge : public ::testing::Test {
protected:
    std::string lineOf(int32_t level, const std::string& text, const ByteArray& data = {})
    {
        // Each call has its own logger, so the returned text holds this one record and nothing
        // from other rows. The record just points into data and text, which outlive the call.
        const HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
        const SecurityApi::CallBackContainer::TraceRecord record{
            "card.cpp", 7, "f", 6, level, data.get(), data.size(), text.c_str()};
        SecurityApiUtil::logSecurityApiTrace(logger, record);
        return logger->getTraceText();
    }

    ZsTest::SettingsSandbox settings;
};

TEST_F(TraceBridge, LevelCodesChooseTheLoggerLevel)
{
    // The codes 2, 4, 8 and 16 each have their level; 0 is none of them and falls back to [DBG].
    const struct {
        int32_t level;
        const char* tag;
    } cases[] = {{2, "[ERR]"}, {4, "[WRN]"}, {8, "[INF]"}, {16, "[DBG]"}, {0, "[DBG]"}};
    for (const auto& c : cases) {
        const std::string line = lineOf(c.level, "x");
        EXPECT_NE(line.find(c.tag), std::string::npos) << c.level;
        // Without data the blank between text and hex digits stays, hence the one before the
        // newline.
        EXPECT_NE(line.find("card.cpp:7: x \n"), std::string::npos) << line;
    }
}

TEST_F(TraceBridge, LargeDataIsWrittenWholeAndAnOversizedMessageIsLeftOut)
{
    // 6000 bytes become 12000 hex digits on one line: the data is neither cut nor split.
    const ByteArray data(6000, 0xAB);
    std::string hex;
    for (int i = 0; i < 6000; ++i) {
        hex += "AB";
    }
    EXPECT_NE(lineOf(8, "big", data).find("card.cpp:7: big " + hex + "\n"), std::string::npos);

    // A text of 10000 characters is dropped as a whole and not shortened, while position and data
    // are still written. The two blanks in "card.cpp:7:  01" are those before and after the
    // missing text.
    const std::string huge(10000, 'm');
    const std::string line = lineOf(8, huge, ByteArray(std::string("\x01")));
    EXPECT_EQ(line.find("mmm"), std::string::npos);
    EXPECT_NE(line.find("card.cpp:7:  01\n"), std::string::npos);
}

TEST_F(TraceBridge, WithoutLoggerNothingHappens)
{
    const SecurityApi::CallBackContainer::TraceRecord record{"f", 1, "g", 6, 8, nullptr, 0, "t"};
    EXPECT_NO_THROW(SecurityApiUtil::logSecurityApiTrace(nullptr, record));
}

} // namespace
