/*
 * Holds one parsed document and guards its two fallible entries, the mode text and the command
 * index. Both failures are raised as the parse exception, so a caller handles them like a
 * malformed document. A reader fills the document piece by piece: it sets the mode, then adds a
 * command and completes it through the returned pointer.
 */
#include "CardModes/SecMsgToCardDocument.h"

#include "Common/Exceptions/Raise.h"
#include "Signing/SecMsgToCardParseException.h"

#include <array>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecMsgToCardDocument"};

struct ModeName {
    SecMsgMode mode;
    std::string_view text;
};

constexpr std::array<ModeName, 4> kModeNames = {{
    {SecMsgMode::InitSecMsg, "InitSecMsg"},
    {SecMsgMode::SecMsg, "SecMsg"},
    {SecMsgMode::EndSecMsg, "EndSecMsg"},
    {SecMsgMode::EndSecMsgWithSig, "EndSecMsgWithSig"},
}};

} // namespace

SecMsgToCardDocument::SecMsgToCardDocument() = default;

SecMsgToCardDocument::~SecMsgToCardDocument() = default;

// Mode and text change together and only on a match; an unknown text such as "secmsg" raises and
// leaves both as they were.
void SecMsgToCardDocument::setMode(const std::string& modeText)
{
    for (const ModeName& name : kModeNames) {
        if (modeText == name.text) {
            mode_ = name.mode;
            modeText_ = modeText;
            return;
        }
    }
    SecurityApi::raise<SecMsgToCardParseException>(
        kSource, "SecMsgToCardDocument: invalid mode parameter '" + modeText + "'");
}

SecurityApi::HeapObjectPtr<SecMsgToCardCommand> SecMsgToCardDocument::addCommand()
{
    auto command = SecurityApi::makeHeapObject<SecMsgToCardCommand>();
    // The list and the caller refer to the same object, so what the caller sets afterwards shows
    // up in the document.
    commands_.push_back(command);
    return command;
}

SecurityApi::HeapObjectPtr<SecMsgToCardCommand>
SecMsgToCardDocument::getCommand(int32_t index) const
{
    // The range test comes before the cast, since a negative index would turn into a huge unsigned
    // one. Without commands, every index is refused.
    if (index < 0 || index >= getNumberOfCommands()) {
        SecurityApi::raise<SecMsgToCardParseException>(
            kSource,
            "SecMsgToCardDocument::getCommand(int index): Parameter 'index' out of range.");
    }
    return commands_[static_cast<size_t>(index)];
}

} // namespace ZeroradaRudazazUdozar
