// Which Secoder the page accepts and the reader offers, and the transaction
// description on the Secoder's display: the check of the operative card
// modes as one table, with the scripted card.
#include "ScriptedCard.h"

#include "CardModes/OperativeCardMain.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// A card mode that checks the Secoder once the card has started, then shows
// the description; what it raised is kept.
class SecoderMode : public OperativeCardMain {
public:
    SecoderMode(HeapObjectPtr<SecurityBoxFactory> factory, HeapObjectPtr<InputParameters> params,
                HeapObjectPtr<Logger> logger)
        : OperativeCardMain(std::move(factory), std::move(params), std::move(logger))
    {
    }
    void startMode() override
    {
        // check() is the callback of this card flow and runs after the Next press in run(), so the
        // flags and the failure text mean nothing before that press.
        startCardFlow(std::nullopt, ButtonType::Next,
                      TemplateGuiButtonCallback<SecoderMode>::create(this, &SecoderMode::check), 0);
    }
    void finishMode() override {}
    void check()
    {
        // The exception ends here and becomes plain text, so a table row can compare its name and
        // message as one string. When the check itself raises, the description is not shown.
        try {
            checkForWorkingSecoder();
            if (showDescription) {
                // The pairs test finds these two bytes again as the data of the first
                // confirmation.
                showSecoderTransactionDescription(SecurityApi::ByteArray(std::string_view("CH")));
            }
        } catch (const SecurityApi::BaseException& e) {
            failure = e.getName() + ": " + e.getMessage();
        }
    }
    bool showDescription = false;
    std::string failure;
};

// The defaults let a row stop after its last telling value: {"plain", "1"} is a sign case with the
// description "ok" and no flag expected. The three bools stand side by side, so swapping two of
// them still compiles and changes what the row expects.
struct Case {
    Case(std::string what_, std::optional<std::string> versions_,
         std::function<void(ZsTest::CardScript&)> card_ = nullptr, std::string mode_ = "sign",
         std::string flags_ = "", std::string readerClass_ = "", std::string description_ = "ok",
         bool tan_ = false, bool aut_ = false, bool dig_ = false, std::string failure_ = "")
        : what(std::move(what_)), versions(std::move(versions_)), card(std::move(card_)),
          mode(std::move(mode_)), flags(std::move(flags_)), readerClass(std::move(readerClass_)),
          description(std::move(description_)), tan(tan_), aut(aut_), dig(dig_),
          failure(std::move(failure_))
    {
    }

    std::string what;
    std::optional<std::string> versions; // unset: the parameter is absent
    std::function<void(ZsTest::CardScript&)> card;
    std::string mode;
    std::string flags;
    std::string readerClass;
    std::string description;
    // Expected: the three flags, and the failure text (empty: none).
    bool tan;
    bool aut;
    bool dig;
    std::string failure;
};

class SecoderCheck : public ::testing::Test {
protected:
    // Each call replaces script, http and gui, so the fixture holds the state of the latest run
    // and a test must read it before calling again. The settings sandbox is shared by the runs of
    // one test.
    HeapObjectPtr<SecoderMode> run(const Case& c, bool showDescription = false)
    {
        script = std::make_shared<ZsTest::CardScript>();
        // Set before the case's own function runs, so that a case can take it back, as the
        // non-Secoder test does.
        script->secoder = true;
        if (c.card) {
            c.card(*script);
        }
        auto params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("Type", "application/x-quenor-sealkit-secoder");
        params->set("Mode", c.mode);
        params->set("ReturnURL", "https://bank.example/return");
        params->set("ModeFlags", c.flags);
        params->set("MinimalCardReaderClass", c.readerClass);
        // Absent and empty are different inputs: with the same reader and card, absent ends in
        // version 1 and an empty text in no version.
        if (c.versions) {
            params->set("SecoderVersions", *c.versions);
        }
        // Cases hold the description as plain text; the parameter carries it in Base64. An empty
        // description leaves the parameter out.
        if (!c.description.empty()) {
            params->set("SecoderTransactionDescription", Tools::base64Encode(c.description));
        }
        http = std::make_unique<ZsTest::RecordingHttpServices>();
        gui = ZsTest::RecordingGui::create(params);
        auto mode = SecurityApi::makeHeapObject<SecoderMode>(
            SecurityApi::makeHeapObject<ZsTest::ScriptedCardFactory>(script), params,
            SecurityApi::makeHeapObject<Logger>());
        // Must be set before the Next press, because check() reads it then.
        mode->showDescription = showDescription;
        mode->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
        EXPECT_TRUE(gui->press(ButtonType::Next));
        return mode;
    }

    ZsTest::SettingsSandbox settings;
    std::shared_ptr<ZsTest::CardScript> script;
    std::unique_ptr<ZsTest::RecordingHttpServices> http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
};

