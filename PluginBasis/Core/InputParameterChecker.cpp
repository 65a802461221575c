/*
 * Tests the plug-in parameters of one run against fixed rules and throws at the first that fails.
 * The rules that apply to many parameters are tables at the top, walked by short loops; rules that
 * combine parameters have a method of their own. checkAll() runs the mode-independent rules, while
 * checkModeParameters() first confirms the mode and then branches to the rules for signing and
 * login, secure messages, upload or chipTAN. The methods read the shared parameter object and
 * change nothing, so the order of the calls decides only which of several problems is reported.
 */
#include "Core/InputParameterChecker.h"

#include "Common/Exceptions/Raise.h"
#include "Core/InputParameterNotAllowedException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/ParameterNames.h"
#include "Core/PluginVersion.h"
#include "Core/TerminatePluginException.h"
#include "Core/Tools.h"
#include "Dialog/ButtonOrder.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include "Common/Text/StringTokenizer.h"
#include "SeccosCard/SecoderDisplayText.h"

#include <array>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// SourceFile views a string literal, so data() is null-terminated here; a view into the middle of
// a longer text would not be.
constexpr SecurityApi::ErrorSource kSourceFile{InputParameterChecker::SourceFile.data()};

// The default argument is evaluated at each call, so `where` is taken where the rule failed and
// not inside this helper. A wrapper around this function has to pass its own `where` on, or the
// wrapper's line is used instead.
[[noreturn]] void invalidFormat(std::string message,
                                SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<InvalidInputParameterFormatException>({kSourceFile, where},
                                                             std::move(message));
}

[[noreturn]] void notAllowed(std::string message,
                             SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<InputParameterNotAllowedException>({kSourceFile, where}, std::move(message));
}

[[noreturn]] void missing(std::string message,
                          SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<MissingInputParameterException>({kSourceFile, where}, std::move(message));
}

std::string quoted(std::string_view name)
{
    return "Plugin parameter '" + std::string(name) + "'";
}

// Whether a comma list has at least one entry.
bool hasEntries(const std::string& list)
{
    return SecurityApi::StringTokenizer(list, ',').hasMoreTokens();
}

// One upper limit for the text of a parameter. The limit is inclusive: a BankCode of 8 bytes
// passes, one of 9 is refused.
struct SizeRule {
    std::string_view name;
    uint16_t maximum;
};

