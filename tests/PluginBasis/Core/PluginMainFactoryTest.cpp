/*
 * Checks the path from a page's "Type", "MediumType" and "Mode" to the mode object that serves it.
 * The MIME type yields a plug-in type, selectModeRow picks a table row by type, medium and mode,
 * and the row creates the mode object together with its security box factory. Some tests only look
 * at the selected row, others create the object and compare its real class with the names in the
 * row. The last one covers tables cut down to a single plug-in type at compile time.
 */
#include "Core/PluginMainFactory.h"
#include "SoftModes/SignSoftMain.h"

#include "Core/PluginMain.h"
#include "Core/Tools.h"
#include "support/TestMode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// Sets just the three inputs that choose a row. They are stored as given, blanks and capitals
// included, so the tests can check that the lookup copes with them.
HeapObjectPtr<InputParameters> parameters(const std::string& type, const std::string& medium,
                                          const std::string& mode)
{
    auto p = SecurityApi::makeHeapObject<InputParameters>();
    p->set("Type", type);
    p->set("MediumType", medium);
    p->set("Mode", mode);
    return p;
}

const std::string EbicsSoftware = "application/x-quenor-sealkit-ebics-software";
const std::string EbicsChipcard = "application/x-quenor-sealkit-ebics-chipcard";
const std::string HbciChipcard = "application/x-quenor-sealkit-hbci-chipcard";
const std::string HbciSoftware = "application/x-quenor-sealkit-hbci-software";
const std::string Secoder = "application/x-quenor-sealkit-secoder";
const std::string InitCard = "application/x-quenor-sealkit-init-card";
const std::string InitSoft = "application/x-quenor-sealkit-init-soft";

// The class the shipped table names for the three inputs; "<none>" when
// the MIME type is unknown.
std::string classFor(const std::string& type, const std::string& medium, const std::string& mode)
{
    // Only the type is trimmed and put in lower case here, before pluginTypeOfMime sees it. Medium
    // and mode go to selectModeRow as they are, which has to normalise them itself: " ChangeKey2 "
    // must find the same row as "changekey2".
    const auto p = parameters(type, medium, mode);
    const Optional<PluginType> pluginType =
        pluginTypeOfMime(Tools::trim(Tools::toLower(p->get("Type"))));
    if (!pluginType) {
        return "<none>";
    }
    const ModeRow* row = selectModeRow(kModeTable, *pluginType, medium, mode);
    return row ? std::string(row->modeClass) : "<no row>";
}