TEST_F(SecoderCheck, VersionsReadersAndCards)
{
    const auto v1 = [](ZsTest::CardScript& c) {
        c.secoderTan = true;
        c.cardTan = true;
    };
    // The reader offers version 1 but the card lacks its part, which separates a card failure from
    // a reader failure.
    const auto v1BadCard = [](ZsTest::CardScript& c) { c.secoderTan = true; };
    // This reader offers both versions, so the version chosen depends on the SecoderVersions
    // parameter.
    const auto v2 = [](ZsTest::CardScript& c) {
        c.secoder2 = true;
        c.secoderTan = true;
        c.cardTan = true;
    };
    const std::string mismatch = "CardReaderClassMismatchException: Card reader does not "
                                 "fulfill security requirements.";
    // Without class "S" an unusable Secoder passes silently with no flag; with "S" the same input
    // raises. In "2,1" the first version that works wins, so aut is set and tan stays false. A
    // display line holds 12 characters: "123456789012" passes, while "12\n\n1234567890123" has 13
    // in its third line, counting the empty one. Its tan flag is still expected, so the flag is
    // set before the text is refused.
    const std::vector<Case> cases = {
        {"absent: version 1 only", std::nullopt, v1, "sign", "", "", "ok", true},
        {"absent, only version 2 offered", std::nullopt, v2, "sign", "", "", "ok", true},
        {"empty: none tried", "", v1, "sign", "", "", "ok"},
        {"empty, Secoder required", "", v1, "sign", "", "S", "ok", false, false, false, mismatch},
        {"2,1: version 2 first", "2,1", v2, "sign", "", "", "ok", false, true},
        {"2,1 digital", " 2 , 1", v2, "sign", "CreateDigitalSignature", "", "ok", false, false,
         true},
        {"2 digital in login is aut", "2", v2, "login", "CreateDigitalSignature", "", "ok", false,
         true},
        {"3: skipped", "3", v2, "sign", "", "", "ok"},
        {"3, Secoder required", "3", v2, "sign", "", "S", "ok", false, false, false, mismatch},
        {"card without TAN", "1", v1BadCard, "sign", "", "", "ok"},
        {"card without TAN, Secoder required", "1", v1BadCard, "sign", "", "S", "ok", false, false,
         false,
         "SelectCardApplicationException: Card not supported because TAN application is "
         "missing"},
        {"no description: no flag", std::nullopt, v1, "sign", "", "", "", false},
        {"a line of the display width", "1", v1, "sign", "", "", "123456789012\n\n", true},
        {"one byte more", "1", v1, "sign", "", "", "12\n\n1234567890123", true, false, false,
         "InvalidInputParameterFormatException: Plugin parameter "
         "'SecoderTransactionDescription' contains too many characters in line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HeapObjectPtr<SecoderMode> mode = run(c);
        EXPECT_EQ(mode->usesSecoderTan(), c.tan);
        EXPECT_EQ(mode->usesSecoder2AutSignature(), c.aut);
        EXPECT_EQ(mode->usesSecoder2DigSignature(), c.dig);
        // This follows the two version 2 flags alone: a version 1 case expects false here even
        // though usesSecoderTan() is true.
        EXPECT_EQ(mode->hasWorkingSecoder(), c.aut || c.dig);
        EXPECT_EQ(mode->failure, c.failure);
    }
}

TEST_F(SecoderCheck, ThePairsOfTheDescriptionAndTheDisplayMask)
{
    using Confirmation = ZsTest::CardScript::Confirmation;
    const auto v1 = [](ZsTest::CardScript& c) {
        c.secoderTan = true;
        c.cardTan = true;
    };
    struct PairCase {
        std::string description;
        std::string flags;
        std::vector<std::vector<std::string>> expected; // line1, line2, mode, data
    };
    const std::vector<PairCase> cases = {
        {"a\nb\nc", "", {{"a", "b", "0", "CH"}, {"c", "", "3", ""}}},
        {"a\nb", "NoSecoderReaderID", {{"a", "b", "1", "CH"}}},
        {"a\nb", "NoSecoderCID", {{"a", "b", "2", "CH"}}},
        {"a\nb", "NoSecoderReaderID,NoSecoderCID", {{"a", "b", "0", "CH"}}},
        {"\n\nx\n y", "", {{"x", " y", "3", "CH"}}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.description);
        Case check{"pairs", "1", v1};
        check.flags = c.flags;
        check.description = c.description;
        // The returned mode is not needed, as the result is read from the script that the card
        // shares with the fixture.
        run(check, true);
        std::vector<std::vector<std::string>> got;
        for (const Confirmation& confirmation : script->confirmations) {
            got.push_back({confirmation.line1, confirmation.line2,
                           std::to_string(confirmation.mode), confirmation.data});
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(SecoderCheck, ANonSecoderFactorySetsNoFlagAndChecksNoLine)
{
    Case c{"plain", "1"};
    c.card = [](ZsTest::CardScript& s) { s.secoder = false; };
    c.readerClass = "S";
    // 100 characters in one line exceed the 12 that a Secoder display takes, and class "S" is
    // demanded too. An empty failure text therefore shows that neither check was applied.
    c.description = std::string(100, 'x');
    const HeapObjectPtr<SecoderMode> mode = run(c);
    EXPECT_FALSE(mode->usesSecoderTan());
    EXPECT_EQ(mode->failure, "");
}

} // namespace