// The array size has to grow with the list. Too small a number does not compile, but too large a
// one compiles and fills the rest with rules that have an empty name and the maximum 0. Parameters
// that carry Base64 are measured in their encoded form, so the 20000 of
// SecoderTransactionDescription leaves at most 15000 decoded bytes.
constexpr std::array<SizeRule, 57> kMaximumSizes = {{
    {ParamName::CountryCode, 3},
    {ParamName::NewCountryCode, 3},
    {ParamName::BankCode, 8},
    {ParamName::BankCodePattern, 30},
    {ParamName::NewBankCode, 8},
    {ParamName::UserID, 30},
    {ParamName::NewUserID, 30},
    {ParamName::CustSysID, 30},
    {ParamName::CommunicationAddress, 30},
    {ParamName::NewCommunicationAddress, 30},
    {ParamName::BankSignKeyModulus, 512},
    {ParamName::BankSignKeyExponent, 512},
    {ParamName::BankSignKeyNumber, 3},
    {ParamName::BankSignKeyVersion, 3},
    {ParamName::BankSignKeyName, 30},
    {ParamName::BankCiphKeyModulus, 512},
    {ParamName::BankCiphKeyExponent, 512},
    {ParamName::BankCiphKeyNumber, 3},
    {ParamName::BankCiphKeyVersion, 3},
    {ParamName::BankCiphKeyName, 30},
    {ParamName::NewBankSignKeyModulus, 512},
    {ParamName::NewBankSignKeyExponent, 512},
    {ParamName::NewBankSignKeyNumber, 3},
    {ParamName::NewBankSignKeyVersion, 3},
    {ParamName::NewBankCiphKeyModulus, 512},
    {ParamName::NewBankCiphKeyExponent, 512},
    {ParamName::NewBankCiphKeyNumber, 3},
    {ParamName::NewBankCiphKeyVersion, 3},
    {ParamName::UserIDText, 40},
    {ParamName::SignButtonLabel, 40},
    {ParamName::PinLabel, 40},
    {ParamName::CardPinLabel, 40},
    {ParamName::SignaturePinLabel, 40},
    {ParamName::BackgroundColour1, 7},
    {ParamName::BackgroundColour2, 7},
    {ParamName::TextColour1, 7},
    {ParamName::TextColour2, 7},
    {ParamName::NewCardPinRegex, 30},
    {ParamName::NewCardPinRegexDescription, 250},
    {ParamName::NewSignaturePinRegex, 30},
    {ParamName::NewSignaturePinRegexDescription, 250},
    {ParamName::NewPinRegex, 30},
    {ParamName::NewPinRegexDescription, 250},
    {ParamName::SecoderTransactionDescription, 20000},
    {ParamName::SecoderVersions, 30},
    {ParamName::BankSignature, 5000},
    {ParamName::RequiredPluginVersion, 15},
    {ParamName::Language, 2},
    {ParamName::Mode, 10},
    {ParamName::CardTypes, 30},
    {ParamName::DiskType, 6},
    {ParamName::CID, 50},
    {ParamName::ModeFlags, 5000},
    {ParamName::MinimalCardReaderClass, 1},
    {ParamName::SigHashValue, 1000},
    {ParamName::OrderType, 10},
    {ParamName::SecurityMethod, 9},
}};

// Parameters that must be numeric when they are given; an empty one passes. FontSize and
// SecMsgTimeoutSeconds have no entry in kMaximumSizes, so their length is not limited by these
// tables.
constexpr std::array<std::string_view, 14> kNumericParameters = {
    ParamName::CountryCode,
    ParamName::NewCountryCode,
    ParamName::BankCode,
    ParamName::NewBankCode,
    ParamName::BankSignKeyNumber,
    ParamName::BankSignKeyVersion,
    ParamName::BankCiphKeyNumber,
    ParamName::BankCiphKeyVersion,
    ParamName::NewBankSignKeyNumber,
    ParamName::NewBankSignKeyVersion,
    ParamName::NewBankCiphKeyNumber,
    ParamName::NewBankCiphKeyVersion,
    ParamName::FontSize,
    ParamName::SecMsgTimeoutSeconds,
};

// Two ways to hand over the same bank key: as a certificate, or as modulus and exponent. The
// refusal text spells the parameter names out, so it has to be changed by hand together with the
// names beside it.
struct KeyPair {
    std::string_view certificate;
    std::string_view modulus;
    std::string_view exponent;
    std::string_view refusal; // both forms given
};

constexpr std::array<KeyPair, 4> kBankKeyPairs = {{
    {ParamName::BankSignKeyCertificate, ParamName::BankSignKeyModulus,
     ParamName::BankSignKeyExponent,
     "Plugin parameter 'BankSignKeyModulus' and 'BankSignKeyExponent' must not be set, when 'BankSignKeyCertificate' is set."},
    {ParamName::BankCiphKeyCertificate, ParamName::BankCiphKeyModulus,
     ParamName::BankCiphKeyExponent,
     "Plugin parameter 'BankCiphKeyModulus' and 'BankCiphKeyExponent' must not be set, when 'BankCiphKeyCertificate' is set."},
    {ParamName::NewBankSignKeyCertificate, ParamName::NewBankSignKeyModulus,
     ParamName::NewBankSignKeyExponent,
     "Plugin parameter 'NewBankSignKeyModulus' and 'NewBankSignKeyExponent' must not be set, when 'NewBankSignKeyCertificate' is set."},
    {ParamName::NewBankCiphKeyCertificate, ParamName::NewBankCiphKeyModulus,
     ParamName::NewBankCiphKeyExponent,
     "Plugin parameter 'NewBankCiphKeyModulus' and 'NewBankCiphKeyExponent' must not be set, when 'NewBankCiphKeyCertificate' is set."},
}};

