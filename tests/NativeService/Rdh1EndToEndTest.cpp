// RDH-1 key files through the shipped `nativehost`, driven as the browser
// extension drives it: a new file is set up with an INI letter (printed to
// the PostScript file through the stubbed print chooser), then signs, logs
// in and changes its password. HBCI4Java plays the bank: it signs the
// page's parameters and checks the user's signatures.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "support/HbciPeer.h"
#include "support/PrintCapture.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using SecurityApi::ByteArray;

namespace {

const std::string kPassword = "secret.word";
const std::string kNewPassword = "fresh+secret";
const std::string kType = "application/x-quenor-sealkit-hbci-software";

std::string editBoxOf(const Json::Value& page)
{
    return page["editBox"]["visible"].asBool() ? page["editBox"]["name"].asString() : "";
}

// Upper-case hex pairs separated by single blanks.
std::string spacedHex(const ByteArray& bytes)
{
    std::string text;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes.get()[i]);
        text += pair;
    }
    return text;
}

// The text with every run of white space made one blank.
std::string squeezed(const std::string& text)
{
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

class Rdh1Host : public PagedHostTest {
protected:
    Rdh1Host()
    {
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nRdh1MacKeyConstant=" +
                                  ZsTest::rdh1TestMacKeyConstant().toHexString() + "\n");
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + remembered.string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
    }

    void page(const std::string& mode)
    {
        parameters = bankPage(kType, mode);
        parameters["DiskType"] = "rdh1";
    }

    // The bank's signature over the parameters, as HBCI4Java makes it, with
    // its signing key on the file (after an update, the new one).
    void signAsBank(bool init, const ZsTest::TestRsaKey* signing = nullptr)
    {
        const std::string text =
            init ? initSignedParameterText(parameters) : signedParameterText(parameters);
        parameters["BankSignature"] = b64(HbciPeer::iso9796p1Sign(
            (signing != nullptr ? *signing : bank).privateKey, ByteArray(text)));
    }

    // Letter init: on a new file the new password twice, on an existing one
    // the password; the user id when asked; Accept on the hash page.
    PagedRunEnd initNewFile(const std::string& userId, const std::string& road = "CreateNew")
    {
        page("init");
        parameters.insert({{"CommunicationAddress", "hbci.bank.example"},
                           {"ModeFlags", "ActivateUserKeys"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())}});
        signAsBank(true);
        return run([userId, road](const Json::Value& shown) -> Answer {
            if (!buttonNamed(shown, "CreateNew").empty()) {
                return {road, ""};
            }
            if (!buttonNamed(shown, "Accept").empty()) {
                return {"Accept", ""};
            }
            const std::string field = editBoxOf(shown);
            if (field == "NewPin") {
                return {"Next", kPassword};
            }
            if (field == "Pin") {
                return {"Init", kPassword};
            }
            if (field == "UserId") {
                return {"Init", userId};
            }
            if (!field.empty()) {
                return {}; // no other entry is expected
            }
            return {"Next", ""};
        });
    }

    // A run that asks only for the password; any other entry stops it.
    PagedRunEnd withPassword(const std::string& password, const std::string& button)
    {
        return run([&](const Json::Value& shown) -> Answer {
            const std::string field = editBoxOf(shown);
            if (field == "Pin") {
                return {button, password};
            }
            if (!field.empty()) {
                return {};
            }
            return {"Next", ""};
        });
    }

    PagedRunEnd changePassword(const std::string& from, const std::string& to,
                               const std::string& flags = "")
    {
        parameters = {{"Type", kType},
                      {"Mode", "changepin"},
                      {"DiskType", "rdh1"},
                      {"ReturnURL", "https://bank.example/return"},
                      {"ReturnTarget", "result"},
                      {"ModeFlags", flags}};
        int entry = 0;
        return run([&](const Json::Value& shown) -> Answer {
            if (editBoxOf(shown).empty()) {
                return {buttonNamed(shown, "Ok").empty() ? "Next" : "Ok", ""};
            }
            ++entry;
            return {entry == 3 ? "Change" : "Next", entry == 1 ? from : to};
        });
    }

    std::filesystem::path keyFile() const
    {
        const std::vector<std::filesystem::path> found = keyFilesIn(dir.path());
        return found.empty() ? std::filesystem::path() : found.front();
    }

    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(768);
    std::filesystem::path remembered = dir.path() / "bank.key";
};

} // namespace

