// A key-file set-up that the user or the bank refuses through the shipped
// `nativehost`: a letter init and an init of the init-soft type, each on a
// new and on an existing key file, ended by Reject on the hash page, by a
// bank signature that does not verify, or by Cancel after a set-up that the
// medium refused; and the pages around them: Retry after the failed set-up,
// Cancel on the new-password, account and user-id pages. None of them may
// leave a trace: the key file keeps its bytes, the folder gains no file, the
// settings still name the old file (the key file and the settings file are
// not even written again with their own bytes), and the original bank's next
// sign run on it succeeds.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/RdhKeyFileMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;
using ZsTest::RdhKind;

namespace {

const std::string kPassword = "demo.password";

enum class InitType { LetterInit, InitSoft };
enum class Refusal {
    RejectHash,
    BadBankSignature,
    FailedSetUpThenCancel,
    // The pages before and after: Retry on the failed set-up's error page,
    // then Cancel on the set-up pages; Cancel on the new-password page, on
    // the account choice, and on the user-id page of a page without UserID.
    FailedSetUpThenRetryThenCancel,
    CancelOnNewPassword,
    CancelOnAccountChoice,
    CancelOnUserIdPage,
};

bool failsSetUp(Refusal refusal)
{
    return refusal == Refusal::FailedSetUpThenCancel ||
           refusal == Refusal::FailedSetUpThenRetryThenCancel;
}
enum class Road { NewFile, ExistingFile };

struct RefusedCase {
    std::string name;
    InitType setUp;
    Refusal refusal;
    Road road;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

// A modulus no key-file medium holds (16 bytes, odd).
const std::string kShortModulus("\xC3\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x27",
                                16);

// What a refused run must leave as it was: the bytes, and which files hold
// them, so that a file written back with its own bytes counts as changed.
struct Trace {
    std::string keyFile;
    FileIdentity keyFileIdentity;
    std::vector<std::string> folder;
    std::map<std::string, FileIdentity> folderIdentities;
    std::string settings;
    FileIdentity settingsIdentity;

    bool operator==(const Trace&) const = default;
};

class RefusedSetUpHost : public PagedHostTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override
    {
        const RefusedCase& c = GetParam();
        // The demonstration key file (access 280:12345678/USER1); the
        // init-soft type sets up HBCI key files.
        file = ZsTest::writeRdhKeyFile(
            dir.path() / "demo.key",
            {.kind = c.setUp == InitType::LetterInit ? RdhKind::Rdh2Ebics : RdhKind::Rdh2,
             .password = kPassword});
        bankPem = writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + file.path.string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
    }

    Trace traceNow() const
    {
        return {ZsTest::readTestFile(file.path),
                fileIdentity(file.path),
                folderListing(dir.path()),
                folderIdentities(dir.path()),
                ZsTest::readTestFile(settings.userFile()),
                fileIdentity(settings.userFile())};
    }

    // The page of another bank's access for the same user's medium.
    void refusedPage(const RefusedCase& c)
    {
        const bool letterInit = c.setUp == InitType::LetterInit;
        parameters = bankPage(letterInit ? "application/x-quenor-sealkit-ebics-software"
                                         : "application/x-quenor-sealkit-init-soft",
                              letterInit ? "init" : "");
        const auto& bankKey = file.bankSigningKey->publicKey;
        parameters.insert_or_assign("BankCode", "99999999");
        parameters.insert_or_assign("UserID", "USER9");
        parameters.insert({{"CommunicationAddress", "https://bank.example/ebics"},
                           {"ModeFlags", "SkipUserIniLetter"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bankKey.getModulus())},
                           {"BankSignKeyExponent", b64(bankKey.getExponent())}});
        if (!letterInit) {
            parameters["BankSignKeyModulus"] = b64(kShortModulus);
            return;
        }
        parameters["SecurityMethod"] = "X002/A005";
        if (c.refusal == Refusal::CancelOnUserIdPage) {
            parameters.erase("UserID");
        }
        if (failsSetUp(c.refusal)) {
            // Signed by the bank, refused by the medium when it is written.
            parameters.insert({{"BankCiphKeyNumber", "1"},
                               {"BankCiphKeyVersion", "1"},
                               {"BankCiphKeyModulus", b64(kShortModulus)},
                               {"BankCiphKeyExponent", "AQAB"}});
        }
        const std::string text = initSignedParameterText(parameters);
        parameters["BankSignature"] = b64(x002Signature(
            bankPem, c.refusal == Refusal::BadBankSignature ? text + " changed" : text));
    }

    // The original bank's sign run on the remembered key file.
    PagedRunEnd signForOriginalBank(InitType setUp)
    {
        const bool ebics = setUp == InitType::LetterInit;
        parameters = bankPage(ebics ? "application/x-quenor-sealkit-ebics-software"
                                    : "application/x-quenor-sealkit-hbci-software",
                              "");
        const std::string hash =
            ebics ? digest(EVP_sha256(), "order") : digest(EVP_ripemd160(), "order");
        parameters.insert({{"TransactionDescription", b64("Order")}, {"SigHashValue", b64(hash)}});
        if (ebics) {
            parameters["SecurityMethod"] = "X002/A005";
        }
        const std::string text = signedParameterText(parameters);
        if (ebics) {
            parameters["BankSignature"] = b64(x002Signature(bankPem, text));
        } else {
            parameters["BankSignature"] = b64(iso9796Signature(
                bankPem, file.bankSigningKey->publicKey.getModulus().size(), text));
        }
        return run([](const Json::Value& page) -> Answer {
            if (page["editBox"]["visible"].asBool()) {
                return {"Sign", kPassword};
            }
            return {"Next", ""};
        });
    }

