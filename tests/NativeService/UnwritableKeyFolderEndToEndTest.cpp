// The pages that propose a new key file, through the shipped `nativehost`,
// when the remembered key file lies in a folder the user may not write: the
// new-file page of the key-file set-up and that of the key change. As an
// unprivileged user (the super-user writes everywhere) the page says, in
// the page's language, that the key file it proposes there cannot be
// accessed and names it; each Next says so once more (no password is asked
// for a file that cannot be made), Browse leads to a folder that takes the
// file, Cancel ends the run, and nothing is written: the folders, the key
// file and the settings stay as they were, and the trace stays small.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/RdhKeyFileMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;
using ZsTest::RdhKind;

namespace {

struct FolderCase {
    std::string name;
    std::string type;
    std::string mode;
    std::string diskType;
    RdhKind kind;
    std::string language;
    // What the page says of a key file it cannot access, in that language,
    // with "${filename}" where it names the file.
    std::string accessError;
    // The name of the new file the page proposes in the key folder.
    std::string proposed;
};

// What a page says of a key file it cannot access, in each language.
constexpr const char* kEnglishAccessError =
    "Error while accessing key file ${filename}. Please check if the correct key file is chosen and if it is readable and writable.";
constexpr const char* kGermanAccessError =
    "Auf die Schlüsseldatei '${filename}' kann nicht zugegriffen werden. Stellen Sie sicher, dass die richtige Schlüsseldatei ausgewählt ist und dass Sie über ausreichende Lese- und Schreibrechte verfügen.";
constexpr const char* kFrenchAccessError =
    "Erreur lors de l'accès au fichier de clés ${filename}. Veuillez vérifier que le bon fichier de clés est sélectionné et qu'il est accessible en lecture et en écriture.";
constexpr const char* kSpanishAccessError =
    "Error al acceder al archivo de claves ${filename}. Compruebe que ha seleccionado el archivo de claves correcto y que se puede leer y escribir.";
constexpr const char* kItalianAccessError =
    "Errore durante l'accesso al file delle chiavi ${filename}. Verificare che sia stato selezionato il file delle chiavi corretto e che sia leggibile e scrivibile.";

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the user presses on a page, and what is typed there.
struct Press {
    std::string button;
    std::string typed = {};
};

// The password the test key files are made with.
const std::string kPassword = ZsTest::RdhKeyFileOptions().password;

// What the page says of the file with that path.
std::string accessErrorFor(const FolderCase& c, const std::filesystem::path& file)
{
    std::string text = c.accessError;
    const std::string placeholder = "${filename}";
    text.replace(text.find(placeholder), placeholder.size(), file.string());
    return text;
}

// Far above what these few pages trace: the trace grows with the presses,
// never by itself.
constexpr uintmax_t kTraceLimit = 256 * 1024;

class UnwritableKeyFolderHost : public HostTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    void SetUp() override
    {
        const FolderCase& c = GetParam();
        // The settings folder is the one the unprivileged user gets: the key
        // folder, the file chooser's stub and the trace live in it.
        std::filesystem::create_directories(keys);
        std::filesystem::create_directories(bin);
        const bool pkcs12 = c.diskType == "pkcs12";
        file = ZsTest::writeRdhKeyFile(keys / (pkcs12 ? "user.p12" : "user.key"), {.kind = c.kind});
        // The file chooser answers with a name in a folder the user may
        // write.
        std::filesystem::create_directories(writable);
        std::ofstream(bin / "zenity")
            << "#!/bin/sh\necho '" << (writable / (pkcs12 ? "new.p12" : "new.key")).string()
            << "'\n";
        std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        (pkcs12 ? "\nPkcs12DiskPath=" : "\nRdhDiskPath=") +
                                        file.path.string() + "\n");
        initPage(c);
        ASSERT_EQ(::chmod(keys.c_str(), 0555), 0);
        keyFileBytes = ZsTest::readTestFile(file.path);
        settingsText = ZsTest::readTestFile(settings.userFile());
        listing = folderListing(keys);
    }

    void TearDown() override
    {
        ::chmod(keys.c_str(), 0755);
        // Nothing was written, whatever the pages said.
        EXPECT_EQ(folderListing(keys), listing);
        EXPECT_TRUE(std::filesystem::is_empty(writable));
        EXPECT_TRUE(ZsTest::readTestFile(file.path) == keyFileBytes) << "the key file was changed";
        EXPECT_EQ(ZsTest::readTestFile(settings.userFile()), settingsText);
        EXPECT_LT(std::filesystem::file_size(traceFile), kTraceLimit);
    }

    // Starts the host as the unprivileged user with the page and presses
    // through the pages that have buttons; the run must be cancelled by the
    // last press. `check` sees each page pressed with its index, in the
    // child.
    void pressThrough(const std::vector<Press>& presses,
                      const std::function<void(size_t, const Json::Value&)>& check)
    {
        ZsTest::runUnprivileged(settings.folder(), [&] {
            const std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
            driver->send(startPluginEvent(parameters));
            std::vector<Json::Value> pages;
            // Stops at the first page the presses do not foresee: a page that
            // comes back unasked, or a road past the new-file page.
            const RunEnd end = readRun(*driver, [&](const Json::Value& page) {
                if (!page["button1"]["visible"].asBool()) {
                    return true; // a status page, or a button's new state
                }
                pages.push_back(page);
                if (pages.size() > presses.size()) {
                    return false;
                }
                const Press& press = presses[pages.size() - 1];
                const std::string button = buttonNamed(page, press.button);
                if (button.empty()) {
                    return false;
                }
                driver->send(buttonClick(button, press.typed));
                return true;
            });
            for (size_t i = 0; i < std::min(pages.size(), presses.size()); ++i) {
                SCOPED_TRACE("page " + std::to_string(i));
                check(i, pages[i]);
            }
            ASSERT_TRUE(end.posted) << end.page.toStyledString();
            EXPECT_EQ(end.result.at("ReturnCode"), "101") << end.result.at("ReturnMessage");
            EXPECT_EQ(pages.size(), presses.size());
            EXPECT_LT(std::filesystem::file_size(traceFile), kTraceLimit);
            finishHost(*driver);
        });
    }

    // A new-file page: on the key folder it says that the proposed file
    // cannot be accessed; on the name chosen with Browse it proposes that.
    void expectNewFilePage(const Json::Value& page, bool onBrowsedName) const
    {
        const FolderCase& c = GetParam();
        const std::string text = page["message"]["text"].asString();
        if (onBrowsedName) {
            // What the error says up to the file's name.
            const std::string refusal = c.accessError.substr(0, c.accessError.find("${filename}"));
            EXPECT_EQ(text.find(refusal), std::string::npos) << text;
            EXPECT_NE(text.find(writable.string()), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(accessErrorFor(c, keys / c.proposed)), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(keys.string()) != std::string::npos, !onBrowsedName) << text;
        EXPECT_FALSE(buttonNamed(page, "Browse").empty());
    }

    // The page of the row's type and mode for the bank of the test key file,
    // signed by it where the mode checks the bank's signature.
    void initPage(const FolderCase& c)
    {
        parameters = bankPage(c.type, c.mode);
        const auto& bankKey = file.bankSigningKey->publicKey;
        parameters.insert({{"CommunicationAddress", "https://bank.example/ebics"},
                           {"Language", c.language},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bankKey.getModulus())},
                           {"BankSignKeyExponent", b64(bankKey.getExponent())}});
        if (!c.diskType.empty()) {
            parameters["DiskType"] = c.diskType;
        }
        if (c.diskType == "pkcs12") {
            parameters["UserName"] = b64("Anna Muster");
        }
        if (c.mode.empty()) {
            return;
        }
        const std::string bankPem =
            writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        const bool keyChange = c.mode == "changekey";
        const bool ebics = c.type.find("ebics") != std::string::npos;
        if (keyChange) {
            parameters["ModeFlags"] = "GenerateUserDigSignKey";
            parameters["TransactionDescription"] = b64("Key change");
        }
        if (ebics) {
            parameters["SecurityMethod"] = "X002/A005";
        }
        const std::string signedText =
            keyChange ? signedParameterText(parameters) : initSignedParameterText(parameters);
        if (ebics) {
            parameters["BankSignature"] = b64(x002Signature(bankPem, signedText));
        } else {
            parameters["BankSignature"] =
                b64(iso9796Signature(bankPem, bankKey.getModulus().size(), signedText));
        }
    }

    std::filesystem::path keys = settings.folder() / "keys";
    std::filesystem::path bin = settings.folder() / "bin";
    std::filesystem::path writable = settings.folder() / "writable";
    ZsTest::ScopedEnvironment path{"PATH", bin.string() + ":/usr/bin:/bin"};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    ZsTest::RdhKeyFile file;
    std::string keyFileBytes;
    std::string settingsText;
    std::vector<std::string> listing;
};