// The values a message index may take. `accepted` has room for the longest list, and `count` tells
// how many places are filled; the remaining ones are empty views that must not be compared, or an
// empty value would match.
struct IndexRule {
    std::string_view name;
    std::array<std::string_view, 5> accepted;
    size_t count;
    std::string_view refusal;
};

constexpr std::array<IndexRule, 3> kSecoderMessageIndices = {{
    {ParamName::SecoderCardPinMessageIndex,
     {"00", "20", "30", "40", "50"},
     5,
     "Plugin parameter 'SecoderCardPinMessageIndex' contains invalid value."},
    {ParamName::SecoderSignaturePinMessageIndex,
     {"00", "10"},
     2,
     "Plugin parameter 'SecoderSignaturePinMessageIndex' contains invalid value."},
    {ParamName::SecoderTanPinMessageIndex,
     {"00", "10"},
     2,
     "Plugin parameter 'SecoderTanPinMessageIndex' contains invalid value."},
}};

// The modes in which a mode flag may appear. As in IndexRule, `count` limits the comparison to the
// filled places, so it has to be raised whenever a mode is added to the list.
struct FlagRule {
    std::string_view flag;
    std::array<std::string_view, 9> modes;
    size_t count;
};

constexpr std::array<FlagRule, 3> kModeFlagsPerMode = {{
    {ModeFlag::NoEfNotepadOnCard, {"login", "sign", "upload", "info", "changePin", "secMsg"}, 6},
    {ModeFlag::NoBankKeysOnMedium,
     {"login", "init", "sign", "upload", "info", "changePin", "changekey", "changekey2",
      "uploadKeys"},
     9},
    {ModeFlag::HidePluginInInfoMode, {"info", "chiptan"}, 2},
}};

// The same limit as the BankCode entry of kMaximumSizes, applied to each entry of BankCodeList.
// The refusal in checkBankCodeList() has the number 8 written into its text.
constexpr uint16_t kMaximumBankCodeLength = 8;
constexpr size_t kMaximumSecoderLines = 14;
// Applies to SigFragment in login mode; sign mode sets no such limit on it.
constexpr uint16_t kMaximumLoginFragmentLength = 136;

} // namespace

// Compares the undecoded text. An empty parameter passes under any limit, so a required parameter
// needs requireParameter() as well.
void InputParameterChecker::checkMaximumSize(std::string_view name, uint16_t maximum) const
{
    if (get(name).size() > maximum) {
        invalidFormat(quoted(name) + " exceeds maximum size(" + std::to_string(maximum) +
                      " characters).");
    }
}

void InputParameterChecker::checkNumeric(std::string_view name) const
{
    // Emptiness is tested first, so an optional number may be left out without depending on how
    // isNumeric() judges an empty text.
    const std::string value = get(name);
    if (!value.empty() && !Tools::isNumeric(value)) {
        invalidFormat(quoted(name) + " is not numerical.");
    }
}

void InputParameterChecker::requireParameter(std::string_view name) const
{
    if (!isSet(name)) {
        missing("Missing plugin parameter '" + std::string(name) + "'.");
    }
}

bool InputParameterChecker::isValidButtonOrder(std::string_view text)
{
    return static_cast<bool>(ButtonOrder::parse(text));
}

