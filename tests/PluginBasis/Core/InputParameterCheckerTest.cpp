/*
 * Feeds sets of plug-in parameters to InputParameterChecker and compares what comes out, as one
 * line of text, with the expected result. Tables of cases cover the general checks and the checks
 * for a mode; shorter tests cover the return URL, the messages, the security method, the look and
 * the Secoder version list. A case travels from a list of names and values through parametersOf()
 * into a checker, and outcome() turns success or an exception into text. Since a checker stops at
 * its first complaint, many cases also fix the order of the checks.
 */
#include "Core/InputParameterChecker.h"

#include "Core/PluginExceptions.h"
#include "Core/Tools.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Builds a fresh object for each call. ReturnURL gets a valid value by default, because otherwise
// its absence would end the general checks of almost any case; pass false to test that absence
// itself.
HeapObjectPtr<InputParameters> parametersOf(const Values& values, bool withReturnUrl = true)
{
    auto p = SecurityApi::makeHeapObject<InputParameters>();
    if (withReturnUrl) {
        p->set("ReturnURL", "https://bank.example/return");
    }
    // Runs after the default, so a case can replace ReturnURL by listing it, and a name listed
    // twice ends with its last value.
    for (const auto& [name, value] : values) {
        p->set(name, value);
    }
    return p;
}

// "ok", or the exception's class name, return code (for the terminating
// exception) and message.
std::string outcome(const std::function<void()>& check)
{
    // Handlers are tried in order, so the one that adds the return code stands before the general
    // one: a version that is too low reads "TerminatePluginException 201: ...", while a format
    // error has no number. An exception of another kind is not turned into text and fails the
    // test.
    try {
        check();
        return "ok";
    } catch (const TerminatePluginException& e) {
        return e.getName() + " " + std::to_string(e.getReturnCode()) + ": " + e.getMessage();
    } catch (const SecurityApi::BaseException& e) {
        return e.getName() + ": " + e.getMessage();
    }
}

// Gives the first complaint only; when a case breaks two rules, the text shows which is checked
// earlier.
std::string checkAll(const Values& values, bool withReturnUrl = true)
{
    const InputParameterChecker checker(parametersOf(values, withReturnUrl));
    return outcome([&] { checker.checkAll(); });
}

// These prefixes have to match the class name and the ": " that outcome() puts before a message.
const std::string Invalid = "InvalidInputParameterFormatException: ";
const std::string NotAllowed = "InputParameterNotAllowedException: ";
const std::string Missing = "MissingInputParameterException: ";

std::string lines(int count, const std::string& line = "Betrag 10,00 EUR")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line + "\n";
    }
    return text;
}

// The expected text is compared as a whole, so a change in the wording of a message has to be
// repeated here.
struct Case {
    const char* what;
    Values values;
    std::string expected;
};