TEST_F(Rdh1Host, ANewFileIsSetUpThenSignsLogsInAndChangesItsPassword)
{
    const PagedRunEnd init = initNewFile("Jürgen");
    ASSERT_TRUE(init.posted) << (init.pages.empty() ? "" : init.pages.back().toStyledString());
    ASSERT_EQ(init.result.at("ReturnCode"), "0") << init.result.at("ReturnMessage");
    const ByteArray modulus(unb64(init.result.at("UserSignKeyModulus")));
    const ByteArray exponent(unb64(init.result.at("UserSignKeyExponent")));
    EXPECT_EQ(modulus.size(), 96u);

    // The letter carries the RDH1 hash: RIPEMD-160 over exponent and modulus,
    // each left-padded to 128 bytes.
    ByteArray e = exponent;
    ByteArray n = modulus;
    e.padLeft(128, 0);
    n.padLeft(128, 0);
    ByteArray hashed = e;
    hashed.append(n);
    const std::string hash = spacedHex(SecurityApi::ripemd160(hashed));
    const auto letters = ZsTest::readPostScriptPages(printFile);
    if (letters) {
        ASSERT_EQ(letters->size(), 1u);
        const std::string letter = squeezed((*letters)[0]);
        EXPECT_NE(letter.find("INI-Brief"), std::string::npos) << letter;
        EXPECT_NE(letter.find(hash), std::string::npos) << hash << "\n" << letter;
    }

    // The file opens with the password and the user id of the set-up.
    const std::filesystem::path file = keyFile();
    ASSERT_FALSE(file.empty());
    SecurityApi::ByteArray userId(std::string("J\xFCrgen"));
    EXPECT_TRUE(HbciPeer::checkRdh1File(file, SecurityApi::ByteArray(kPassword), userId,
                                        ZsTest::rdh1TestMacKeyConstant())
                    .allOk);

    // Signing asks for the password only; HBCI4Java verifies the signature
    // with the letter's key.
    const std::string before = ZsTest::readTestFile(file);
    page("sign");
    const std::string order = "order 4711";
    parameters["SigHashValue"] = b64(SecurityApi::ripemd160(ByteArray(order)));
    parameters["TransactionDescription"] = b64("Order 4711");
    signAsBank(false);
    PagedRunEnd end = withPassword(kPassword, "Sign");
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_TRUE(HbciPeer::iso9796p1Verify(modulus, exponent, ByteArray(order),
                                          ByteArray(unb64(end.result.at("SignatureValue")))));
    EXPECT_NE(ZsTest::readTestFile(file), before);

    // A changed bank signature ends on the invalid-signature page.
    page("sign");
    parameters["SigHashValue"] = b64(SecurityApi::ripemd160(ByteArray(order)));
    parameters["TransactionDescription"] = b64("Order 4711");
    signAsBank(false);
    std::string forged = unb64(parameters["BankSignature"]);
    forged[forged.size() / 2] ^= 0x01;
    parameters["BankSignature"] = b64(forged);
    EXPECT_EQ(trace().find("ErrorDiskInvalidBankSignature"), std::string::npos);
    end = withPassword(kPassword, "Sign");
    EXPECT_FALSE(end.posted);
    EXPECT_TRUE(isRetryPage(end.page)) << end.page.toStyledString();
    EXPECT_NE(trace().find("ErrorDiskInvalidBankSignature"), std::string::npos);

    // Login signs the login text.
    page("login");
    parameters["SigFragment"] = b64("challenge 8812");
    parameters["TransactionDescription"] = b64("Login");
    signAsBank(false);
    end = withPassword(kPassword, "Sign");
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");

    // After a change only the new password opens.
    end = changePassword(kPassword, kNewPassword);
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    end = changePassword(kPassword, "other.secret", "ReturnWrongPassword");
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "208");
    EXPECT_TRUE(HbciPeer::checkRdh1File(file, SecurityApi::ByteArray(kNewPassword), userId,
                                        ZsTest::rdh1TestMacKeyConstant())
                    .allOk);

    // New RDH-1 bank keys have 768 bits, as the file's bank-key record holds
    // them: a sign run takes a new bank signing key proven by the old one.
    const ZsTest::TestRsaKey& renewed = ZsTest::rsaTestKey(784);
    page("sign");
    parameters["SigHashValue"] = b64(SecurityApi::ripemd160(ByteArray(order)));
    parameters["TransactionDescription"] = b64("Order 4712");
    parameters["NewBankSignKeyNumber"] = "2";
    parameters["NewBankSignKeyVersion"] = "1";
    parameters["NewBankSignKeyModulus"] = b64(renewed.publicKey.getModulus());
    parameters["NewBankSignKeyExponent"] = b64(renewed.publicKey.getExponent());
    ByteArray proven = renewed.publicKey.getModulus();
    proven.append(renewed.publicKey.getExponent());
    proven.append(ByteArray(std::string_view("21")));
    parameters["NewBankKeysSignature1"] = b64(HbciPeer::iso9796p1Sign(bank.privateKey, proven));
    parameters["NewBankKeysSignKeyNumber1"] = "1";
    parameters["NewBankKeysSignKeyVersion1"] = "1";
    signAsBank(false, &renewed);
    end = withPassword(kNewPassword, "Sign");
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_EQ(end.result["BankSignKeyChanged"], "true");

    // No trace line holds a password, the constant or a key of the file, as
    // bytes or as hex in either case.
    const ByteArray keyName = SecurityApi::userIdToKeyName(userId);
    std::vector<std::string> secrets{kPassword, kNewPassword};
    std::vector<std::string> hexSecrets;
    for (const std::string& password : {kPassword, kNewPassword}) {
        const ByteArray passwordKey = SecurityApi::derivePasswordKey(ByteArray(password), keyName);
        for (const ByteArray& key :
             {passwordKey, SecurityApi::deriveMacKey(passwordKey, ZsTest::rdh1TestMacKeyConstant()),
              ZsTest::rdh1TestMacKeyConstant()}) {
            hexSecrets.push_back(key.toHexString());
            secrets.push_back(key.toStdString());
        }
    }
    const std::string traced = trace();
    std::string upper = traced;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const std::string& secret : secrets) {
        EXPECT_EQ(traced.find(secret), std::string::npos) << secret;
    }
    for (const std::string& secret : hexSecrets) {
        EXPECT_EQ(upper.find(secret), std::string::npos) << secret;
    }
}

