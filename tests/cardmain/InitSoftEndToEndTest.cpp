// The init-soft plug-in type through the shipped host: a new HBCI key file
// gets its password twice (and for RDH-1 a user id), an existing one only
// its password, and both take the page's bank data and bank keys.
#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/Rdh1KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace NativeServiceTest;

namespace {

// Plays the user of the init-soft type: init() starts a run with a callback that answers each page
// with a button and a text. The tests then judge the posted result, the pages shown, the trace and
// the key files in the test's directory. Typed entries are used up in order, so a test lists them
// in the order in which the pages ask. Parameters are changed before init(), and a test may call
// it repeatedly to see what an earlier run left behind.
const std::string kInitSoft = "application/x-quenor-sealkit-init-soft";
// The test with an existing file does not hand this to the key file maker, so it has to equal the
// password the maker uses by default.
const std::string kPassword = "secret.word";

// A box that is not visible counts as no field, even if the page gives it a name.
std::string editBoxOf(const Json::Value& page)
{
    return page["editBox"]["visible"].asBool() ? page["editBox"]["name"].asString() : "";
}

std::string messageOf(const Json::Value& page)
{
    return page["message"]["text"].asString();
}

class InitSoftHost : public PagedHostTest {
protected:
    InitSoftHost()
    {
        // Gives the host the same MAC constant that the RDH-1 test support uses.
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nRdh1MacKeyConstant=" +
                                  ZsTest::rdh1TestMacKeyConstant().toHexString() + "\n");
        // Only the path is set and no file is created, so the tests can count the key files a run
        // makes.
        remember(dir.path() / "bank.key");
        parameters = bankPage(kInitSoft, "");
        // insert keeps a value bankPage already supplied under the same name, whereas the
        // assignments in the tests overwrite.
        parameters.insert({{"Language", "en"},
                           {"CommunicationAddress", "hbci.bank.example"},
                           {"CustSysID", "SYS7"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())}});
    }

    void remember(const std::filesystem::path& keyFile)
    {
        // Both settings go into one text, so pointing the host at another key file keeps the trace
        // file set.
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + keyFile.string() + "\n");
    }

    // The road, then the typed entries in turn for every page with a field;
    // Next or Init (a password or user-id page of the set-up) elsewhere.
    PagedRunEnd init(const std::string& road, std::vector<std::string> entries)
    {
        // Shared, because the callback may be copied and every copy has to take from the same
        // queue; it also lets the non-mutable lambda change the entries.
        auto queue = std::make_shared<std::vector<std::string>>(std::move(entries));
        return run([road, queue](const Json::Value& page) -> Answer {
            // The page with a CreateNew button is where the road is chosen, also for UseExisting,
            // so it is tested before any field is looked at.
            if (!buttonNamed(page, "CreateNew").empty()) {
                return {road, ""};
            }
            const std::string field = editBoxOf(page);
            if (field.empty()) {
                return {buttonNamed(page, "Retry").empty() ? "Next" : "Retry", ""};
            }
            // front() on an empty vector is undefined. The run with the wrong password gets here
            // if the password is asked for again, as it has one entry only.
            if (queue->empty()) {
                return {};
            }
            const std::string typed = queue->front();
            queue->erase(queue->begin());
            return {buttonNamed(page, "Init").empty() ? "Next" : "Init", typed};
        });
    }

    static bool anyMessage(const PagedRunEnd& end, const std::string& part)
    {
        for (const Json::Value& page : end.pages) {
            if (messageOf(page).find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Counts pages, not different fields: a field asked for again after a refusal counts again.
    static int fieldPages(const PagedRunEnd& end, const std::string& field)
    {
        int count = 0;
        for (const Json::Value& page : end.pages) {
            count += editBoxOf(page) == field ? 1 : 0;
        }
        return count;
    }

    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(1024);
};

TEST_F(InitSoftHost, ANewRdh2FileOpensWithItsNewPasswordAndIsFoundAgain)
{
    // The two entries differ first: both are asked again.
    PagedRunEnd end = init("CreateNew", {kPassword, "secret.worx", kPassword, kPassword});
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(anyMessage(end, "do not match"));
    // Two pages for the differing pair and two for the matching one.
    EXPECT_EQ(fieldPages(end, "NewPin"), 4);
    EXPECT_EQ(end.result.at("UserID"), "USER1");
    EXPECT_EQ(end.result.at("CustSysID"), "SYS7");
    EXPECT_FALSE(end.result.at("SecurityMethod").empty());
    EXPECT_FALSE(end.result.at("UserSignKeyModulus").empty());
    const std::vector<std::filesystem::path> files = keyFilesIn(dir.path());
    // Asserted, not just expected, because files[0] is read below.
    ASSERT_EQ(files.size(), 1u);

    // The file is remembered; it opens with that password, on the Init page
    // and without a new password.
    end = init("UseExisting", {kPassword});
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(fieldPages(end, "NewPin"), 0);
    ASSERT_EQ(fieldPages(end, "Pin"), 1);
    for (const Json::Value& page : end.pages) {
        if (editBoxOf(page) == "Pin") {
            EXPECT_FALSE(buttonNamed(page, "Init").empty());
            EXPECT_NE(messageOf(page).find(files[0].string()), std::string::npos);
        }
    }
    // Another password does not open it.
    end = init("UseExisting", {"other.word"});
    // Either outcome is accepted, a run that posts nothing or one that posts another code; only
    // success is ruled out.
    EXPECT_FALSE(end.posted && end.result.at("ReturnCode") == "0");
    // Neither the password in use nor the mistyped one may appear in the trace.
    for (const std::string& secret : {kPassword, std::string("secret.worx")}) {
        EXPECT_EQ(trace().find(secret), std::string::npos) << secret;
    }
}

TEST_F(InitSoftHost, AnExistingRdh2FileGetsTheBankAccess)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    // Replaces the path set by the fixture, so that UseExisting leads to the file just written.
    remember(file.path);
    parameters["ModeFlags"] = "ActivateUserKeys";
    const PagedRunEnd end = init("UseExisting", {kPassword});
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(fieldPages(end, "NewPin"), 0);
    EXPECT_EQ(end.result.at("UserID"), "USER1");
}

TEST_F(InitSoftHost, ANewRdh1FileTakesAUserIdOfOneToEightBytes)
{
    // A 768-bit bank key takes the place of the fixture's 1024-bit one in this RDH-1 run; modulus
    // and exponent are exchanged together.
    const ZsTest::TestRsaKey& rdh1Bank = ZsTest::rsaTestKey(768);
    parameters["DiskType"] = "rdh1";
    parameters["BankSignKeyModulus"] = b64(rdh1Bank.publicKey.getModulus());
    parameters["BankSignKeyExponent"] = b64(rdh1Bank.publicKey.getExponent());
    // Nine bytes and none are refused; Retry asks again; eight are taken.
    const PagedRunEnd end = init("CreateNew", {kPassword, kPassword, "USER12345", "", "USER1234"});
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // After the two passwords come "USER12345" with nine bytes, the empty entry and "USER1234"
    // with eight: three user id pages, and a Retry page after each of the first two.
    EXPECT_EQ(fieldPages(end, "UserId"), 3);
    int refusals = 0;
    for (const Json::Value& page : end.pages) {
        refusals += buttonNamed(page, "Retry").empty() ? 0 : 1;
    }
    EXPECT_EQ(refusals, 2);
    // The two refused ids leave no further key file behind.
    EXPECT_EQ(keyFilesIn(dir.path()).size(), 1u);
}

TEST_F(InitSoftHost, AnIncompleteCipherKeyOrABadCertificateStopsBeforeTheFirstPage)
{
    // One of the four cipher key parameters without the other three is enough for the refusal.
    parameters["BankCiphKeyModulus"] = b64(bank.publicKey.getModulus());
    PagedRunEnd end = init("CreateNew", {});
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "901");
    EXPECT_EQ(end.result.at("ReturnMessage"),
              "Missing plugin parameter. All or none of the the parameters 'BankCiphKeyModulus', "
              "'BankCiphKeyExponent', 'BankCiphKeyNumber', 'BankCiphKeyVersion' must be set.");
    EXPECT_TRUE(end.pages.empty());
    // Takes the partial cipher key away again, so that the second run differs only in its signing
    // key.
    parameters.erase("BankCiphKeyModulus");
    // With modulus and exponent gone, the certificate is the only source of the signing key; its
    // number and version stay set.
    parameters.erase("BankSignKeyModulus");
    parameters.erase("BankSignKeyExponent");
    parameters["BankSignKeyCertificate"] = b64(std::string("no certificate"));
    end = init("CreateNew", {});
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "903");
    EXPECT_EQ(end.result.at("ReturnMessage"),
              "Certificate in 'BankSignKeyCertificate' or 'BankCiphKeyCertificate' is not a valid "
              "X.509 certificate.");
    EXPECT_TRUE(end.pages.empty());
    // Covers both runs: neither got as far as creating a key file.
    EXPECT_TRUE(keyFilesIn(dir.path()).empty());
}

} // namespace