// Compares text, not numbers: "2" passes, while "02", "1,2" and "2,1" do not. For "2,1" the first
// entry matches, but a second one is left, so the last line answers false. An empty list stops at
// hasMoreTokens(), before nextToken() is called.
bool InputParameterChecker::isSecoderVersion2Only(std::string_view text)
{
    SecurityApi::StringTokenizer tokens{std::string(text), ','};
    if (!tokens.hasMoreTokens() || tokens.nextToken() != "2") {
        return false;
    }
    return !tokens.hasMoreTokens();
}

// The first failing rule throws, so this order decides which message the page gets when several
// rules are broken. Sizes come first, which also bounds the texts that later rules decode or
// compile: a PIN pattern has at most 30 bytes by the time checkPinRules() sees it.
void InputParameterChecker::checkAll() const
{
    checkMaximumSizes();
    checkNumbers();
    checkBankCodeList();
    checkNewBankKeys();
    checkPinRules();
    checkSecoderTransactionDescription();
    checkSecoderMessageIndices();
    checkBankKeysGivenOnce();
    checkSecoderVersionsNeedDescription();
    checkRequiredVersion();
    checkReturnUrl();
    checkModeFlagsPerMode();
    checkHiddenChipTan();
    checkButtonOrder();
}

void InputParameterChecker::checkMaximumSizes() const
{
    for (const SizeRule& rule : kMaximumSizes) {
        checkMaximumSize(rule.name, rule.maximum);
    }
}

void InputParameterChecker::checkNumbers() const
{
    for (const std::string_view name : kNumericParameters) {
        checkNumeric(name);
    }
}

// The list as a whole has no size limit here, just its entries. "12345678,1234" passes;
// "123456789" is refused for its length before its digits are looked at, and "1234567x" for not
// being numeric.
void InputParameterChecker::checkBankCodeList() const
{
    const std::string list = get(ParamName::BankCodeList);
    if (list.empty()) {
        return;
    }
    SecurityApi::StringTokenizer entries(list, ',');
    while (entries.hasMoreTokens()) {
        const std::string bankCode = entries.nextToken();
        if (bankCode.size() > kMaximumBankCodeLength) {
            invalidFormat(quoted(ParamName::BankCodeList) +
                          ": BankCode exceeds maximum size (8 characters).");
        }
        if (!Tools::isNumeric(bankCode)) {
            invalidFormat(quoted(ParamName::BankCodeList) + ": BankCode is not numerical.");
        }
    }
}

// These parameters carry a running number behind their name, so they cannot stand in the fixed
// tables. Numbering starts at 1: with a count of 2, the names ending in 1 and 2 are tested and a
// name ending in 3 is not looked at.
void InputParameterChecker::checkNewBankKeys() const
{
    for (int32_t n = 1; n <= parameters_->countNewBankKeys(); ++n) {
        const std::string suffix = std::to_string(n);
        const std::string number = std::string(ParamName::NewBankKeysSignKeyNumber) + suffix;
        const std::string version = std::string(ParamName::NewBankKeysSignKeyVersion) + suffix;
        checkMaximumSize(number, 3);
        checkNumeric(number);
        checkMaximumSize(version, 3);
        checkNumeric(version);
    }
}

// Tests that a pattern can be used as a regular expression at all, not what it accepts. The
// pattern is appended to the refusal, so the message shows the page's own text.
void InputParameterChecker::checkPinRules() const
{
    struct PinRule {
        std::string_view name;
        const char* refusal; // followed by the pattern
    };
    for (const PinRule& rule :
         {PinRule{ParamName::NewCardPinRegex,
                  "Plugin parameter 'NewCardPinRegex' contains invalid regular expression: "},
          PinRule{
              ParamName::NewSignaturePinRegex,
              "Plugin parameter 'NewSignaturePinRegex' contains invalid regular expression: "}}) {
        const std::string pattern = get(rule.name);
        if (!pattern.empty() && !Tools::isValidRegex(pattern)) {
            invalidFormat(rule.refusal + pattern);
        }
    }
}