// A file whose set-up ended before its first bank access names no user id:
// letter init on it asks for the user id instead of trying the default name.
TEST_F(Rdh1Host, LetterInitOnAFileWithoutKeysAsksForItsUserId)
{
    ZsTest::Rdh1KeyFileOptions options;
    options.password = kPassword;
    options.userId = ByteArray(std::string("J\xFCrgen"));
    options.connections = std::vector<SecurityApi::Rdh1DiskFileBankConnection>{};
    options.rings = std::vector<SecurityApi::Rdh1DiskFileUserKeyRing>{};
    options.bankKeys = std::vector<SecurityApi::Rdh1DiskFileBankKey>{};
    ZsTest::writeRdh1KeyFile(remembered, options);
    const PagedRunEnd init = initNewFile("Jürgen", "UseExisting");
    bool askedForUserId = false;
    for (const Json::Value& shown : init.pages) {
        askedForUserId |= editBoxOf(shown) == "UserId";
    }
    EXPECT_TRUE(askedForUserId);
    ASSERT_TRUE(init.posted) << (init.pages.empty() ? "" : init.pages.back().toStyledString());
    EXPECT_EQ(init.result.at("ReturnCode"), "0") << init.result.at("ReturnMessage");
    EXPECT_TRUE(HbciPeer::checkRdh1File(remembered, SecurityApi::ByteArray(kPassword),
                                        options.userId, ZsTest::rdh1TestMacKeyConstant())
                    .allOk);
}

// Without the deployment's constant no file is made, and the failure names
// the setting.
TEST_F(Rdh1Host, AMissingMacKeyConstantIsNamedAndNoFileIsMade)
{
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n");
    const PagedRunEnd end = initNewFile("Jürgen");
    EXPECT_FALSE(end.posted);
    EXPECT_TRUE(keyFile().empty());
    EXPECT_NE(trace().find("Rdh1MacKeyConstant"), std::string::npos);
}