    ZsTest::RdhKeyFile file;
    std::string bankPem;
};

TEST_P(RefusedSetUpHost, LeavesKeyFileFolderAndSettingsAsTheyWere)
{
    const RefusedCase& c = GetParam();
    refusedPage(c);
    const Trace before = traceNow();

    bool setUpFailed = false;
    std::string userIdShown;
    const PagedRunEnd end = run([&](const Json::Value& page) -> Answer {
        if (!buttonNamed(page, "CreateNew").empty()) {
            if (setUpFailed) {
                return {"Cancel", ""}; // back on the set-up pages after Retry
            }
            return {c.road == Road::NewFile ? "CreateNew" : "UseExisting", ""};
        }
        if (!buttonNamed(page, "Reject").empty()) {
            return {c.refusal == Refusal::RejectHash ? "Reject" : "Accept", ""};
        }
        if (isRetryPage(page)) {
            setUpFailed = true;
            if (c.refusal == Refusal::FailedSetUpThenRetryThenCancel) {
                return {"Retry", ""};
            }
            return {failsSetUp(c.refusal) ? "Cancel" : "", ""};
        }
        if (page["comboBox"]["visible"].asBool()) {
            if (c.refusal == Refusal::CancelOnAccountChoice) {
                return {"Cancel", ""};
            }
            return {"Next", "", 0}; // the file's own access
        }
        const std::string field = page["editBox"]["name"].asString();
        if (field == "NewPin" && c.refusal == Refusal::CancelOnNewPassword) {
            return {"Cancel", ""};
        }
        if (field == "UserId" && c.refusal == Refusal::CancelOnUserIdPage) {
            // What the file holds, nothing for a file with no access yet.
            userIdShown = page["editBox"]["text"].asString();
            return {"Cancel", ""};
        }
        if (page["editBox"]["visible"].asBool() && (field == "Pin" || field == "NewPin")) {
            return {field == "Pin" ? "Init" : "Next", kPassword};
        }
        return {"Next", ""};
    });
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    // A cancel by the user, or the refused bank signature.
    EXPECT_EQ(end.result.at("ReturnCode"), c.refusal == Refusal::BadBankSignature ? "903" : "101")
        << end.result.at("ReturnMessage");
    EXPECT_EQ(setUpFailed, failsSetUp(c.refusal));
    if (c.refusal == Refusal::CancelOnUserIdPage) {
        EXPECT_EQ(userIdShown, c.road == Road::ExistingFile ? "USER1" : "");
    }
    if (c.refusal == Refusal::BadBankSignature) {
        EXPECT_EQ(end.result.at("ReturnMessage"), "Invalid bank signature for initialization.");
    }

    const Trace after = traceNow();
    EXPECT_EQ(after.folder, before.folder);
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_TRUE(after.keyFile == before.keyFile) << "the key file was changed";
    EXPECT_EQ(after.keyFileIdentity, before.keyFileIdentity) << "the key file was written again";
    EXPECT_EQ(after.folderIdentities, before.folderIdentities);
    EXPECT_EQ(after.settingsIdentity, before.settingsIdentity)
        << "the settings file was written again";

    const PagedRunEnd signed_ = signForOriginalBank(c.setUp);
    ASSERT_TRUE(signed_.posted);
    EXPECT_EQ(signed_.result.at("ReturnCode"), "0") << signed_.result.at("ReturnMessage");
}

// Every refusal on the roads where it can happen: the init-soft type has no
// hash page, checks no bank signature and asks for no user id.
std::vector<RefusedCase> refusedCases()
{
    struct Row {
        Refusal refusal;
        const char* name;
        std::vector<InitType> setUps;
        std::vector<Road> roads;
    };
    const std::vector<InitType> letterInit = {InitType::LetterInit};
    const std::vector<InitType> bothTypes = {InitType::LetterInit, InitType::InitSoft};
    const std::vector<Road> bothRoads = {Road::NewFile, Road::ExistingFile};
    const Row rows[] = {
        {Refusal::RejectHash, "Reject", letterInit, bothRoads},
        {Refusal::BadBankSignature, "BadSignature", letterInit, bothRoads},
        {Refusal::FailedSetUpThenCancel, "FailedSetUp", bothTypes, bothRoads},
        {Refusal::FailedSetUpThenRetryThenCancel,
         "RetryAfterFailedSetUp",
         bothTypes,
         {Road::NewFile}},
        {Refusal::CancelOnNewPassword, "CancelOnNewPassword", bothTypes, {Road::NewFile}},
        {Refusal::CancelOnAccountChoice, "CancelOnAccountChoice", bothTypes, {Road::ExistingFile}},
        {Refusal::CancelOnUserIdPage, "CancelOnUserIdPage", letterInit, bothRoads},
    };
    std::vector<RefusedCase> cases;
    for (const Row& row : rows) {
        for (const InitType setUp : row.setUps) {
            for (const Road road : row.roads) {
                cases.push_back(
                    {std::string(setUp == InitType::LetterInit ? "LetterInit" : "InitSoft") +
                         row.name + (road == Road::NewFile ? "New" : "Existing"),
                     setUp, row.refusal, road});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedSetUpHost, ::testing::ValuesIn(refusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& row) {
                             return row.param.name;
                         });

} // namespace