void InputParameterChecker::checkSecoderTransactionDescription() const
{
    const std::string text = base64Decode(get(ParamName::SecoderTransactionDescription));
    SecurityApi::StringTokenizer lines(text, '\n',
                                       SecurityApi::StringTokenizer::KeepWhitespace |
                                           SecurityApi::StringTokenizer::KeepEmptyTokens);
    size_t count = 0;
    bool allEmpty = true;
    while (lines.hasMoreTokens()) {
        const std::string line = lines.nextToken();
        ++count;
        if (!SecurityApi::isSecoderDisplayText(line)) {
            invalidFormat(
                "Plugin parameter 'SecoderTransactionDescription' contains invalid character(s) in line " +
                std::to_string(count));
        }
        allEmpty = allEmpty && line.empty();
    }
    if (count > kMaximumSecoderLines) {
        invalidFormat(
            "Plugin parameter 'SecoderTransactionDescription' contains too many entries.");
    }
    // allEmpty starts as true and also holds for a text that is missing altogether. The test for a
    // non-empty text lets the missing description pass and refuses one made of line breaks alone.
    if (!text.empty() && allEmpty) {
        invalidFormat(
            "Plugin parameter 'SecoderTransactionDescription' contains only empty entries.");
    }
}

void InputParameterChecker::checkSecoderMessageIndices() const
{
    for (const IndexRule& rule : kSecoderMessageIndices) {
        // "00" is handed over as the fallback value and is in each of the three accepted lists, so
        // a parameter that yields the fallback passes.
        const std::string value = parameters_->get(rule.name, "00");
        bool accepted = false;
        for (size_t i = 0; i < rule.count; ++i) {
            accepted = accepted || value == rule.accepted[i];
        }
        if (!accepted) {
            invalidFormat(std::string(rule.refusal));
        }
    }
}

// A certificate together with either half of the other form is refused. Modulus and exponent
// without a certificate pass, as does a certificate alone; whether a key is needed at all is not
// decided here.
void InputParameterChecker::checkBankKeysGivenOnce() const
{
    for (const KeyPair& pair : kBankKeyPairs) {
        if (isSet(pair.certificate) && (isSet(pair.modulus) || isSet(pair.exponent))) {
            notAllowed(std::string(pair.refusal));
        }
    }
}

// Looks for entries instead of using isSet(): a SecoderVersions of "," is not empty but names no
// version, so it asks for no description.
void InputParameterChecker::checkSecoderVersionsNeedDescription() const
{
    if (hasEntries(get(ParamName::SecoderVersions)) &&
        !isSet(ParamName::SecoderTransactionDescription)) {
        notAllowed(
            "Plugin parameter 'SecoderTransactionDescription' must be set, when 'SecoderVersions' is set.");
    }
}

void InputParameterChecker::checkRequiredVersion() const
{
    const std::string required = get(ParamName::RequiredPluginVersion);
    if (!required.empty() && Tools::isVersionInsufficient(required)) {
        // Thrown directly because this exception takes its own return code, here 201, along with
        // the line and source name that the raise helpers otherwise supply.
        throw TerminatePluginException(201,
                                       "Plugin version (" + std::string(kPluginVersion) +
                                           ") insufficient. At least version " + required +
                                           " is required.",
                                       __LINE__, kSourceFile.text());
    }
}

void InputParameterChecker::checkReturnUrl() const
{
    if (!isSet(ParamName::ReturnURL)) {
        throw TerminatePluginException(901, "Missing plugin parameter 'ReturnURL'", __LINE__,
                                       kSourceFile.text());
    }
}