// Lists are split at commas, with blanks trimmed and empty entries dropped: " 12345678 ,
// 87654321,," passes. Mode flags are trimmed as well and match in any letter case. Without a Mode
// the checker assumes sign, as the refusal of HidePluginInInfoMode shows. Each PIN index has its
// own allowed values: 10 is refused for the card PIN but accepted for the TAN PIN.
TEST(InputParameterChecker, GeneralChecks)
{
    const std::vector<Case> cases = {
        {"only ReturnURL", {}, "ok"},
        {"bank code of eight digits", {{"BankCode", "12345678"}}, "ok"},
        {"bank code of nine digits",
         {{"BankCode", "123456789"}},
         Invalid + "Plugin parameter 'BankCode' exceeds maximum size(8 characters)."},
        {"bank code with a letter",
         {{"BankCode", "1234567A"}},
         Invalid + "Plugin parameter 'BankCode' is not numerical."},
        {"sizes come before the return URL",
         {{"ReturnURL", ""}, {"Language", "deu"}},
         Invalid + "Plugin parameter 'Language' exceeds maximum size(2 characters)."},
        {"a blank value counts as set",
         {{"FontSize", " "}},
         Invalid + "Plugin parameter 'FontSize' is not numerical."},
        {"bank-code list trimmed", {{"BankCodeList", " 12345678 , 87654321,,"}}, "ok"},
        {"bank-code list entry too long",
         {{"BankCodeList", "12345678,123456789"}},
         Invalid +
             "Plugin parameter 'BankCodeList': BankCode exceeds maximum size (8 characters)."},
        {"bank-code list entry not numeric",
         {{"BankCodeList", "1234x"}},
         Invalid + "Plugin parameter 'BankCodeList': BankCode is not numerical."},
        {"numbered new bank key",
         {{"NewBankKeysSignature1", "s"},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "1"},
          {"NewBankKeysSignature2", "s"},
          {"NewBankKeysSignKeyNumber2", "2"},
          {"NewBankKeysSignKeyVersion2", "v2"}},
         Invalid + "Plugin parameter 'NewBankKeysSignKeyVersion2' is not numerical."},
        {"numbered new bank key too long",
         {{"NewBankKeysSignature1", "s"},
          {"NewBankKeysSignKeyNumber1", "1234"},
          {"NewBankKeysSignKeyVersion1", "1"}},
         Invalid +
             "Plugin parameter 'NewBankKeysSignKeyNumber1' exceeds maximum size(3 characters)."},
        {"card PIN rule",
         {{"NewCardPinRegex", "[0-9"}},
         Invalid + "Plugin parameter 'NewCardPinRegex' contains invalid regular expression: [0-9"},
        {"signature PIN rule",
         {{"NewSignaturePinRegex", "(a"}},
         Invalid +
             "Plugin parameter 'NewSignaturePinRegex' contains invalid regular expression: (a"},
        {"PIN rule only size-checked", {{"NewPinRegex", "[0-9"}}, "ok"},
        {"Secoder text of 14 lines",
         {{"SecoderTransactionDescription", base64Encode(lines(14))}},
         "ok"},
        {"Secoder text of 14 lines without a final line feed",
         {{"SecoderTransactionDescription", base64Encode(lines(13) + "Ende")}},
         "ok"},
        {"Secoder text whose empty 15th line counts",
         {{"SecoderTransactionDescription", base64Encode(lines(14) + "\n")}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains too many entries."},
        {"Secoder text with umlauts and euro",
         {{"SecoderTransactionDescription",
           base64Encode("\x80 \xC4\xD6\xDC\xE4\xF6\xFC\xDF \xA3#@`")}},
         "ok"},
        {"Secoder text of 15 lines",
         {{"SecoderTransactionDescription", base64Encode(lines(15))}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains too many entries."},
        {"Secoder text bad character before too many lines",
         {{"SecoderTransactionDescription", base64Encode(lines(15) + "{x}")}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains invalid character(s) "
                   "in line 16"},
        {"Secoder text with a curly bracket in line 2",
         {{"SecoderTransactionDescription", base64Encode("ok\nbad {\n")}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains invalid character(s) "
                   "in line 2"},
        {"Secoder text with a carriage return",
         {{"SecoderTransactionDescription", base64Encode("line\r\n")}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains invalid character(s) "
                   "in line 1"},
        {"Secoder text of a single line feed",
         {{"SecoderTransactionDescription", base64Encode("\n")}},
         Invalid + "Plugin parameter 'SecoderTransactionDescription' contains only empty entries."},
        {"card PIN index 20", {{"SecoderCardPinMessageIndex", "20"}}, "ok"},
        {"card PIN index 10",
         {{"SecoderCardPinMessageIndex", "10"}},
         Invalid + "Plugin parameter 'SecoderCardPinMessageIndex' contains invalid value."},
        {"card PIN index 0",
         {{"SecoderCardPinMessageIndex", "0"}},
         Invalid + "Plugin parameter 'SecoderCardPinMessageIndex' contains invalid value."},
        {"signature PIN index present but empty",
         {{"SecoderSignaturePinMessageIndex", ""}},
         Invalid + "Plugin parameter 'SecoderSignaturePinMessageIndex' contains invalid value."},
        {"TAN PIN index 10", {{"SecoderTanPinMessageIndex", "10"}}, "ok"},
        {"bank key and certificate",
         {{"BankSignKeyCertificate", "MIIB"}, {"BankSignKeyExponent", "AQAB"}},
         NotAllowed + "Plugin parameter 'BankSignKeyModulus' and 'BankSignKeyExponent' must not be "
                      "set, when 'BankSignKeyCertificate' is set."},
        {"new cipher key and certificate",
         {{"NewBankCiphKeyCertificate", "MIIB"}, {"NewBankCiphKeyModulus", "AA"}},
         NotAllowed + "Plugin parameter 'NewBankCiphKeyModulus' and 'NewBankCiphKeyExponent' must "
                      "not be set, when 'NewBankCiphKeyCertificate' is set."},
        {"Secoder versions without text",
         {{"SecoderVersions", "1,2"}},
         NotAllowed + "Plugin parameter 'SecoderTransactionDescription' must be set, when "
                      "'SecoderVersions' is set."},
        {"Secoder versions of only commas", {{"SecoderVersions", ",,"}}, "ok"},
        {"required version equal", {{"RequiredPluginVersion", "3.1.19.0"}}, "ok"},
        {"required version lower", {{"RequiredPluginVersion", "3.1.9"}}, "ok"},
        {"required version higher",
         {{"RequiredPluginVersion", "3.1.20"}},
         "TerminatePluginException 201: Plugin version (3.1.19.0) insufficient. At least version "
         "3.1.20 is required."},
        {"mode flag in another mode",
         {{"ModeFlags", "NoEfNotepadOnCard"}, {"Mode", "ChangeCard"}},
         NotAllowed + "ModeFlag 'NoEfNotepadOnCard' not allowed in mode 'changecard'."},
        {"mode flag in mode changePin",
         {{"ModeFlags", " NoEfNotepadOnCard "}, {"Mode", "changepin"}},
         "ok"},
        {"mode flag in another letter case",
         {{"ModeFlags", "noefnotepadoncard"}, {"Mode", "init"}},
         "ok"},
        {"hidden plug-in in info mode",
         {{"ModeFlags", "HidePluginInInfoMode"}, {"Mode", "Info"}},
         "ok"},
        {"hidden plug-in in sign mode",
         {{"ModeFlags", "HidePluginInInfoMode"}},
         NotAllowed + "ModeFlag 'HidePluginInInfoMode' not allowed in mode 'sign'."},
        {"no bank keys in upload keys mode",
         {{"ModeFlags", "NoBankKeysOnMedium"}, {"Mode", "UploadKeys"}},
         "ok"},
        {"hidden chipTAN without info",
         {{"ModeFlags", "HidePluginInInfoMode"}, {"Mode", "chiptan"}},
         NotAllowed + "In mode 'chiptan': modeFlag 'HidePluginInInfoMode' is only allowed if mode "
                      "flag 'ChipTanInfo' is set."},
        {"hidden chipTAN with info",
         {{"ModeFlags", "HidePluginInInfoMode,ChipTanInfo"}, {"Mode", "chiptan"}},
         "ok"},
        {"button order", {{"ButtonOrder", "OK,CANCEL,INFO"}}, "ok"},
        {"button order without INFO",
         {{"ButtonOrder", "OK,CANCEL"}},
         Invalid + "Plugin parameter 'ButtonOrder' has invalid value 'OK,CANCEL'."},
    };
    // Each case gets its own parameters and checker, so no value carries over and the order of the
    // cases does not matter.
    for (const Case& c : cases) {
        EXPECT_EQ(checkAll(c.values), c.expected) << c.what;
    }
}

// A missing and an empty ReturnURL give the same result. It ends the plug-in with return code 901,
// unlike the format errors, which carry no code.
TEST(InputParameterChecker, ReturnUrlIsRequired)
{
    EXPECT_EQ(checkAll({}, false),
              "TerminatePluginException 901: Missing plugin parameter 'ReturnURL'");
    EXPECT_EQ(checkAll({{"ReturnURL", ""}}, false),
              "TerminatePluginException 901: Missing plugin parameter 'ReturnURL'");
}

TEST(InputParameterChecker, MessagesSecurityMethodAndLookParameters)
{
    const InputParameterChecker checker(parametersOf({{"SecurityMethod", "X002/A006"}}));
    // Only the start of the message is compared, because what follows "ERR:" describes the fault
    // found in the XML. A result of 0 from rfind means that the text begins with the expected
    // part.
    EXPECT_EQ(
        outcome([&] {
            checker.checkXmlProperties(MsgResolver::create(Language::English, "<x", "", "", ""));
        })
            .rfind(Invalid +
                       "Plugin parameter 'Messages' is not a valid XML-Properties format: ERR:",
                   0),
        0u);
    // An empty messages text means that no own messages are given, and it passes without being
    // treated as broken XML.
    EXPECT_EQ(outcome([&] {
                  checker.checkXmlProperties(
                      MsgResolver::create(Language::English, "", "", "", ""));
              }),
              "ok");

    // The factory decides which methods are valid: the same X002/A006 passes for EBICS cards and
    // is refused for the system store and for HBCI cards.
    EXPECT_EQ(outcome([&] {
                  checker.checkSecurityMethod(
                      SecurityApi::makeHeapObject<CardSecurityBoxFactoryEBICS>());
              }),
              "ok");
    EXPECT_EQ(outcome([&] {
                  checker.checkSecurityMethod(
                      SecurityApi::makeHeapObject<SystemStoreSecurityBoxFactory>());
              }),
              Invalid +
                  "Plugin parameter 'SecurityMethod' contains invalid security method: X002/A006");
    EXPECT_EQ(
        outcome([&] {
            checker.checkSecurityMethod(SecurityApi::makeHeapObject<CardSecurityBoxFactoryHBCI>());
        }),
        Invalid + "Plugin parameter 'SecurityMethod' contains invalid security method: X002/A006");

    // A small substitute for the look parameters, with the one method the check needs. An unset
    // error means that the look is valid.
    struct Look : SecurityApi::HeapObject {
        Optional<std::string> error;
        Optional<std::string> getErrorText() const { return error; }
    };
    auto look = SecurityApi::makeHeapObject<Look>();
    EXPECT_EQ(outcome([&] { checker.checkGuiParameters(look); }), "ok");
    // A null pointer counts as no look given and passes. It has to be a typed pointer, as a bare
    // nullptr would not tell the type Look.
    EXPECT_EQ(outcome([&] { checker.checkGuiParameters(HeapObjectPtr<Look>()); }), "ok");
    // The checker shares this object, so the same look now fails, and its text becomes the message
    // of the exception unchanged.
    look->error = "Plugin parameter 'PluginGui' has invalid content";
    EXPECT_EQ(outcome([&] { checker.checkGuiParameters(look); }),
              Invalid + "Plugin parameter 'PluginGui' has invalid content");
}

// True needs at least one entry and no entry other than 2. Blanks and empty entries do not count,
// so " 2 ," is true and the empty list false. Entries are compared whole, which makes 20 false.
TEST(InputParameterChecker, SecoderVersion2Only)
{
    EXPECT_TRUE(InputParameterChecker::isSecoderVersion2Only("2"));
    EXPECT_TRUE(InputParameterChecker::isSecoderVersion2Only(" 2 ,"));
    EXPECT_FALSE(InputParameterChecker::isSecoderVersion2Only("1,2"));
    EXPECT_FALSE(InputParameterChecker::isSecoderVersion2Only(""));
    EXPECT_FALSE(InputParameterChecker::isSecoderVersion2Only("20"));
}

// The mode checks, for the capabilities of a plug-in type.
struct ModeCase {
    const char* what;
    // The mode that the calling plug-in class serves, in small letters. It is compared with Mode
    // from the values after trimming and lowering, so " Upload" is reported as mode=upload.
    const char* expectedMode;
    ModeCheckOptions options;
    // Tells apart plug-in types whose options are equal. In the cases below 0 goes with the HBCI
    // types, 1 with EBICS and the certificate store, 2 with the Secoder type and chipTAN.
    int32_t family;
    Values values;
    std::string expected;
};

// Has the same options as HbciCard, so only the family separates the two: with family 1
// NoBankKeysOnMedium passes in sign mode, with family 0 it is refused.
constexpr ModeCheckOptions EbicsCard{0, 1, 0};
constexpr ModeCheckOptions HbciCard{0, 1, 0};
// With this type a request for a Secoder reader goes on to the rules for the Secoder text; with
// EbicsCard it ends at once as not supported by the plug-in.
constexpr ModeCheckOptions SecoderCard{1, 1, 0};
// For this type and the certificate store the flag CreateDigitalSignature is refused.
constexpr ModeCheckOptions HbciSoft{0, 0, 1};
constexpr ModeCheckOptions SystemStore{0, 0, 1};
constexpr ModeCheckOptions ChipTan{0, 0, 0};

// A complete set for sign mode that passes as it stands; cases add one value to it to break one
// rule. It holds no Mode, since sign is the default.
const Values signBase = {{"SigHashValue", "aGFzaA=="},
                         {"BankSignature", "c2ln"},
                         {"CountryCode", "280"},
                         {"BankCode", "12345678"},
                         {"TransactionDescription", "Zahlung"}};

// Takes the base by value, so signBase stays unchanged for the other cases. Additions come last,
// and parametersOf() sets values in order, so an addition would replace a base value of the same
// name.
Values with(Values base, const Values& more)
{
    for (const auto& value : more) {
        base.push_back(value);
    }
    return base;
}

// In sign mode the bank signature may be absent only for a Secoder-2 signature: reader class S, a
// Secoder text, and SecoderVersions holding nothing but 2. With "1,2" BankSignature is demanded
// again. Without a bank signature TransactionDescription must not be set. Something to sign is
// demanded before any Secoder rule: a set with reader class S and nothing to sign reports the
// missing SigFragment, although EbicsCard would refuse the reader too.
TEST(InputParameterChecker, ModeChecks)
{
    // Login accepts a bank code, a list or a pattern, and a fragment of up to 136 bytes: 136
    // passes, 137 is refused. Upload needs country and bank code for HBCI but not for EBICS, and
    // takes neither a fragment nor a Secoder. ChipTAN needs nothing for ChipTanInfo; otherwise it
    // needs either a challenge or both version and start code. Upload and sign word the refusal of
    // digital signatures differently, "in" against "by this plugin type", and the full texts are
    // compared.
    const std::vector<ModeCase> cases = {
        {"sign passes", "sign", EbicsCard, 1, signBase, "ok"},
        {"expected mode differs", "login", EbicsCard, 1, signBase,
         Invalid + "Invalid plugin parameter: mode=sign"},
        {"unknown mode in a sign class", "sign", EbicsCard, 1,
         with(signBase, {{"Mode", " Upload"}}), Invalid + "Invalid plugin parameter: mode=upload"},
        {"fragments with hash value", "sign", EbicsCard, 1, with(signBase, {{"HashFragment", "x"}}),
         NotAllowed + "Plugin parameter 'SigFragment' and 'HashFragment' must not be set, when "
                      "'SigHashValue' or 'SigHashValueList' is set."},
        {"both hash forms", "sign", EbicsCard, 1, with(signBase, {{"SigHashValueList", "x"}}),
         NotAllowed +
             "Plugin parameter 'SigHashValueList' must not be set, when 'SigHashValue' is set."},
        {"nothing to sign before any Secoder rule",
         "sign",
         EbicsCard,
         1,
         {{"BankSignature", "s"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"MinimalCardReaderClass", "S"}},
         Missing +
             "Missing plugin parameter 'SigFragment' or 'SigHashValue' or 'SigHashValueList'."},
        {"no bank signature",
         "sign",
         EbicsCard,
         1,
         {{"SigFragment", "x"}},
         Missing + "Missing plugin parameter 'BankSignature'."},
        {"no bank code",
         "sign",
         EbicsCard,
         1,
         {{"SigFragment", "x"}, {"BankSignature", "s"}, {"CountryCode", "280"}},
         Missing + "Missing plugin parameter 'BankCode'."},
        {"no bank keys in EBICS",
         "sign",
         EbicsCard,
         1,
         {{"SigFragment", "x"},
          {"BankSignature", "s"},
          {"TransactionDescription", "t"},
          {"ModeFlags", "NoBankKeysOnMedium"}},
         "ok"},
        {"no bank keys in HBCI",
         "sign",
         HbciCard,
         0,
         {{"SigFragment", "x"},
          {"BankSignature", "s"},
          {"TransactionDescription", "t"},
          {"ModeFlags", "NoBankKeysOnMedium"}},
         NotAllowed + "ModeFlag 'NoBankKeysOnMedium' not allowed for non secoder 2 signatures"},
        {"no notepad in Secoder type",
         "sign",
         SecoderCard,
         2,
         {{"SigFragment", "x"},
          {"BankSignature", "s"},
          {"TransactionDescription", "t"},
          {"ModeFlags", "NoEfNotepadOnCard"}},
         NotAllowed + "ModeFlag 'NoEfNotepadOnCard' not allowed for non secoder 2 signatures"},
        {"Secoder-2 signature without bank signature",
         "sign",
         SecoderCard,
         2,
         {{"SigFragment", "x"},
          {"MinimalCardReaderClass", "S"},
          {"SecoderVersions", "2"},
          {"SecoderTransactionDescription", base64Encode("Betrag")},
          {"ModeFlags", "NoBankKeysOnMedium"}},
         "ok"},
        {"Secoder-2 signature with transaction text but no bank signature",
         "sign",
         SecoderCard,
         2,
         {{"SigFragment", "x"},
          {"MinimalCardReaderClass", "S"},
          {"SecoderVersions", "2"},
          {"SecoderTransactionDescription", base64Encode("Betrag")},
          {"ModeFlags", "NoBankKeysOnMedium"},
          {"TransactionDescription", "t"}},
         Invalid + "Plugin parameter 'TransactionDescription' must not be set if parameter "
                   "'BankSignature' is not set)."},
        {"Secoder versions 1,2 are no Secoder-2 signature",
         "sign",
         SecoderCard,
         2,
         {{"SigFragment", "x"},
          {"MinimalCardReaderClass", "S"},
          {"SecoderVersions", "1,2"},
          {"SecoderTransactionDescription", base64Encode("Betrag")},
          {"CountryCode", "280"},
          {"BankCode", "1"}},
         Missing + "Missing plugin parameter 'BankSignature'."},
        {"Secoder reader without Secoder text", "sign", SecoderCard, 2,
         with(signBase, {{"MinimalCardReaderClass", "S"}}),
         Invalid + "Secoder card reader requested but plugin parameter "
                   "'SecoderTransactionDescription' missing"},
        {"Secoder reader needs no transaction text",
         "sign",
         SecoderCard,
         2,
         {{"SigHashValue", "h"},
          {"BankSignature", "s"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"MinimalCardReaderClass", "S"},
          {"SecoderTransactionDescription", base64Encode("Betrag")}},
         "ok"},
        {"Secoder reader in another type", "sign", EbicsCard, 1,
         with(signBase, {{"MinimalCardReaderClass", "S"}}),
         Invalid + "Secoder not supported by this plugin"},
        {"transaction text required",
         "sign",
         HbciCard,
         0,
         {{"SigHashValue", "h"}, {"BankSignature", "s"}, {"CountryCode", "280"}, {"BankCode", "1"}},
         Missing + "Missing plugin parameter 'TransactionDescription'."},
        {"digital signature in HBCI key files", "sign", HbciSoft, 0,
         with(signBase, {{"ModeFlags", "CreateDigitalSignature"}}),
         NotAllowed +
             "Digital signatures according to A00x are not supported by this plugin type."},
        {"digital signature in the certificate store", "sign", SystemStore, 1,
         with(signBase, {{"ModeFlags", "CreateDigitalSignature"}}),
         NotAllowed +
             "Digital signatures according to A00x are not supported by this plugin type."},
        {"login with bank-code pattern",
         "login",
         EbicsCard,
         1,
         {{"Mode", "LOGIN"},
          {"CountryCode", "280"},
          {"BankCodePattern", "1*"},
          {"SigFragment", "f"},
          {"TransactionDescription", "t"}},
         "ok"},
        {"login without bank identification",
         "login",
         EbicsCard,
         1,
         {{"Mode", "login"}, {"CountryCode", "280"}, {"SigFragment", "f"}},
         Missing + "Missing plugin parameter 'BankCode' or 'BankCodeList' or 'BankCodePattern'."},
        {"login fragment of 137 bytes",
         "login",
         EbicsCard,
         1,
         {{"Mode", "login"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"SigFragment", std::string(137, 'f')}},
         Invalid + "Plugin parameter 'SigFragment' exceeds maximum size(136 characters)."},
        {"login fragment of 136 bytes",
         "login",
         EbicsCard,
         1,
         {{"Mode", "login"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"SigFragment", std::string(136, 'f')},
          {"TransactionDescription", "t"}},
         "ok"},
        {"secMsg",
         "secmsg",
         SecoderCard,
         2,
         {{"Mode", "secMsg"},
          {"SecMsgURL", "u"},
          {"SecMsgFirstCommand", "c"},
          {"SecMsgFirstCommandMessage", "m"},
          {"SecMsgFirstCommandRef", "r"}},
         Missing + "Missing plugin parameter 'SecMsgTimeoutSeconds'."},
        {"upload in EBICS",
         "upload",
         EbicsCard,
         1,
         {{"Mode", "upload"}, {"BankSignature", "s"}, {"SigHashValueList", "l"}},
         "ok"},
        {"upload in HBCI needs bank data",
         "upload",
         HbciCard,
         0,
         {{"Mode", "upload"}, {"BankSignature", "s"}, {"CountryCode", "280"}},
         Missing + "Missing plugin parameter 'BankCode'."},
        {"upload with fragment",
         "upload",
         EbicsCard,
         1,
         {{"Mode", "upload"}, {"BankSignature", "s"}, {"SigFragment", "f"}},
         Invalid + "SigFragment not allowed in upload mode"},
        {"upload with digital signature",
         "upload",
         HbciSoft,
         0,
         {{"Mode", "upload"},
          {"BankSignature", "s"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"ModeFlags", "CreateDigitalSignature"}},
         NotAllowed +
             "Digital signatures according to A00x are not supported in this plugin type."},
        {"upload in the Secoder type",
         "upload",
         SecoderCard,
         2,
         {{"Mode", "upload"},
          {"BankSignature", "s"},
          {"CountryCode", "280"},
          {"BankCode", "1"},
          {"SecoderVersions", "1"}},
         Invalid + "Secoder not supported in upload mode"},
        {"upload with Secoder elsewhere",
         "upload",
         EbicsCard,
         1,
         {{"Mode", "upload"}, {"BankSignature", "s"}, {"MinimalCardReaderClass", "S"}},
         Invalid + "Secoder not supported by this plugin"},
        {"chipTAN info needs nothing",
         "chiptan",
         ChipTan,
         2,
         {{"Mode", "chiptan"}, {"ModeFlags", "ChipTanInfo"}},
         "ok"},
        {"chipTAN challenge with display data",
         "chiptan",
         ChipTan,
         2,
         {{"Mode", "chiptan"}, {"HhdChallenge", "c"}, {"HhdDisplayData2", "d"}},
         NotAllowed + "Plugin parameters HhdVersion, HhdStartCode, HhdDisplayData1,2,3 are not "
                      "allowed if HhdChallenge is given"},
        {"chipTAN version without start code",
         "chiptan",
         ChipTan,
         2,
         {{"Mode", "chiptan"}, {"HhdVersion", "1.4"}},
         Missing +
             "Either the plugin parameters HhdChallenge or HhdVersion & HhdStartCode must be set."},
        {"chipTAN version and start code",
         "chiptan",
         ChipTan,
         2,
         {{"Mode", "chiptan"}, {"HhdVersion", "1.4"}, {"HhdStartCode", "123"}},
         "ok"},
        {"certificate-store init", "init", SystemStore, 1, {{"Mode", "init"}}, "ok"},
    };
    for (const ModeCase& c : cases) {
        // The general checks are not run here, so the expected texts come from checkModeParameters
        // alone and values can be as short as "s" or "1".
        const InputParameterChecker checker(parametersOf(c.values));
        // The outcome is compared inside the loop without stopping it, so one run reports each
        // failing case by its description.
        EXPECT_EQ(
            outcome([&] { checker.checkModeParameters(c.expectedMode, c.options, c.family); }),
            c.expected)
            << c.what;
    }
}

} // namespace