// The key change's new-file page, after the old key file is opened.
class UnwritableNewKeyFolderHost : public UnwritableKeyFolderHost {};

TEST_P(UnwritableKeyFolderHost, TheNewFilePageSaysTheFileCannotBeAccessedOnEveryNext)
{
    // The choice page first and last; between them the new-file page, once
    // per press: on the key folder, again after each Next, then on the name
    // chosen with Browse.
    const std::vector<Press> presses = {{"CreateNew"}, {"Next"}, {"Next"},
                                        {"Browse"},    {"Back"}, {"Cancel"}};
    pressThrough(presses, [&](size_t i, const Json::Value& page) {
        if (i == 0 || i + 1 == presses.size()) {
            EXPECT_FALSE(buttonNamed(page, "CreateNew").empty());
            return;
        }
        expectNewFilePage(page, i + 2 == presses.size());
        EXPECT_FALSE(buttonNamed(page, "Back").empty());
    });
}

TEST_P(UnwritableNewKeyFolderHost, TheNewFilePageSaysTheFileCannotBeAccessedOnEveryNext)
{
    // The key-file page and the old password; then the new-file page, once
    // per press: on the key folder, again after each Next, then on the name
    // chosen with Browse, where the run is cancelled.
    const std::vector<Press> presses = {{"Next"}, {"Next", kPassword}, {"Next"},
                                        {"Next"}, {"Browse"},          {"Cancel"}};
    pressThrough(presses, [&](size_t i, const Json::Value& page) {
        EXPECT_EQ(page["editBox"]["visible"].asBool(), i == 1) << page.toStyledString();
        if (i >= 2) {
            expectNewFilePage(page, i + 1 == presses.size());
        }
    });
}

