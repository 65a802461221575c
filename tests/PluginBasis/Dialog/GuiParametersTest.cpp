/*
 * Feeds createGuiParameters zip archives built in memory and reads back the font settings and the
 * error text. The archive travels as Base64 text in the parameter "PluginGui"; its entry
 * "parameters.xml" holds properties whose keys are a message key plus "FontAttributes" or
 * "FontName". Bad content does not throw: the caller gets an object without settings and asks it
 * for the error. An error recorded later by the image map comes out through the same getErrorText.
 */
#include "Dialog/GuiParameters.h"

#include "Core/InputParameters.h"

#include "Common/Text/StringTokenizer.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/ZipException.h"
#include "Signing/SecMsgToCardParseException.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using ZsTest::makeZip;
using ZsTest::ZipEntry;

namespace {

// The first value has outer blanks, an empty item and a capital letter, and must still read as the
// two words bold and medium. The last one is a list in which no word is recognised.
const std::string kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<properties>\n"
    "  <entry key=\"PleaseEnterNewPinFontAttributes\"> bold ,, Medium </entry>\n"
    "  <entry key=\"PleaseEnterNewPinFontName\">Segoe UI</entry>\n"
    "  <entry key=\"PinChangeSuccessfullFontAttributes\">italic, heavy</entry>\n"
    "</properties>\n";

std::string pluginGui(const std::vector<ZipEntry>& entries)
{
    return base64Encode(makeZip(entries));
}

// The font getters take an optional message, so a test can also pass std::nullopt for "no
// message".
Optional<Msg> message(int32_t id)
{
    return Msg::forId(id);
}

// The run's parameters as far as the look parameters read them.
HeapObjectPtr<InputParameters> inputs(const std::string& pluginGui, const std::string& modeFlags)
{
    auto parameters = SecurityApi::makeHeapObject<InputParameters>();
    parameters->set("PluginGui", pluginGui);
    parameters->set("ModeFlags", modeFlags);
    return parameters;
}

TEST(GuiParameters, BadOrMissingParametersGiveDefaultLooksAndMaybeAnError)
{
    const struct {
        std::string pluginGui;
        std::string modeFlags;
        // Compared as a whole optional, so an empty error text would not pass for "no error".
        Optional<std::string> error;
    } cases[] = {
        {"", "", std::nullopt},
        {"%%%%", "", std::nullopt}, // nothing of the Base64 alphabet: no bytes
        {base64Encode("not a zip archive"), "",
         "Plugin parameter 'PluginGui' has invalid content: ZIP file content is invalid"},
        {"Just some text, no Base64 at all", "",
         "Plugin parameter 'PluginGui' has invalid content: ZIP file content is invalid"},
        {base64Encode("not a zip archive"), "UseCardReaderInSharedMode, IgnoreGuiParameters",
         std::nullopt},
        {pluginGui({ZipEntry("logo.png", "png")}), "", std::nullopt}, // no settings entry
    };
    // "Just some text, no Base64 at all" still contains letters of the Base64 alphabet. It
    // therefore decodes to some bytes, which are no zip archive, and gives the same error as real
    // Base64 of other content; "%%%%" decodes to nothing and counts as an absent parameter.
    for (const auto& c : cases) {
        const HeapObjectPtr<GuiParameters> gui =
            createGuiParameters(*inputs(c.pluginGui, c.modeFlags));
        ASSERT_TRUE(gui);
        EXPECT_EQ(gui->getErrorText(), c.error) << c.pluginGui;
        EXPECT_FALSE(gui->getSettings()) << c.pluginGui;
        EXPECT_FALSE(gui->getFontName(message(MsgId::PleaseEnterNewPin)));
    }
}

TEST(GuiParameters, IgnoredParametersAreNotLookedAt)
{
    // Without the flag this word would decode to a few bytes and be reported as an invalid zip
    // file.
    const auto gui = createGuiParameters(*inputs("garbage", "IgnoreGuiParameters"));
    EXPECT_FALSE(gui->getErrorText());
    EXPECT_FALSE(gui->getSettings());
}

TEST(GuiParameters, FontSettingsAreReadPerMessageKey)
{
    // The entry's name in upper case is still the settings entry.
    const auto gui = createGuiParameters(pluginGui({ZipEntry("PARAMETERS.XML", kSettings)}), false);
    ASSERT_FALSE(gui->getErrorText());
    ASSERT_TRUE(gui->getSettings());

    const Optional<FontAttributes> boldMedium =
        gui->getFontAttributes(message(MsgId::PleaseEnterNewPin));
    ASSERT_TRUE(boldMedium);
    // The flags are positional: the words bold and medium set the first and the third, the middle
    // one stays clear.
    EXPECT_EQ(*boldMedium, (FontAttributes{true, false, true}));
    EXPECT_EQ(gui->getFontName(message(MsgId::PleaseEnterNewPin)), "Segoe UI");

    // Named, but none of the known words: present and all clear.
    EXPECT_EQ(gui->getFontAttributes(message(MsgId::PinChangeSuccessfull)), FontAttributes{});
    // Name and attributes are separate entries; this message has attributes only, so the name
    // stays unset.
    EXPECT_FALSE(gui->getFontName(message(MsgId::PinChangeSuccessfull)));

    // A message without an entry gives no attributes, which differs from the present but all clear
    // ones above.
    EXPECT_FALSE(gui->getFontAttributes(message(MsgId::Quitting)));
    EXPECT_FALSE(gui->getFontAttributes(std::nullopt));
    EXPECT_FALSE(gui->getFontName(std::nullopt));
}

TEST(GuiParameters, AnUnreadableSettingsEntryIsReportedWithItsName)
{
    // The entry element is not closed. Parsing the text directly first yields the parser's own
    // message, so the expected error below does not depend on the parser's wording.
    const std::string broken = "<properties><entry key=\"a\">x</properties>";
    std::string parseMessage;
    try {
        parseProperties(Paymorph::PaymorphString::create(broken));
    } catch (const SecMsgToCardParseException& e) {
        parseMessage = e.getMessage();
    }
    // If the parser had accepted the text, the comparison below would expect nothing after the
    // prefix.
    ASSERT_FALSE(parseMessage.empty());

    auto gui = createGuiParameters(pluginGui({ZipEntry("parameters.xml", broken)}), false);
    EXPECT_EQ(gui->getErrorText(), "Plugin parameter 'PluginGui' has invalid content in zip file "
                                   "entry 'parameters.xml': " +
                                       parseMessage);
    EXPECT_FALSE(gui->getSettings());

    // A damaged entry: the archive's own message.
    gui = createGuiParameters(pluginGui({ZipEntry("parameters.xml", kSettings, true, 0x12345678u)}),
                              false);
    ASSERT_TRUE(gui->getErrorText());
    // rfind with position 0 can match only at the start, so this is a "starts with" test; the rest
    // of the message is left open.
    EXPECT_EQ(gui->getErrorText()->rfind("Plugin parameter 'PluginGui' has invalid content in "
                                         "zip file entry 'parameters.xml': ",
                                         0),
              0u)
        << *gui->getErrorText();
}

TEST(GuiParameters, TheImageMapsErrorIsReportedWhenThereIsNoOwnOne)
{
    // Discards what it is given; the test only compares its address.
    class NullLogger : public SecurityApi::Logger {
    public:
        void error(std::string) override {}
        void warning(std::string) override {}
        void info(std::string) override {}
        void debug(std::string) override {}
    };

    // An archive without a settings entry has no error of its own, which leaves room for the image
    // map's error.
    auto gui = createGuiParameters(pluginGui({ZipEntry("logo.png", "png")}), false);
    ASSERT_TRUE(gui->getImageMap().getUnzipper());
    gui->getImageMap().recordImageError("logo.png", "PNG file is invalid");
    // The first recorded error is kept: this second one must not replace "logo.png" in the text.
    gui->getImageMap().recordImageError("other.png", "later failure");
    EXPECT_EQ(gui->getErrorText(), "Plugin parameter 'PluginGui' has invalid content in zip file "
                                   "entry 'logo.png': PNG file is invalid");

    auto logger = SecurityApi::makeHeapObject<NullLogger>();
    // Setting the logger here must also hand it to the image map, so both getters return the same
    // object.
    gui->setLogger(logger);
    EXPECT_EQ(gui->getLogger().get(), logger.get());
    EXPECT_EQ(gui->getImageMap().getLogger().get(), logger.get());
}

} // namespace
