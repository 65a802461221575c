// Mode "changekey" through the shipped `nativehost`, driven as the browser
// extension drives it: the bank access moves from a versioned EBICS key file
// to its next free version under a new password with a new digital-signature
// key. The test plays the bank with the openssl program and opens both key
// files itself afterwards.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "support/FileSizeLimit.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using SecurityApi::ByteArray;
using ZsTest::readTestFile;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "secret.word";
const std::string kNewPassword = "new.secret";

// How a run ended, with the message of the page with the new file's name.
struct KeyChangeEnd : RunEnd {
    std::string newFilePageText;
};

class KeyChangeHost : public HostTest {
protected:
    KeyChangeHost()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(version(3), options);
        bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        writeFile(version(4), "four");
        writeFile(version(5), "five");
        page();
    }

    fs::path version(int number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "bank-V%04d.key", number);
        return dir.path() / name;
    }

    void writeSettings(bool withTrace)
    {
        writeUserSettings(settings, (withTrace ? "TraceFile=" + traceFile.string() + "\n" : "") +
                                        "RdhDiskPath=" + file.path.string() + "\n");
    }

    void page()
    {
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", "changekey");
        parameters["ModeFlags"] = "GenerateUserDigSignKey";
        parameters["SecurityMethod"] = "X002/A005";
        parameters["TransactionDescription"] = b64("Key change");
        parameters["BankSignature"] =
            b64(x002Signature(bankKeyPem, signedParameterText(parameters)));
    }

    // Answers the key-file page, the old password, the new-file page and
    // the two new-password pages; reads until the result is posted or a
    // page with Retry stops the run.
    KeyChangeEnd run(std::unique_ptr<NativeMessagingDriver> driver)
    {
        KeyChangeEnd end;
        static_cast<RunEnd&>(end) = runOnKeyFile(
            *driver, parameters,
            [](int passwordPage) { return passwordPage == 1 ? kPassword : kNewPassword; },
            [&](int number, const Json::Value& shown) {
                if (number == 2) {
                    end.newFilePageText = shown["message"]["text"].asString();
                }
            });
        return end;
    }

    // The digital-signature key's modulus of an EBICS key file opened with
    // the password; empty when it does not open.
    static ByteArray digitalKeyModulus(const fs::path& path, const std::string& password)
    {
        ZsTest::ScriptedCallbacks host;
        auto opened = ZsTest::makeRdhMediumWithCompanions(ZsTest::RdhKind::Rdh2Ebics, path,
                                                          host.container(), true);
        host.answerPin(password);
        try {
            opened.medium->start();
            return dynamic_cast<SecurityApi::Rdh2DiskEbics&>(*opened.medium)
                .getUserPrivateKey(*SecurityApi::KeyIdentifier::create(
                    SecurityApi::KeyType::UserDigitalSigning, ZsTest::rdhTestAccount()))
                .getModulus();
        } catch (const std::exception&) {
            return ByteArray();
        }
    }

    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
};

} // namespace

TEST_F(KeyChangeHost, MovesTheAccessToTheNextFreeVersionUnderANewPasswordAndKey)
{
    writeSettings(true);
    const KeyChangeEnd end = run(startHost(settings));
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << Fields(end.result)["ReturnMessage"];
    // Versions 4 and 5 exist: version 6 is proposed.
    EXPECT_NE(end.newFilePageText.find(version(6).string()), std::string::npos)
        << end.newFilePageText;
    EXPECT_EQ(end.result.at("SignatureKeyType"), "S");

    const ByteArray posted(unb64(end.result.at("NewUserDigSignKeyModulus")));
    EXPECT_EQ(digitalKeyModulus(version(6), kNewPassword), posted);
    EXPECT_NE(posted, file.userSigningKey->publicKey.getModulus());
    EXPECT_EQ(digitalKeyModulus(file.path, kPassword), file.userSigningKey->publicKey.getModulus());
    EXPECT_NE(readTestFile(settings.userFile()).find("RdhDiskPath=" + version(6).string() + "\n"),
              std::string::npos)
        << readTestFile(settings.userFile());
    EXPECT_EQ(readTestFile(version(4)), "four");
    EXPECT_EQ(readTestFile(version(5)), "five");
    const std::string trace = readTestFile(traceFile);
    for (const std::string& secret : {kPassword, kNewPassword}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

TEST_F(KeyChangeHost, AFailedCreationRemovesOnlyTheClaimedName)
{
    // No trace file: only the key file outgrows the limit.
    writeSettings(false);
    const std::string oldBytes = readTestFile(file.path);
    constexpr rlim_t kLimit = 1024;
    ASSERT_GT(oldBytes.size(), kLimit);
    std::unique_ptr<NativeMessagingDriver> driver;
    {
        // The limit and the ignored signal pass to the host it starts.
        const ZsTest::FileSizeLimit limit(kLimit);
        driver = startHost(settings);
    }
    const KeyChangeEnd end = run(std::move(driver));
    ASSERT_FALSE(end.posted) << Fields(end.result)["ReturnMessage"];
    // The run got as far as the new file, claimed as version 6.
    EXPECT_NE(end.newFilePageText.find(version(6).string()), std::string::npos);
    EXPECT_EQ(end.page["message"]["text"].asString().rfind("Error accessing the file.", 0), 0u)
        << end.page.toStyledString();
    EXPECT_FALSE(fs::exists(version(6)));
    EXPECT_EQ(readTestFile(file.path), oldBytes);
    EXPECT_EQ(readTestFile(version(4)), "four");
    EXPECT_EQ(readTestFile(version(5)), "five");
    const std::string remembered = readTestFile(settings.userFile());
    EXPECT_NE(remembered.find("RdhDiskPath=" + file.path.string() + "\n"), std::string::npos)
        << remembered;
    EXPECT_EQ(remembered.find(version(6).string()), std::string::npos) << remembered;
}
