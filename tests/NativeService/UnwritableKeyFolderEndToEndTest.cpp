// The new-file page of the key-file set-up through the shipped `nativehost`
// when the remembered key file lies in a folder the user may not write. As
// an unprivileged user (the super-user writes everywhere) the page says, in
// the page's language, that the folder cannot be written and names it; each
// Next says so once more, Browse leads to a folder that takes the file, Back
// and Cancel end the run, and nothing is written: the folders, the key file
// and the settings stay as they were, and the trace stays small.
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
    // What the page says of the folder in that language.
    std::string cannotWrite;
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the user presses, page by page; the run must end with the last.
const std::vector<std::string> kPresses = {"CreateNew", "Next", "Next", "Browse", "Back", "Cancel"};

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
    }

    void TearDown() override { ::chmod(keys.c_str(), 0755); }

    // An init of the type for the bank of the test key file, signed by it
    // where the type checks the bank's signature.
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
        if (c.type.find("ebics") != std::string::npos) {
            parameters["SecurityMethod"] = "X002/A005";
            parameters["BankSignature"] =
                b64(x002Signature(bankPem, initSignedParameterText(parameters)));
        } else {
            parameters["BankSignature"] = b64(iso9796Signature(
                bankPem, bankKey.getModulus().size(), initSignedParameterText(parameters)));
        }
    }

    std::filesystem::path keys = settings.folder() / "keys";
    std::filesystem::path bin = settings.folder() / "bin";
    std::filesystem::path writable = settings.folder() / "writable";
    ZsTest::ScopedEnvironment path{"PATH", bin.string() + ":/usr/bin:/bin"};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    ZsTest::RdhKeyFile file;
};

TEST_P(UnwritableKeyFolderHost, TheNewFilePageSaysTheFolderCannotBeWrittenOnEveryNext)
{
    const FolderCase& c = GetParam();
    const std::string keyFileBytes = ZsTest::readTestFile(file.path);
    const std::string settingsText = ZsTest::readTestFile(settings.userFile());
    const std::vector<std::string> listing = folderListing(keys);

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
            if (pages.size() > kPresses.size()) {
                return false;
            }
            const std::string button = buttonNamed(page, kPresses[pages.size() - 1]);
            if (button.empty()) {
                return false;
            }
            driver->send(buttonClick(button));
            return true;
        });
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        EXPECT_EQ(end.result.at("ReturnCode"), "101") << end.result.at("ReturnMessage");
        ASSERT_EQ(pages.size(), kPresses.size());

        // The choice page first and last; between them the new-file page,
        // once per press: on the key folder, again after each Next, then on
        // the name chosen with Browse.
        for (const size_t choice : {size_t{0}, pages.size() - 1}) {
            EXPECT_FALSE(buttonNamed(pages[choice], "CreateNew").empty()) << choice;
        }
        for (size_t i = 1; i + 1 < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const std::string text = pages[i]["message"]["text"].asString();
            const bool browsed = i + 2 == pages.size();
            EXPECT_EQ(text.find(c.cannotWrite) != std::string::npos, !browsed) << text;
            EXPECT_EQ(text.find(keys.string()) != std::string::npos, !browsed) << text;
            EXPECT_EQ(text.find(writable.string()) != std::string::npos, browsed) << text;
            EXPECT_FALSE(buttonNamed(pages[i], "Browse").empty());
            EXPECT_FALSE(buttonNamed(pages[i], "Back").empty());
        }
        EXPECT_LT(std::filesystem::file_size(traceFile), kTraceLimit);
        finishHost(*driver);
    });

    EXPECT_EQ(folderListing(keys), listing);
    EXPECT_TRUE(std::filesystem::is_empty(writable));
    EXPECT_TRUE(ZsTest::readTestFile(file.path) == keyFileBytes) << "the key file was changed";
    EXPECT_EQ(ZsTest::readTestFile(settings.userFile()), settingsText);
    EXPECT_LT(std::filesystem::file_size(traceFile), kTraceLimit);
}

// Each type whose set-up has the new-file page, each key-file format of its
// factory, the page in each of the dialog's languages.
const FolderCase kCases[] = {
    {"HbciLetterInit", "application/x-quenor-sealkit-hbci-software", "init", "", RdhKind::Rdh2,
     "DE", "In den Ordner"},
    {"EbicsLetterInit", "application/x-quenor-sealkit-ebics-software", "init", "",
     RdhKind::Rdh2Ebics, "EN", "cannot be written"},
    {"EbicsPkcs12LetterInit", "application/x-quenor-sealkit-ebics-software", "init", "pkcs12",
     RdhKind::Rdh2Ebics, "FR", "n'est pas accessible en écriture"},
    {"InitSoftRdh2", "application/x-quenor-sealkit-init-soft", "", "", RdhKind::Rdh2, "IT",
     "Non è possibile scrivere nella cartella"},
    {"InitSoftRdh10", "application/x-quenor-sealkit-init-soft", "", "rdh10", RdhKind::Rdh10, "ES",
     "No se puede escribir en la carpeta"},
};

INSTANTIATE_TEST_SUITE_P(Types, UnwritableKeyFolderHost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FolderCase>& row) {
                             return row.param.name;
                         });

} // namespace