// A flag that is not set costs nothing; a set one must find the run's mode among its rule's modes.
// NoEfNotepadOnCard passes in "login" but is refused in "init", where NoBankKeysOnMedium is still
// allowed.
void InputParameterChecker::checkModeFlagsPerMode() const
{
    for (const FlagRule& rule : kModeFlagsPerMode) {
        if (!hasModeFlag(rule.flag)) {
            continue;
        }
        bool allowed = false;
        for (size_t i = 0; i < rule.count; ++i) {
            allowed = allowed || isMode(rule.modes[i]);
        }
        if (!allowed) {
            notAllowed("ModeFlag '" + std::string(rule.flag) + "' not allowed in mode '" +
                       getMode() + "'.");
        }
    }
}

// Narrows what checkModeFlagsPerMode() lets through: its table allows HidePluginInInfoMode in
// "info" and "chiptan", and here "chiptan" additionally needs ChipTanInfo. In "info" the flag
// stands alone.
void InputParameterChecker::checkHiddenChipTan() const
{
    if (hasModeFlag(ModeFlag::HidePluginInInfoMode) && isMode("chiptan") &&
        !hasModeFlag(ModeFlag::ChipTanInfo)) {
        notAllowed("In mode '" + getMode() + "': modeFlag 'HidePluginInInfoMode' is only " +
                   "allowed if mode flag 'ChipTanInfo' is set.");
    }
}

void InputParameterChecker::checkButtonOrder() const
{
    const std::string order = get(ParamName::ButtonOrder);
    if (!order.empty() && !isValidButtonOrder(order)) {
        invalidFormat(quoted(ParamName::ButtonOrder) + " has invalid value '" + order + "'.");
    }
}

void InputParameterChecker::checkXmlProperties(
    const SecurityApi::HeapObjectPtr<MsgResolver>& resolver) const
{
    if (!resolver) {
        return;
    }
    const std::string errorText = resolver->getErrorText();
    if (!errorText.empty()) {
        invalidFormat(quoted(ParamName::Messages) +
                      " is not a valid XML-Properties format: " + errorText);
    }
}

// A null factory skips the test, so a method name is then accepted unexamined; an empty parameter
// passes as well.
void InputParameterChecker::checkSecurityMethod(
    const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& factory) const
{
    const std::string method = get(ParamName::SecurityMethod);
    if (!method.empty() && factory && !factory->isValidSecurityMethod(method)) {
        invalidFormat("Plugin parameter 'SecurityMethod' contains invalid security method: " +
                      method);
    }
}

// --- mode checks ---

void InputParameterChecker::checkModeParameters(std::string_view expectedMode,
                                                ModeCheckOptions options,
                                                int32_t protocolFamily) const
{
    // With this passed, the run's mode and the caller's mode agree, and the branches below may ask
    // for either. A mode without a branch, such as "init" or "info", has no further rules here.
    if (!isMode(expectedMode)) {
        invalidFormat("Invalid plugin parameter: mode=" + getMode());
    }
    if (isMode("sign") || isMode("login")) {
        checkSignAndLogin(options, protocolFamily);
    } else if (isMode("secMsg")) {
        checkSecMsg();
    } else if (isMode("upload")) {
        checkUpload(options, protocolFamily);
    } else if (isMode("chiptan")) {
        checkChipTan();
    }
}

bool InputParameterChecker::hasNoBankDataFlag() const
{
    return hasModeFlag(ModeFlag::NoEfNotepadOnCard) || hasModeFlag(ModeFlag::NoBankKeysOnMedium);
}

// Any one of three signs is enough: reader class "S", a description, or at least one version.
// Callers use it to refuse the run where a Secoder cannot be used.
bool InputParameterChecker::isSecoderRequested() const
{
    return get(ParamName::MinimalCardReaderClass) == "S" ||
           isSet(ParamName::SecoderTransactionDescription) ||
           hasEntries(get(ParamName::SecoderVersions));
}

void InputParameterChecker::refuseNoBankDataFlagsOutsideSecoder2() const
{
    for (const std::string_view flag :
         {ModeFlag::NoEfNotepadOnCard, ModeFlag::NoBankKeysOnMedium}) {
        if (hasModeFlag(flag)) {
            notAllowed("ModeFlag '" + std::string(flag) +
                       "' not allowed for non secoder 2 signatures");
        }
    }
}

