/*
 * Exercises the part that the key-file modes share: finding the medium kind and its remembered
 * path, the password label, and the rule for a new password. The tests put page parameters into a
 * bare main through a helper whose template argument selects the EBICS or HBCI factory, then call
 * the base's methods directly, with no dialog and no key file. Each test opens a settings sandbox
 * first, because the remembered paths live in the settings. Paths have to be set before
 * prepareStart, which copies the one for the chosen kind.
 */
#include "SoftModes/SoftMain.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/Logger.h"
#include "Core/Tools.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The key-file base alone; the operative modes add start and finish.
class BareSoftMain : public SoftMain {
public:
    BareSoftMain(HeapObjectPtr<SoftSecurityBoxFactory> factory,
                 HeapObjectPtr<InputParameters> parameters)
        : SoftMain(std::move(factory), std::move(parameters), makeHeapObject<Logger>())
    {
    }
    void start() override {}
    void finish() override {}
};

// An empty list leaves the parameters unset, which is not the same input as a parameter set to an
// empty string; the label test uses both.
template <class Factory>
HeapObjectPtr<BareSoftMain> mainWith(std::initializer_list<std::pair<const char*, std::string>> p)
{
    auto parameters = makeHeapObject<InputParameters>();
    for (const auto& [name, value] : p) {
        parameters->set(name, value);
    }
    return makeHeapObject<BareSoftMain>(makeHeapObject<Factory>(), parameters);
}

// Typed bytes as the dialog hands them over: sensitive.
ByteArray password(const std::string& typed)
{
    // The length is passed explicitly, so a zero byte does not end the password: "a\0b" arrives as
    // three bytes.
    return ByteArray(typed.data(), static_cast<uint32_t>(typed.size()), true);
}

} // namespace

TEST(SoftMain, PrepareStartTakesKindAndTheKindsRegistryPath)
{
    ZsTest::SettingsSandbox settings;
    struct Case {
        bool ebics;
        const char* diskType;
        int32_t kind;
        const char* path;
    };
    // The same DiskType gives different kinds per factory: "rdh1" is 1 with EBICS but 0 with HBCI.
    // Only kind 3 takes the PKCS12 path. An empty type falls back to kind 1 with HBCI.
    const Case cases[] = {
        {true, "PKCS12", 3, "/keys/p12.p12"}, {true, "rdh1", 1, "/keys/rdh.key"},
        {false, "RDH10", 2, "/keys/rdh.key"}, {false, "", 1, "/keys/rdh.key"},
        {false, "rdh1", 0, "/keys/rdh.key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diskType);
        auto main = c.ebics ? mainWith<SoftSecurityBoxFactoryEBICS>({{"DiskType", c.diskType}})
                            : mainWith<SoftSecurityBoxFactoryHBCI>({{"DiskType", c.diskType}});
        // Both paths are set in every case, so a mix-up of the two shows as a wrong path and not
        // merely as an empty one.
        main->setRdhDiskPath("/keys/rdh.key");
        main->setPkcs12DiskPath("/keys/p12.p12");
        main->prepareStart();
        EXPECT_EQ(main->getMediumKind(), c.kind);
        EXPECT_EQ(main->getKeyFilePath(), c.path);
    }
}

TEST(SoftMain, WithoutRegistryValueThePathIsEmpty)
{
    ZsTest::SettingsSandbox settings;
    auto main = mainWith<SoftSecurityBoxFactoryEBICS>({{"DiskType", "pkcs12"}});
    // A leftover path must not survive: prepareStart overwrites it even when the settings hold
    // nothing for the kind.
    main->setKeyFilePath("/old");
    main->prepareStart();
    EXPECT_EQ(main->getKeyFilePath(), "");
}

TEST(SoftMain, PasswordLabelAndNewPasswordRule)
{
    ZsTest::SettingsSandbox settings;
    EXPECT_EQ(mainWith<SoftSecurityBoxFactoryHBCI>({{"PinLabel", Tools::base64Encode("Kennwort")}})
                  ->getPinLabel(),
              "Kennwort");
    const std::string fallback = mainWith<SoftSecurityBoxFactoryHBCI>({})->getPinLabel();
    EXPECT_FALSE(fallback.empty());
    // A label that is present but empty counts as missing and gives the same fallback text.
    EXPECT_EQ(mainWith<SoftSecurityBoxFactoryHBCI>({{"PinLabel", ""}})->getPinLabel(), fallback);

    EXPECT_NO_THROW(
        mainWith<SoftSecurityBoxFactoryHBCI>({})->checkNewPinRegex(password("anything")));
    auto strict = mainWith<SoftSecurityBoxFactoryHBCI>({{"NewPinRegex", "a"}});
    EXPECT_NO_THROW(strict->checkNewPinRegex(password("a")));
    try {
        // "ab" contains a match for "a", but the rule has to cover the whole password.
        strict->checkNewPinRegex(password("ab"));
        FAIL() << "a partial match passed";
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "PinRegexMismatchException");
        EXPECT_EQ(e.getMessage(), "Pin does not match regular expression a");
    }
}

TEST(SoftMain, TheNewPasswordRuleReadsThePasswordWhereItLies)
{
    ZsTest::SettingsSandbox settings;
    struct Case {
        const char* regex;
        std::string typed;
        bool passes;
    };
    // The strings with a zero byte give their length, since a plain literal would be cut at the
    // zero. A rule that is empty accepts everything, while one that cannot be compiled refuses
    // with the same exception as a mismatch.
    const Case cases[] = {
        {"", "anything", true},
        {"[a-z]{4}[0-9]", "word7", true},
        {"[a-z]{4}[0-9]", "word77", false},
        {"[a-z]{4}[0-9]", "xword7", false},
        {"[a-z]{4}[0-9]", "word7\n", true}, // one line feed may end it, as with "$"
        {"[a-z]{4}[0-9]", "word7\n\n", false},
        {"a|b", "ab", false},                  // the alternation stays inside the anchors
        {"K.se.", "K\xC3\xA4se.", true},       // one character, two bytes
        {".*", "K\xE4se", false},              // not UTF-8
        {"a.b", std::string("a\0b", 3), true}, // every byte counts, a zero too
        {"a", std::string("a\0", 2), false},
        {"(", "(", false}, // a rule that does not compile lets nothing pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.regex) + " / " + c.typed);
        auto main = mainWith<SoftSecurityBoxFactoryEBICS>({{"NewPinRegex", c.regex}});
        const ByteArray typed = password(c.typed);
        bool passed = true;
        try {
            main->checkNewPinRegex(typed);
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(e.getName(), "PinRegexMismatchException");
            passed = false;
        }
        EXPECT_EQ(passed, c.passes);
    }
}
