#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Unzipper.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "Dialog/Properties.h"

#include <map>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

class InputParameters;

// The look parameters of a run, from the plug-in parameter "PluginGui": a
// Base64-encoded zip archive with a properties document "parameters.xml"
// (settings named after a message's key: "<key>FontAttributes",
// "<key>FontName") and image files. A bad parameter never stops the
// dialog from being built: its error text is kept, and the start of the
// run raises it.
class GuiParameters : public SecurityApi::HeapObject, public SecurityApi::Logger::Invoker {
public:
    static constexpr const char* ParameterName = "PluginGui";
    static constexpr const char* SettingsEntry = "parameters.xml";

    // The archive's images for the drawn dialog, read on demand. Only the
    // container lives here; reading and decoding belong to that dialog.
    class ImageMap final : public SecurityApi::Logger::Invoker {
    public:
        explicit ImageMap(SecurityApi::HeapObjectPtr<Unzipper> unzipper)
            : unzipper_(std::move(unzipper))
        {
        }

        const SecurityApi::HeapObjectPtr<Unzipper>& getUnzipper() const noexcept
        {
            return unzipper_;
        }
        const Optional<std::string>& getErrorText() const noexcept { return errorText_; }
        // Keeps the first image failure as "Plugin parameter 'PluginGui' has
        // invalid content in zip file entry '<name>': <message>" and logs it
        // at error level; later failures change nothing.
        void recordImageError(const std::string& fileName, const std::string& message);

        // The image kept under the entry name (empty for an entry the
        // archive does not have); false when none is kept.
        bool findImage(const std::string& fileName,
                       SecurityApi::HeapObjectPtr<SecurityApi::HeapObject>& image) const;
        void storeImage(const std::string& fileName,
                        SecurityApi::HeapObjectPtr<SecurityApi::HeapObject> image);

    private:
        std::map<std::string, SecurityApi::HeapObjectPtr<SecurityApi::HeapObject>> images_;
        SecurityApi::HeapObjectPtr<Unzipper> unzipper_;
        Optional<std::string> errorText_;
    };

    // Without settings, images or error.
    GuiParameters();

    // The settings from the archive's "parameters.xml" (letter case
    // ignored), if it has one. Reading or parsing failures become the
    // error text; a failure of the archive itself passes.
    static SecurityApi::HeapObjectPtr<GuiParameters>
    load(SecurityApi::HeapObjectPtr<Unzipper> unzipper);

    // Parameters with only an error text.
    static SecurityApi::HeapObjectPtr<GuiParameters> withError(std::string errorText);

    // The attributes named for the message: BOLD, SEMIBOLD, MEDIUM in a
    // comma list, any letter case; present even when none was recognised.
    Optional<FontAttributes> getFontAttributes(const Optional<Msg>& msg) const;
    Optional<std::string> getFontName(const Optional<Msg>& msg) const;

    // The own error text, else the image map's.
    Optional<std::string> getErrorText() const;

    void setLogger(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger) override;

    const SecurityApi::HeapObjectPtr<Properties>& getSettings() const noexcept { return settings_; }
    ImageMap& getImageMap() noexcept { return imageMap_; }

private:
    Optional<std::string> setting(const Optional<Msg>& msg, std::string_view suffix) const;

    ImageMap imageMap_;
    SecurityApi::HeapObjectPtr<Properties> settings_;
    Optional<std::string> errorText_;
};

// The look parameters from the value of "PluginGui"; with ignore set (the
// mode flag "IgnoreGuiParameters") the value is not looked at. Never throws
// for a bad value.
SecurityApi::HeapObjectPtr<GuiParameters> createGuiParameters(std::string_view pluginGui,
                                                              bool ignore);

// The same from the run's input parameters; "PluginGui" is only read when
// the mode flags do not hold "IgnoreGuiParameters".
SecurityApi::HeapObjectPtr<GuiParameters> createGuiParameters(const InputParameters& parameters);

} // namespace ZeroradaRudazazUdozar