void InputParameterChecker::checkSignAndLogin(const ModeCheckOptions& options,
                                              int32_t protocolFamily) const
{
    const bool sign = isMode("sign");
    const bool readerClassS = get(ParamName::MinimalCardReaderClass) == "S";

    // Bank data; a Secoder-2 signature may come without a bank signature.
    if (sign) {
        // All three conditions are needed. With class "S" and versions "1,2", or on a plug-in type
        // without Secoder support, the signature counts as an ordinary one and needs
        // BankSignature.
        const bool secoder2 = readerClassS &&
                              isSecoderVersion2Only(get(ParamName::SecoderVersions)) &&
                              options.secoderSupported == 1;
        if (secoder2) {
            // Trimmed, unlike isSet(): a BankSignature of blanks counts as missing here, and a
            // TransactionDescription of blanks does not count as given.
            if (Tools::trim(get(ParamName::BankSignature)).empty() &&
                !Tools::trim(get(ParamName::TransactionDescription)).empty()) {
                invalidFormat(quoted(ParamName::TransactionDescription) +
                              " must not be set if parameter 'BankSignature' is not set).");
            }
        } else {
            requireParameter(ParamName::BankSignature);
            if (protocolFamily != ProtocolFamily::EBICS) {
                // Outside EBICS both flags are refused at this point, so the following test finds
                // neither and CountryCode and BankCode are required. Under EBICS, or for a Secoder
                // 2 signature, a flag can still waive them.
                refuseNoBankDataFlagsOutsideSecoder2();
            }
        }
        if (!hasNoBankDataFlag()) {
            requireParameter(ParamName::CountryCode);
            requireParameter(ParamName::BankCode);
        }
    } else if (!hasNoBankDataFlag()) {
        // Login is less strict than signing: one fixed bank code, a list or a pattern will do,
        // since each of them narrows down the bank.
        requireParameter(ParamName::CountryCode);
        if (!isSet(ParamName::BankCode) && !isSet(ParamName::BankCodeList) &&
            !isSet(ParamName::BankCodePattern)) {
            missing("Missing plugin parameter 'BankCode' or 'BankCodeList' or 'BankCodePattern'.");
        }
    }

    // What is signed.
    if (sign) {
        const bool fragments = isSet(ParamName::SigFragment) || isSet(ParamName::HashFragment);
        const bool hashValue = isSet(ParamName::SigHashValue);
        const bool hashValueList = isSet(ParamName::SigHashValueList);
        // HashFragment alone is not enough, so SigFragment is asked for by itself and not through
        // `fragments`. After the three tests exactly one of SigFragment, SigHashValue and
        // SigHashValueList is set, and HashFragment can only accompany SigFragment.
        if (!isSet(ParamName::SigFragment) && !hashValue && !hashValueList) {
            missing(
                "Missing plugin parameter 'SigFragment' or 'SigHashValue' or 'SigHashValueList'.");
        }
        if ((hashValue || hashValueList) && fragments) {
            notAllowed(
                "Plugin parameter 'SigFragment' and 'HashFragment' must not be set, when 'SigHashValue' or 'SigHashValueList' is set.");
        }
        if (hashValue && hashValueList) {
            notAllowed(
                "Plugin parameter 'SigHashValueList' must not be set, when 'SigHashValue' is set.");
        }
    } else {
        requireParameter(ParamName::SigFragment);
        checkMaximumSize(ParamName::SigFragment, kMaximumLoginFragmentLength);
    }

    if (options.digitalSignatureSupported == 0 && hasModeFlag(ModeFlag::CreateDigitalSignature)) {
        notAllowed("Digital signatures according to A00x are not supported by this plugin type.");
    }

    if (options.secoderSupported == 1) {
        // Tests the decoded text, so a description that decodes to nothing counts as missing
        // although isSet() would accept it.
        if (base64Decode(get(ParamName::SecoderTransactionDescription)).empty() && readerClassS) {
            invalidFormat(
                "Secoder card reader requested but plugin parameter 'SecoderTransactionDescription' missing");
        }
        // With class "S" the TransactionDescription stays optional. This has to agree with the
        // Secoder 2 rule above, which forbids it when there is no bank signature; requiring it
        // here would leave such a run no valid combination.
        if (!readerClassS) {
            requireParameter(ParamName::TransactionDescription);
        }
    } else {
        if (isSecoderRequested()) {
            invalidFormat("Secoder not supported by this plugin");
        }
        requireParameter(ParamName::TransactionDescription);
    }
}