TEST(PluginMainFactory, MimeTypes)
{
    struct Row {
        std::string type;
        std::string expected;
    };
    const Row rows[] = {
        {" Application/X-Quenor-Sealkit-EBICS-Chipcard\t", "SignCardMain"},
        {EbicsChipcard + "-3.1.19.0", "SignCardMain"},
        {"\n" + EbicsChipcard + "-3.1.19.0 \r", "SignCardMain"},
        {EbicsChipcard + "-3.1.18.0", "<none>"},
        {EbicsChipcard + "-3.1.19", "<none>"},
        {EbicsChipcard + "3.1.19.0", "<none>"},
        {"x" + EbicsChipcard, "<none>"},
        {EbicsChipcard + ";", "<none>"},
        {"", "<none>"},
        {HbciSoftware, "SignSoftMain"},
        {Secoder + "-3.1.19.0", "SignCardMain"},
        {InitCard, "InitCardMain"},
        {InitSoft + "-3.1.19.0", "InitSoftMain"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(classFor(row.type, "", ""), row.expected) << row.type;
    }
}

TEST(PluginMainFactory, ModeTableRows)
{
    struct Row {
        std::string type;
        std::string medium;
        std::string mode;
        std::string expected;
    };
    // A mode that has no row for its type falls back to the sign or init row, so "upload" gives
    // SignSoftMain for HBCI software but UploadCardMain for an EBICS chip card. The medium matters
    // for EBICS software: "system" leads to the certificate store rows, and other values shown
    // here, such as "card" or an empty one, to the key file rows. HBCI software with "system"
    // still gets LoginSoftMain.
    const Row rows[] = {
        {EbicsSoftware, "System", "UPLOAD", "UploadSystemStoreMain"},
        {EbicsSoftware, " system ", "init", "LetterInitSystemStoreMain"},
        {EbicsSoftware, "system", "changepin", "SignSystemStoreMain"},
        {EbicsSoftware, "", "changekey2", "ChangeKey2SoftMain"},
        {EbicsSoftware, "disk", "changekey2", "ChangeKey2SoftMain"},
        {EbicsSoftware, "card", " ChangeKey2 ", "ChangeKey2SoftMain"},
        {EbicsSoftware, "disk", "uploadkeys", "UploadKeysSoftMain"},
        {EbicsSoftware, "disk", "", "SignSoftMain"},
        {EbicsChipcard, "system", "upload", "UploadCardMain"},
        {EbicsChipcard, "", "chiptan", "SignCardMain"},
        {HbciSoftware, "", "upload", "SignSoftMain"},
        {HbciSoftware, "", "changekey", "SignSoftMain"},
        {HbciSoftware, "system", "login", "LoginSoftMain"},
        {HbciChipcard, "", "upload", "SignCardMain"},
        {HbciChipcard, "", "chiptan", "SignCardMain"},
        {HbciChipcard, "", "secmsg", "SignCardMain"},
        {HbciChipcard, "", "changecard", "ChangeCardCardMain"},
        {Secoder, "", "chiptan", "ChipTanMain"},
        {Secoder, "", "SecMsg", "SecMsgCardMain"},
        {Secoder, "", "upload", "SignCardMain"},
        {Secoder, "", "sign", "SignCardMain"},
        {InitCard, "", "upload", "InitCardMain"},
        {InitSoft, "system", "changepin", "InitSoftMain"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(classFor(row.type, row.medium, row.mode), row.expected)
            << row.type << " / " << row.medium << " / " << row.mode;
    }
}

TEST(PluginMainFactory, EveryRowMakesItsModeAndAnUnknownTypeNone)
{
    // Every row of the table has its class now: the key-file, certificate-
    // store and chip-card modes and the two init types; an unknown MIME type
    // gives null.
    std::vector<std::string_view> wired;
    // A row without a creator is left out of the list, so the comparison below fails if one loses
    // it. The factory creator is checked for each row directly.
    for (const ModeRow& row : kModeTable) {
        if (row.createMode != nullptr) {
            wired.push_back(row.modeClass);
        }
        EXPECT_NE(row.createFactory, nullptr) << row.modeClass;
    }
    // The comparison covers order as well as content, so a row that is added, removed or moved
    // must be changed here too. Class names repeat because several plug-in types share a mode
    // class; InfoCardMain, for example, stands in three rows.
    EXPECT_EQ(wired, (std::vector<std::string_view>{"LetterInitSystemStoreMain",
                                                    "UploadSystemStoreMain",
                                                    "SignSystemStoreMain",
                                                    "ChangePinSoftMain",
                                                    "LetterInitSoftMain",
                                                    "LoginSoftMain",
                                                    "UploadSoftMain",
                                                    "ChangeKeySoftMain",
                                                    "ChangeKey2SoftMain",
                                                    "UploadKeysSoftMain",
                                                    "SignSoftMain",
                                                    "InfoCardMain",
                                                    "ChangeCardCardMain",
                                                    "ChangePinCardMain",
                                                    "LetterInitCardMain",
                                                    "LoginCardMain",
                                                    "UploadCardMain",
                                                    "SignCardMain",
                                                    "InfoCardMain",
                                                    "ChangeCardCardMain",
                                                    "ChangePinCardMain",
                                                    "LetterInitCardMain",
                                                    "LoginCardMain",
                                                    "SignCardMain",
                                                    "ChangePinSoftMain",
                                                    "LetterInitSoftMain",
                                                    "LoginSoftMain",
                                                    "SignSoftMain",
                                                    "InfoCardMain",
                                                    "ChangeCardCardMain",
                                                    "ChangePinCardMain",
                                                    "LetterInitCardMain",
                                                    "LoginCardMain",
                                                    "ChipTanMain",
                                                    "SecMsgCardMain",
                                                    "SignCardMain",
                                                    "InitCardMain",
                                                    "InitSoftMain"}));
    // An unknown type is answered with a null object and not with a fallback mode, so callers have
    // to test the result before using it.
    EXPECT_TRUE(createPluginMain(parameters("text/html", "", ""), nullptr).isNull());
    EXPECT_EQ(pluginTypeText(), "NativeMessagingHost");
}

// What each row creates is an object of the very class the row names (not
// of a base or a neighbour of it), holding a factory of the very class the
// row names: the classes are looked up by their names here, the objects
// come from the main factory with the row's own MIME type, medium and mode.
TEST(PluginMainFactory, EveryRowCreatesAnObjectOfTheClassItNames)
{
    // Links the names written in the table to real types. A new mode class needs an entry here, or
    // the count check in the loop stops the test.
    const std::map<std::string_view, std::type_index> modes = {
        {"LetterInitSystemStoreMain", typeid(LetterInitSystemStoreMain)},
        {"UploadSystemStoreMain", typeid(UploadSystemStoreMain)},
        {"SignSystemStoreMain", typeid(SignSystemStoreMain)},
        {"ChangePinSoftMain", typeid(ChangePinSoftMain)},
        {"LetterInitSoftMain", typeid(LetterInitSoftMain)},
        {"LoginSoftMain", typeid(LoginSoftMain)},
        {"UploadSoftMain", typeid(UploadSoftMain)},
        {"ChangeKeySoftMain", typeid(ChangeKeySoftMain)},
        {"ChangeKey2SoftMain", typeid(ChangeKey2SoftMain)},
        {"UploadKeysSoftMain", typeid(UploadKeysSoftMain)},
        {"SignSoftMain", typeid(SignSoftMain)},
        {"InfoCardMain", typeid(InfoCardMain)},
        {"ChangeCardCardMain", typeid(ChangeCardCardMain)},
        {"ChangePinCardMain", typeid(ChangePinCardMain)},
        {"LetterInitCardMain", typeid(LetterInitCardMain)},
        {"LoginCardMain", typeid(LoginCardMain)},
        {"UploadCardMain", typeid(UploadCardMain)},
        {"SignCardMain", typeid(SignCardMain)},
        {"ChipTanMain", typeid(ChipTanMain)},
        {"SecMsgCardMain", typeid(SecMsgCardMain)},
        {"InitCardMain", typeid(InitCardMain)},
        {"InitSoftMain", typeid(InitSoftMain)},
    };
    const std::map<std::string_view, std::type_index> factories = {
        {"SystemStoreSecurityBoxFactory", typeid(SystemStoreSecurityBoxFactory)},
        {"SoftSecurityBoxFactoryEBICS", typeid(SoftSecurityBoxFactoryEBICS)},
        {"SoftSecurityBoxFactoryHBCI", typeid(SoftSecurityBoxFactoryHBCI)},
        {"CardSecurityBoxFactoryEBICS", typeid(CardSecurityBoxFactoryEBICS)},
        {"CardSecurityBoxFactoryHBCI", typeid(CardSecurityBoxFactoryHBCI)},
        {"CardSecurityBoxFactorySecoder", typeid(CardSecurityBoxFactorySecoder)},
    };
    // Turns a row's medium choice back into an input that selects this row. Rows that are tied to
    // neither the certificate store nor a key file get an empty medium.
    const auto mediumOf = [](MediumChoice choice) {
        switch (choice) {
        case MediumChoice::CertificateStore:
            return "system";
        case MediumChoice::KeyFile:
            return "disk";
        default:
            return "";
        }
    };
    for (const ModeRow& row : kModeTable) {
        // Finds a MIME name that leads to the row's plug-in type. The assertion must come before
        // mime is dereferenced, as find_if returns the end iterator when nothing matches.
        const auto mime =
            std::find_if(kMimeTypes.begin(), kMimeTypes.end(),
                         [&](const MimeType& m) { return m.pluginType == row.pluginType; });
        ASSERT_NE(mime, kMimeTypes.end());
        SCOPED_TRACE(std::string(mime->name) + " / " + mediumOf(row.medium) + " / " +
                     std::string(row.mode));
        const HeapObjectPtr<PluginMain> main = createPluginMain(
            parameters(std::string(mime->name), mediumOf(row.medium), std::string(row.mode)),
            nullptr);
        ASSERT_TRUE(main);
        // The count is asserted first because at() throws for an unknown key; this way the failure
        // names the class that has no entry.
        ASSERT_EQ(modes.count(row.modeClass), 1u) << row.modeClass;
        // typeid gives the class of the created object only when applied to a reference to a
        // polymorphic object. Applied to a pointer it would give the declared pointer type, and
        // the comparison would say nothing about the object.
        const PluginMain& made = *main;
        EXPECT_EQ(std::type_index(typeid(made)), modes.at(row.modeClass)) << row.modeClass;
        ASSERT_EQ(factories.count(row.factoryClass), 1u) << row.factoryClass;
        const SecurityBoxFactory& factory = *main->getSecurityBoxFactory();
        EXPECT_EQ(std::type_index(typeid(factory)), factories.at(row.factoryClass))
            << row.factoryClass;
    }
}

TEST(PluginMainFactory, CreatesTheModeWithTheFactoryOfItsPluginType)
{
    // The shipped table with the test mode added where a mode class is lacking, so that each type
    // below can yield an object whose factory can be examined.
    const auto table = ZsTest::modeTableWithTestMode();
    struct Row {
        std::string type;
        std::string medium;
        // The expected family is 1 for both EBICS types, 2 for Secoder and 0 for HBCI and the init
        // types. Digital signatures are expected for family 1 alone.
        int32_t family;
        bool digital;
        // The shipped key-file and chip-card sign modes and the init types
        // keep the factory twice.
        bool keyFileSign;
    };
    const Row rows[] = {
        {EbicsChipcard, "", 1, true, true},
        {EbicsSoftware, "disk", 1, true, true},
        {EbicsSoftware, "system", 1, true, false},
        {HbciChipcard, "", 0, false, true},
        {HbciSoftware, "", 0, false, true},
        {InitCard, "", 0, false, true},
        {InitSoft, "", 0, false, true},
        {Secoder, "", 2, false, true},
    };
    for (const Row& row : rows) {
        const auto p = parameters(row.type, row.medium, "");
        const HeapObjectPtr<PluginMain> main = createPluginMain(p, nullptr, table);
        ASSERT_TRUE(main) << row.type;
        // The test mode stands in only where the program has no mode class.
        const bool open = createPluginMain(p, nullptr).isNull();
        // Compares in both directions: the object must be the test mode if the shipped table gives
        // null, and must not be if the shipped table has a class of its own.
        EXPECT_EQ(static_cast<bool>(main.cast<ZsTest::TestMode>()), open) << row.type;
        EXPECT_EQ(main->getSecurityBoxFactory()->protocolFamily, row.family) << row.type;
        EXPECT_EQ(main->getSecurityBoxFactory()->supportsDigitalSignature(), row.digital)
            << row.type;
        // Comparing addresses shows that the mode works on the caller's parameter object itself
        // and not on a copy.
        EXPECT_EQ(main->getInputParameters().get(), p.get());
        // Only the mode object holds the factory (a key-file mode keeps it
        // a second time as its key-file factory, a card mode as its card
        // factory).
        EXPECT_EQ(main->getSecurityBoxFactory()->getReferenceCount(), row.keyFileSign ? 2 : 1);
    }
    // A wrong version in the type is refused with this table too, so the test mode does not stand
    // in for an unknown type.
    EXPECT_TRUE(
        createPluginMain(parameters(EbicsChipcard + "-3.1.18.0", "", ""), nullptr, table).isNull());
}

TEST(PluginMainFactory, ADeliverableKnowsOnlyTheRowsOfItsType)
{
    // The reduced tables are constants, so their sizes are checked while compiling and a wrong
    // count stops the build. The seven counts, 7, 11, 8, 6, 4, 1 and 1, add up to 38, the number
    // of names in the list of all rows above.
    constexpr auto chipcard = modeRowsOf<PluginType::EbicsChipcard>();
    constexpr auto software = modeRowsOf<PluginType::EbicsSoftware>();
    constexpr auto secoder = modeRowsOf<PluginType::Secoder>();
    constexpr auto hbci = modeRowsOf<PluginType::HbciChipcard>();
    static_assert(chipcard.size() == 7 && software.size() == 11 && secoder.size() == 8 &&
                  hbci.size() == 6);
    static_assert(countModeRows(PluginType::HbciSoftware) == 4 &&
                  countModeRows(PluginType::InitCard) == 1 &&
                  countModeRows(PluginType::InitSoft) == 1);
    std::set<std::string_view> modes;
    for (const ModeRow& row : secoder) {
        EXPECT_EQ(row.pluginType, PluginType::Secoder);
        modes.insert(row.mode);
    }
    // The empty mode is the row that takes modes without a row of their own, such as "upload" or
    // "sign" for Secoder. Without it those would select nothing.
    EXPECT_EQ(modes, (std::set<std::string_view>{"info", "changecard", "changepin", "init", "login",
                                                 "chiptan", "secmsg", ""}));

    // "Type" is not read: a Secoder deliverable serves any page of its type.
    const auto p = parameters("text/html", "", "chiptan");
    EXPECT_FALSE(createPluginMainFor<PluginType::Secoder>(p, nullptr).isNull());
    // The same mode gives different classes: Secoder has a row for "chiptan", while the HBCI chip
    // card table has none and falls back to signing.
    EXPECT_EQ(selectModeRow(secoder, PluginType::Secoder, "", "chiptan")->modeClass, "ChipTanMain");
    EXPECT_EQ(selectModeRow(hbci, PluginType::HbciChipcard, "", "chiptan")->modeClass,
              "SignCardMain");
    // The fallback works only within one plug-in type. A table without rows of the requested type
    // gives a null pointer, which callers must check before they read the row.
    EXPECT_EQ(selectModeRow(hbci, PluginType::Secoder, "", "chiptan"), nullptr);
    EXPECT_EQ(deliverableName(PluginType::EbicsSoftware), "SealkitEBICSSoftware");
    EXPECT_EQ(deliverableName(PluginType::InitSoft), "");
}

} // namespace
