// An init-soft set-up through the shipped `nativehost` on an RDH-1 key file
// that already serves a bank with active user keys: the page's bank keys are
// written, the user keys end inactive unless the page asks for them active,
// and the file then opens and signs with its user key. HBCI4Java plays the
// bank: it checks the whole file, signs the sign run's parameters and
// checks the user's signature.
#include "EndToEndSupport.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/ByteArray.h"
#include "support/HbciPeer.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using namespace NativeServiceTest;
using SecurityApi::ByteArray;

namespace {

// The account of the maker's default file, whose user keys are active and
// whose bank keys are validated.
const std::string kBankCode = "12030000";

struct InitCase {
    std::string name;
    std::string modeFlags;
    // Whether the user keys end active, which a sign run tells by leaving
    // them out of its result.
    bool userKeysActive;
};

void PrintTo(const InitCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string editBoxOf(const Json::Value& page)
{
    return page["editBox"]["visible"].asBool() ? page["editBox"]["name"].asString() : "";
}

class Rdh1InitSoftExistingFile : public PagedHostTest,
                                 public ::testing::WithParamInterface<InitCase> {
protected:
    void SetUp() override
    {
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nRdh1MacKeyConstant=" +
                                  ZsTest::rdh1TestMacKeyConstant().toHexString() + "\n");
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + keyFile.string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
        made = ZsTest::writeRdh1KeyFile(keyFile);
    }

    // The init-soft page for the file's account with new bank keys.
    void initPage(const std::string& modeFlags)
    {
        parameters = bankPage("application/x-quenor-sealkit-init-soft", "");
        parameters.insert({{"DiskType", "rdh1"},
                           {"CommunicationAddress", "hbci.bank.example"},
                           {"ModeFlags", modeFlags},
                           {"BankSignKeyNumber", "2"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())},
                           {"BankCiphKeyNumber", "2"},
                           {"BankCiphKeyVersion", "1"},
                           {"BankCiphKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankCiphKeyExponent", b64(bank.publicKey.getExponent())}});
        parameters["BankCode"] = kBankCode;
    }

    // A sign run signed by the bank with the signing key of the set-up.
    void signPage(const std::string& order)
    {
        parameters = bankPage("application/x-quenor-sealkit-hbci-software", "sign");
        parameters["BankCode"] = kBankCode;
        parameters["DiskType"] = "rdh1";
        parameters["SigHashValue"] = b64(SecurityApi::ripemd160(ByteArray(order)));
        parameters["TransactionDescription"] = b64(order);
        parameters["BankSignature"] = b64(
            HbciPeer::iso9796p1Sign(bank.privateKey, ByteArray(signedParameterText(parameters))));
    }

    // Uses the existing file, gives its password on the page that asks for
    // it and passes every other page on; any other entry stops the run.
    PagedRunEnd runWithPassword()
    {
        const std::string password = made.options.password;
        return run([&password](const Json::Value& shown) -> Answer {
            if (!buttonNamed(shown, "CreateNew").empty()) {
                return {"UseExisting", ""};
            }
            const std::string field = editBoxOf(shown);
            if (field == "Pin") {
                for (const char* button : {"Init", "Sign", "Next"}) {
                    if (!buttonNamed(shown, button).empty()) {
                        return {button, password};
                    }
                }
            }
            if (!field.empty()) {
                return {};
            }
            return {"Next", ""};
        });
    }

    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(768);
    std::filesystem::path keyFile = dir.path() / "bank.key";
    ZsTest::Rdh1KeyFile made;
};

TEST_P(Rdh1InitSoftExistingFile, SetsUpTheFileWhichThenSigns)
{
    const InitCase& c = GetParam();
    initPage(c.modeFlags);
    const PagedRunEnd init = runWithPassword();
    ASSERT_TRUE(init.posted) << (init.pages.empty() ? "" : init.pages.back().toStyledString());
    ASSERT_EQ(init.result.at("ReturnCode"), "0") << init.result.at("ReturnMessage");
    const ByteArray modulus = ZsTest::rdh1UserSigningKey().publicKey.getModulus();
    const ByteArray exponent = ZsTest::rdh1UserSigningKey().publicKey.getExponent();
    EXPECT_EQ(unb64(init.result.at("UserSignKeyModulus")), modulus.toStdString());
    EXPECT_TRUE(HbciPeer::checkRdh1File(keyFile, ByteArray(made.options.password),
                                        made.options.userId, made.options.macKeyConstant)
                    .allOk);

    // The bank's signature is checked with the signing key the set-up wrote;
    // HBCI4Java checks the user's signature with the file's user key.
    const std::string order = "order 4711";
    signPage(order);
    const PagedRunEnd sign = runWithPassword();
    ASSERT_TRUE(sign.posted) << (sign.pages.empty() ? "" : sign.pages.back().toStyledString());
    ASSERT_EQ(sign.result.at("ReturnCode"), "0") << sign.result.at("ReturnMessage");
    EXPECT_TRUE(HbciPeer::iso9796p1Verify(modulus, exponent, ByteArray(order),
                                          ByteArray(unb64(sign.result.at("SignatureValue")))));
    EXPECT_EQ(sign.result.count("UserSignKeyModulus") == 0, c.userKeysActive);
}

INSTANTIATE_TEST_SUITE_P(ModeFlags, Rdh1InitSoftExistingFile,
                         ::testing::Values(InitCase{"UserKeysEndInactive", "", false},
                                           InitCase{"ActivateUserKeys", "ActivateUserKeys", true}),
                         [](const ::testing::TestParamInfo<InitCase>& row) {
                             return row.param.name;
                         });

} // namespace