// The parameters are asked for in the order listed, and the first missing one is named. That the
// timeout is a number is tested by checkAll() through kNumericParameters.
void InputParameterChecker::checkSecMsg() const
{
    for (const std::string_view name :
         {ParamName::SecMsgURL, ParamName::SecMsgFirstCommand, ParamName::SecMsgFirstCommandMessage,
          ParamName::SecMsgFirstCommandRef, ParamName::SecMsgTimeoutSeconds}) {
        requireParameter(name);
    }
}

void InputParameterChecker::checkUpload(const ModeCheckOptions& options,
                                        int32_t protocolFamily) const
{
    requireParameter(ParamName::BankSignature);
    // EBICS uploads need neither country nor bank code and may carry the two flags. In other
    // families the data are required and the flags refused.
    if (protocolFamily != ProtocolFamily::EBICS) {
        requireParameter(ParamName::CountryCode);
        requireParameter(ParamName::BankCode);
        refuseNoBankDataFlagsOutsideSecoder2();
    }
    if (isSet(ParamName::SigFragment)) {
        invalidFormat("SigFragment not allowed in upload mode");
    }
    if (isSet(ParamName::SigHashValue)) {
        invalidFormat("SigHashValue not allowed in upload mode");
    }
    if (isSet(ParamName::HashFragment)) {
        invalidFormat("HashFragment not allowed in upload mode");
    }
    if (options.digitalSignatureSupported == 0 && hasModeFlag(ModeFlag::CreateDigitalSignature)) {
        notAllowed("Digital signatures according to A00x are not supported in this plugin type.");
    }
    // A Secoder request is refused in either case; the capability only selects the wording, so
    // that the page learns whether the plug-in type or the mode is the reason.
    if (isSecoderRequested()) {
        invalidFormat(options.secoderSupported == 0 ? "Secoder not supported by this plugin"
                                                    : "Secoder not supported in upload mode");
    }
}

// The challenge and the single fields exclude each other. Without a challenge, HhdVersion and
// HhdStartCode are both needed, while the three display data remain optional. With ChipTanInfo
// set, none of this is tested, so a run may then come without any of these parameters.
void InputParameterChecker::checkChipTan() const
{
    if (hasModeFlag(ModeFlag::ChipTanInfo)) {
        return;
    }
    const bool challenge = isSet(ParamName::HhdChallenge);
    if (challenge && (isSet(ParamName::HhdVersion) || isSet(ParamName::HhdStartCode) ||
                      isSet(ParamName::HhdDisplayData1) || isSet(ParamName::HhdDisplayData2) ||
                      isSet(ParamName::HhdDisplayData3))) {
        notAllowed(
            "Plugin parameters HhdVersion, HhdStartCode, HhdDisplayData1,2,3 are not allowed if HhdChallenge is given");
    }
    if (!challenge && (!isSet(ParamName::HhdVersion) || !isSet(ParamName::HhdStartCode))) {
        missing(
            "Either the plugin parameters HhdChallenge or HhdVersion & HhdStartCode must be set.");
    }
}

} // namespace ZeroradaRudazazUdozar
