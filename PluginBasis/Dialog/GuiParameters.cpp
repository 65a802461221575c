/*
 * Reads the look parameters of the dialog from a Base64-encoded zip archive and answers questions
 * about them. createGuiParameters() decodes the value and opens the archive, load() reads the
 * settings document from it, and the getters look settings up by message key. Failures are kept as
 * text instead of stopping the caller: one in the settings entry is recorded by load(), one in the
 * encoding or the archive by createGuiParameters(). Image failures are collected separately in the
 * ImageMap and show only when there is no earlier error text.
 */
#include "Dialog/GuiParameters.h"

#include "Core/InputParameters.h"
#include "Core/ParameterNames.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Text/StringTokenizer.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "base/PaymorphString.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// For a failure of the value as a whole, such as bad Base64 or an unreadable archive, where no
// entry can be named.
std::string invalidContent(const std::string& message)
{
    return std::string("Plugin parameter '") + GuiParameters::ParameterName +
           "' has invalid content: " + message;
}

// For a failure inside one archive entry; used for the settings document and for images alike.
std::string invalidEntry(const std::string& entry, const std::string& message)
{
    return std::string("Plugin parameter '") + GuiParameters::ParameterName +
           "' has invalid content in zip file entry '" + entry + "': " + message;
}

} // namespace

// Only the first failure is kept and logged: after one for "a.png", a failure for "b.png" leaves
// the text as it is and writes no second log line.
void GuiParameters::ImageMap::recordImageError(const std::string& fileName,
                                               const std::string& message)
{
    if (!errorText_) {
        errorText_ = invalidEntry(fileName, message);
        logError(*errorText_);
    }
}

// Leaves image untouched when nothing is kept under the name, so the caller has to go by the
// return value. True with an empty image means that the name was dealt with before and has no
// image.
bool GuiParameters::ImageMap::findImage(
    const std::string& fileName, SecurityApi::HeapObjectPtr<SecurityApi::HeapObject>& image) const
{
    const auto it = images_.find(fileName);
    if (it == images_.end()) {
        return false;
    }
    image = it->second;
    return true;
}

// Replaces an image already kept under the same name. Names are compared exactly, letter case
// included.
void GuiParameters::ImageMap::storeImage(const std::string& fileName,
                                         SecurityApi::HeapObjectPtr<SecurityApi::HeapObject> image)
{
    images_[fileName] = std::move(image);
}

// The map gets no archive, and the settings pointer and the error text stay empty, which is the
// state for "no look parameters".
GuiParameters::GuiParameters() : imageMap_(nullptr) {}

SecurityApi::HeapObjectPtr<GuiParameters>
GuiParameters::load(SecurityApi::HeapObjectPtr<Unzipper> unzipper)
{
    auto parameters = SecurityApi::makeHeapObject<GuiParameters>();
    // Set before the settings are read, so the images stay reachable even when the settings
    // document turns out to be bad. The pointer is copied because it is still needed below.
    parameters->imageMap_ = ImageMap(unzipper);
    // A failure while looking for the entry is one of the archive: it passes.
    if (unzipper && unzipper->hasEntry(SettingsEntry)) {
        // Covers only reading and parsing the entry. An exception from hasEntry() above leaves
        // load() and is worded by createGuiParameters() as a failure of the whole value.
        try {
            const SecurityApi::ByteArray bytes = unzipper->readEntry(SettingsEntry);
            parameters->settings_ =
                parseProperties(Paymorph::PaymorphString::create(bytes.toStdString()));
        } catch (const SecurityApi::BaseException& e) {
            // An error text never stands next to settings: the getters then find nothing and the
            // dialog falls back to its own look.
            parameters->settings_ = nullptr;
            parameters->errorText_ = invalidEntry(SettingsEntry, e.getMessage());
        }
    }
    return parameters;
}

// The result has neither settings nor an archive, so getErrorText() is the only getter with
// something to report.
SecurityApi::HeapObjectPtr<GuiParameters> GuiParameters::withError(std::string errorText)
{
    auto parameters = SecurityApi::makeHeapObject<GuiParameters>();
    parameters->errorText_ = std::move(errorText);
    return parameters;
}

// Joins the message's catalogue key and the suffix to the setting's name: message id 16 with
// "FontName" looks up "ButtonTextOkFontName". Renaming a key in the catalogue therefore also
// renames the settings that archives must use. An id outside the catalogue has the key "unknown"
// and so looks up "unknownFontName".
Optional<std::string> GuiParameters::setting(const Optional<Msg>& msg,
                                             std::string_view suffix) const
{
    // No settings document and no message are both ordinary cases and read as "not set".
    if (!settings_ || !msg) {
        return std::nullopt;
    }
    return settings_->get(std::string(msgKeyName(msg->getId())) + std::string(suffix));
}

// Keeps "not set" apart from "set without effect": a missing setting gives no value, while one
// with unknown entries gives attributes with all flags false.
Optional<FontAttributes> GuiParameters::getFontAttributes(const Optional<Msg>& msg) const
{
    const Optional<std::string> value = setting(msg, "FontAttributes");
    if (!value) {
        return std::nullopt;
    }
    return parseFontAttributes(*value);
}

Optional<std::string> GuiParameters::getFontName(const Optional<Msg>& msg) const
{
    return setting(msg, "FontName");
}

// The text can appear later in the run, because image failures are recorded when the images are
// read and not while the parameters are loaded.
Optional<std::string> GuiParameters::getErrorText() const
{
    return errorText_ ? errorText_ : imageMap_.getErrorText();
}

void GuiParameters::setLogger(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
{
    // The map gets its copy first; the next line moves the pointer away, so the order cannot be
    // swapped.
    imageMap_.setLogger(logger);
    SecurityApi::Logger::Invoker::setLogger(std::move(logger));
}

SecurityApi::HeapObjectPtr<GuiParameters> createGuiParameters(std::string_view pluginGui,
                                                              bool ignore)
{
    // Returns before decoding, so even a broken value leaves no error text when it is to be
    // ignored.
    if (ignore) {
        return SecurityApi::makeHeapObject<GuiParameters>();
    }
    try {
        const std::string bytes = base64Decode(pluginGui);
        // A value that decodes to no bytes counts as absent and not as a broken archive: the
        // result has no error text.
        if (bytes.empty()) {
            return SecurityApi::makeHeapObject<GuiParameters>();
        }
        // Opening the archive is inside the try block, so its failures end in the same error text
        // as bad Base64.
        auto unzipper = SecurityApi::makeHeapObject<Unzipper>(
            SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())));
        return GuiParameters::load(std::move(unzipper));
    } catch (const SecurityApi::BaseException& e) {
        // The caller gets an object here too and has to ask getErrorText() to learn of the
        // failure.
        return GuiParameters::withError(invalidContent(e.getMessage()));
    }
}

// Checks the flag before it asks for the value, so an ignored parameter is not even fetched; the
// empty view only fills the argument.
SecurityApi::HeapObjectPtr<GuiParameters> createGuiParameters(const InputParameters& parameters)
{
    if (parameters.hasModeFlag(ModeFlag::IgnoreGuiParameters)) {
        return createGuiParameters(std::string_view(), true);
    }
    return createGuiParameters(parameters.get(ParamName::PluginGui), false);
}

} // namespace ZeroradaRudazazUdozar