// Each type whose set-up has the new-file page, each key-file format of its
// factory, the page in each of the dialog's languages.
const FolderCase kCases[] = {
    {"HbciLetterInit", "application/x-quenor-sealkit-hbci-software", "init", "", RdhKind::Rdh2,
     "DE", kGermanAccessError, "user.key"},
    {"EbicsLetterInit", "application/x-quenor-sealkit-ebics-software", "init", "",
     RdhKind::Rdh2Ebics, "EN", kEnglishAccessError, "user-V0001.key"},
    {"EbicsPkcs12LetterInit", "application/x-quenor-sealkit-ebics-software", "init", "pkcs12",
     RdhKind::Rdh2Ebics, "FR", kFrenchAccessError, "user-V0001.p12"},
    {"InitSoftRdh2", "application/x-quenor-sealkit-init-soft", "", "", RdhKind::Rdh2, "IT",
     kItalianAccessError, "user.key"},
    {"InitSoftRdh10", "application/x-quenor-sealkit-init-soft", "", "rdh10", RdhKind::Rdh10, "ES",
     kSpanishAccessError, "user.key"},
};

// The key change (a mode of the EBICS key-file type only) from an HBCI and
// from an EBICS RDH-2 key file, proposing the old name's next version.
const FolderCase kKeyChangeCases[] = {
    {"HbciRdh2KeyChange", "application/x-quenor-sealkit-ebics-software", "changekey", "",
     RdhKind::Rdh2, "EN", kEnglishAccessError, "user-V0002.key"},
    {"EbicsRdh2KeyChange", "application/x-quenor-sealkit-ebics-software", "changekey", "",
     RdhKind::Rdh2Ebics, "DE", kGermanAccessError, "user-V0002.key"},
};

std::string rowName(const ::testing::TestParamInfo<FolderCase>& row)
{
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Types, UnwritableKeyFolderHost, ::testing::ValuesIn(kCases), rowName);
INSTANTIATE_TEST_SUITE_P(Types, UnwritableNewKeyFolderHost, ::testing::ValuesIn(kKeyChangeCases),
                         rowName);

} // namespace
