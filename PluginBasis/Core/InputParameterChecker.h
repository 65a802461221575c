#pragma once

#include "Common/Exceptions/Raise.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Dialog/MsgResolver.h"
#include "Dialog/Optional.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

class SecurityBoxFactory;

// What a mode's plug-in type can do, for the mode checks. Each flag is 0 or
// 1.
struct ModeCheckOptions {
    int32_t secoderSupported = 0;          // can use a Secoder card reader
    int32_t digitalSignatureSupported = 0; // can sign digitally (EBICS A00x)
    int32_t nonCardMedium = 0;             // key file or certificate store
};

// The contract with the bank's page: before a mode does any work, the
// plug-in parameters are tested against fixed rules, and the first rule
// that fails ends the run with an exception naming the parameter and the
// problem: MissingInputParameterException (return code 901),
// InvalidInputParameterFormatException (903),
// InputParameterNotAllowedException (904) or TerminatePluginException with
// its own code. The checker only reads. Made on the stack for one pass.
//
// A parameter is set when its text is not empty (blanks count as set);
// lengths are bytes of the text as handed over (Base64 for the parameters
// that travel so); the mode is compared lower-cased and trimmed, mode flags
// exactly; comma lists drop blanks around entries and empty entries.
class InputParameterChecker {
public:
    static constexpr std::string_view SourceFile = "PluginBasis/InputParameterChecker";

    explicit InputParameterChecker(SecurityApi::HeapObjectPtr<InputParameters> parameters)
        : parameters_(std::move(parameters))
    {
    }

    // The general checks of every run, in their fixed order: sizes,
    // numbers, the bank-code list, the numbered new bank keys, the PIN
    // rules, the Secoder description and message indices, bank keys given
    // twice, Secoder versions without description, the required version,
    // the return URL, mode flags per mode, the hidden chipTAN flag and the
    // button order.
    void checkAll() const;
    // "Messages" as the resolver read it: fails when the resolver kept an
    // error text.
    void checkXmlProperties(const SecurityApi::HeapObjectPtr<MsgResolver>& resolver) const;
    // "SecurityMethod", when set, must be one the mode's plug-in type can
    // use.
    void checkSecurityMethod(const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& factory) const;
    // The dialog's look parameters (from "PluginGui") must hold no error
    // text; their own text is reported before that of their images, which
    // getErrorText() of the look parameters already gives. Null passes.
    template <class LookParameters>
    void checkGuiParameters(const SecurityApi::HeapObjectPtr<LookParameters>& guiParameters) const
    {
        if (!guiParameters) {
            return;
        }
        const Optional<std::string> errorText = guiParameters->getErrorText();
        if (errorText) {
            SecurityApi::raise<InvalidInputParameterFormatException>(
                SecurityApi::ErrorSource(SourceFile.data()), *errorText);
        }
    }
    // The rules of the mode that the calling class implements, for its
    // plug-in type's capabilities and protocol family (0 HBCI, 1 EBICS,
    // 2 Secoder). The first rule: the run's mode must be `expectedMode`.
    void checkModeParameters(std::string_view expectedMode, ModeCheckOptions options,
                             int32_t protocolFamily) const;

    // The single rules, also used by the modes.
    void checkMaximumSize(std::string_view name, uint16_t maximum) const;
    void checkNumeric(std::string_view name) const;
    void requireParameter(std::string_view name) const;

    bool isMode(std::string_view mode) const { return parameters_->isMode(mode); }
    bool hasModeFlag(std::string_view flag) const { return parameters_->hasModeFlag(flag); }
    // The mode as the messages name it: lower-cased, trimmed, "sign" when
    // empty.
    std::string getMode() const { return parameters_->getMode(); }
    static bool isValidButtonOrder(std::string_view text);
    // True when the comma list has exactly one entry and that is "2".
    static bool isSecoderVersion2Only(std::string_view text);

private:
    std::string get(std::string_view name) const { return parameters_->get(name); }
    bool isSet(std::string_view name) const { return !get(name).empty(); }

    void checkMaximumSizes() const;
    void checkNumbers() const;
    void checkBankCodeList() const;
    void checkNewBankKeys() const;
    void checkPinRules() const;
    void checkSecoderTransactionDescription() const;
    void checkSecoderMessageIndices() const;
    void checkBankKeysGivenOnce() const;
    void checkSecoderVersionsNeedDescription() const;
    void checkRequiredVersion() const;
    void checkReturnUrl() const;
    void checkModeFlagsPerMode() const;
    void checkHiddenChipTan() const;
    void checkButtonOrder() const;

    void checkSignAndLogin(const ModeCheckOptions& options, int32_t protocolFamily) const;
    void checkSecMsg() const;
    void checkUpload(const ModeCheckOptions& options, int32_t protocolFamily) const;
    void checkChipTan() const;

    bool hasNoBankDataFlag() const;
    bool isSecoderRequested() const;
    void refuseNoBankDataFlagsOutsideSecoder2() const;

    SecurityApi::HeapObjectPtr<InputParameters> parameters_;
};

} // namespace ZeroradaRudazazUdozar
