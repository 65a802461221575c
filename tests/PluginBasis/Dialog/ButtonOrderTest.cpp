/*
 * Checks the small value types from which a dialog page is put together: the order of its buttons,
 * their names and captions, the input fields and the message parameters. A button order is parsed
 * from a comma-separated text and then turned into positions for pages with one or two OK buttons.
 * Invalid text gives no order when parsed directly, but the default order when read as a
 * parameter.
 */
#include "Dialog/ButtonOrder.h"
#include "Dialog/ButtonType.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

std::string entriesOf(const ButtonOrder& order)
{
    // Indexed by the value of the entry, so the tokens have to stand in the same order as the
    // enumeration.
    static const char* const kTokens[] = {"OK1", "OK2", "CANCEL", "INFO"};
    std::string text;
    for (ButtonOrder::Entry e : order.getEntries()) {
        text += std::string(text.empty() ? "" : ",") + kTokens[e];
    }
    return text;
}

} // namespace

TEST(ButtonOrder, ParsesTheParameterText)
{
    struct Case {
        const char* value;
        const char* entries; // "" when invalid
    };
    // "OK" stands for OK1 followed by OK2. Blanks around a token and empty parts are ignored, but
    // case matters. OK1, OK2, CANCEL and INFO must each appear exactly once, so
    // "OK,OK1,CANCEL,INFO" is refused because it names OK1 twice.
    const Case cases[] = {
        {"OK,CANCEL,INFO", "OK1,OK2,CANCEL,INFO"},
        {"INFO, CANCEL ,OK", "INFO,CANCEL,OK1,OK2"},
        {"CANCEL,,OK,INFO", "CANCEL,OK1,OK2,INFO"},
        {",OK2,OK1,CANCEL,INFO,", "OK2,OK1,CANCEL,INFO"},
        {"OK1,OK2,CANCEL,INFO", "OK1,OK2,CANCEL,INFO"},
        {"OK,OK1,CANCEL,INFO", ""},
        {"ok,cancel,info", ""},
        {"OK,CANCEL", ""},
        {"OK1,OK2,CANCEL,INFO,INFO", ""},
        {"OK,CANCEL,HELP", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto order = ButtonOrder::parse(c.value);
        EXPECT_EQ(order ? entriesOf(*order) : "", c.entries) << c.value;
        EXPECT_EQ(ButtonOrder::isValid(c.value), order != nullptr) << c.value;
        // A refused or absent value falls back to the default order.
        EXPECT_EQ(entriesOf(*ButtonOrder::fromParameter(c.value)),
                  *c.entries ? c.entries : "OK1,OK2,CANCEL,INFO")
            << c.value;
    }
}

TEST(ButtonOrder, PositionsLeaveOutThePlaceThePageDoesNotUse)
{
    struct Case {
        const char* value;
        int32_t ok1, cancel, info;  // pages with one OK button
        int32_t ok1b, ok2, cancelb; // pages with two OK buttons
    };
    // Positions count from 1 after the unused place is dropped. For OK2,CANCEL,OK1,INFO a page
    // with one OK button leaves out OK2, giving CANCEL 1, OK1 2 and INFO 3. A page with two leaves
    // out INFO, giving OK2 1, CANCEL 2 and OK1 3.
    const Case cases[] = {
        {"OK,CANCEL,INFO", 1, 2, 3, 1, 2, 3},
        {"OK2,CANCEL,OK1,INFO", 2, 1, 3, 3, 1, 2},
        {"INFO,OK1,CANCEL,OK2", 2, 3, 1, 1, 3, 2},
    };
    for (const Case& c : cases) {
        const auto order = ButtonOrder::fromParameter(c.value);
        int32_t ok1 = 0, cancel = 0, info = 0;
        order->getButtonPositions(&ok1, &cancel, &info);
        EXPECT_EQ(ok1, c.ok1) << c.value;
        EXPECT_EQ(cancel, c.cancel) << c.value;
        EXPECT_EQ(info, c.info) << c.value;
        int32_t ok2 = 0;
        // A caller may pass null for a position it does not need. The two calls together try null
        // in each of the three places, and the second one leaves ok1 and ok2 as the first set
        // them.
        order->getTwoOkButtonPositions(&ok1, &ok2, nullptr);
        order->getTwoOkButtonPositions(nullptr, nullptr, &cancel);
        EXPECT_EQ(ok1, c.ok1b) << c.value;
        EXPECT_EQ(ok2, c.ok2) << c.value;
        EXPECT_EQ(cancel, c.cancelb) << c.value;
    }
}

TEST(ButtonType, NamesAndCaptions)
{
    EXPECT_EQ(buttonTypeName(ButtonType::Next), "Next");
    EXPECT_EQ(buttonTypeName(ButtonType::ChangeSignaturePin), "ChangeSignaturePin");
    EXPECT_EQ(buttonTypeText(ButtonType::Retry).getId(), MsgId::ButtonTextRetry);
    EXPECT_EQ(buttonTypeText(ButtonType::ChangeSignaturePin).getId(),
              MsgId::ButtonTextChangeSignaturePin);
    EXPECT_FALSE(buttonTypeText(ButtonType::Retry).isError());
    EXPECT_EQ(msgButtonTextBrowse().getId(), MsgId::ButtonTextBrowse);
    // Numbers outside the enumeration must not fail. They get the name "unknown" and a caption
    // that refers to no catalogue message and carries no parameters.
    for (int32_t value : {-1, 23}) {
        EXPECT_EQ(buttonTypeName(static_cast<ButtonType>(value)), "unknown");
        const Msg caption = buttonTypeText(static_cast<ButtonType>(value));
        EXPECT_EQ(caption.getId(), MsgId::FROM_STRING);
        EXPECT_FALSE(caption.getParameters());
    }
}

TEST(InputField, MakersNameTheirFieldAndMessages)
{
    // The first set of parameters ends up in the label, where userIdLabel is looked up below.
    const InputField userId =
        makeUserIdField(MsgParams().userIdLabel("Kennung"), MsgParams(), InputFieldKind::Clear);
    EXPECT_EQ(userId.name, "UserId");
    EXPECT_EQ(userId.label.getId(), 8);
    EXPECT_EQ(userId.placeholder.getId(), 9);
    EXPECT_EQ(userId.kind, InputFieldKind::Clear);
    EXPECT_EQ(userId.label.findParameter("userIdLabel"), "Kennung");
    EXPECT_FALSE(userId.label.isError());

    struct Case {
        InputField field;
        const char* name;
        int32_t label;
    };
    // The id of a placeholder directly follows that of its label, for example 2 and 3 for the new
    // PIN. Renumbering the messages has to keep these pairs together.
    const Case cases[] = {
        {makeTransportPinField(MsgParams(), MsgParams(), InputFieldKind::Pin), "TransportPin", 0},
        {makeNewPinField(MsgParams(), MsgParams(), InputFieldKind::Pin), "NewPin", 2},
        {makeOldPinField(MsgParams(), MsgParams(), InputFieldKind::Pin), "OldPin", 4},
        {makePinField(MsgParams(), MsgParams(), InputFieldKind::Pin), "Pin", 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field.name, c.name);
        EXPECT_EQ(c.field.label.getId(), c.label);
        EXPECT_EQ(c.field.placeholder.getId(), c.label + 1);
        EXPECT_EQ(c.field.kind, InputFieldKind::Pin);
    }
}

TEST(MsgParams, CopiesShareOneArray)
{
    MsgParams params;
    // Taken before any value is set. The values are still found through it, so a copy is no
    // snapshot: setting a parameter later also changes what its other holders see.
    const MsgParams copy = params;
    params.pinLabel("PIN").step("1");
    const Msg msg = Msg::forId(MsgId::PleaseEnterOldPinStep, copy);
    EXPECT_EQ(msg.findParameter("pinLabel"), "PIN");
    EXPECT_EQ(msg.findParameter("step"), "1");
    // A parameter that was not set gives no value rather than an empty text.
    EXPECT_FALSE(msg.findParameter("stepCount"));
    EXPECT_TRUE(Msg::forId(MsgId::ErrorUserBreak).isError());
}
