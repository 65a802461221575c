#pragma once

#include <array>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The names of the plug-in parameters that a bank's page hands over: the
// contract with the page, the same for every host. Names are compared
// exactly (case-sensitive).
namespace ParamName {

inline constexpr std::string_view AdditionalPostData = "AdditionalPostData";
inline constexpr std::string_view BackgroundColour1 = "BackgroundColour1";
inline constexpr std::string_view BackgroundColour2 = "BackgroundColour2";
inline constexpr std::string_view BankCiphKeyCertificate = "BankCiphKeyCertificate";
inline constexpr std::string_view BankCiphKeyExponent = "BankCiphKeyExponent";
inline constexpr std::string_view BankCiphKeyModulus = "BankCiphKeyModulus";
inline constexpr std::string_view BankCiphKeyName = "BankCiphKeyName";
inline constexpr std::string_view BankCiphKeyNumber = "BankCiphKeyNumber";
inline constexpr std::string_view BankCiphKeyVersion = "BankCiphKeyVersion";
inline constexpr std::string_view BankCode = "BankCode";
inline constexpr std::string_view BankCodeList = "BankCodeList";
inline constexpr std::string_view BankCodePattern = "BankCodePattern";
inline constexpr std::string_view BankSignature = "BankSignature";
inline constexpr std::string_view BankSignKeyCertificate = "BankSignKeyCertificate";
inline constexpr std::string_view BankSignKeyExponent = "BankSignKeyExponent";
inline constexpr std::string_view BankSignKeyModulus = "BankSignKeyModulus";
inline constexpr std::string_view BankSignKeyName = "BankSignKeyName";
inline constexpr std::string_view BankSignKeyNumber = "BankSignKeyNumber";
inline constexpr std::string_view BankSignKeyVersion = "BankSignKeyVersion";
inline constexpr std::string_view ButtonOrder = "ButtonOrder";
inline constexpr std::string_view CancelURL = "CancelURL";
inline constexpr std::string_view CardPinLabel = "CardPinLabel";
inline constexpr std::string_view CardTypes = "CardTypes";
inline constexpr std::string_view CID = "CID";
inline constexpr std::string_view CIDRegex = "CIDRegex";
inline constexpr std::string_view CommunicationAddress = "CommunicationAddress";
inline constexpr std::string_view CountryCode = "CountryCode";
inline constexpr std::string_view CustSysID = "CustSysID";
inline constexpr std::string_view DiskType = "DiskType";
inline constexpr std::string_view FontSize = "FontSize";
inline constexpr std::string_view GuiFixedFontName = "GuiFixedFontName";
inline constexpr std::string_view GuiFontName = "GuiFontName";
inline constexpr std::string_view GuiFontAttributes = "GuiFontAttributes";
inline constexpr std::string_view HashFragment = "HashFragment";
inline constexpr std::string_view HhdChallenge = "HhdChallenge";
inline constexpr std::string_view HhdVersion = "HhdVersion";
inline constexpr std::string_view HhdStartCode = "HhdStartCode";
inline constexpr std::string_view HhdDisplayData1 = "HhdDisplayData1";
inline constexpr std::string_view HhdDisplayData2 = "HhdDisplayData2";
inline constexpr std::string_view HhdDisplayData3 = "HhdDisplayData3";
inline constexpr std::string_view Language = "Language";
inline constexpr std::string_view MediumType = "MediumType";
inline constexpr std::string_view Messages = "Messages";
inline constexpr std::string_view MinimalCardReaderClass = "MinimalCardReaderClass";
inline constexpr std::string_view Mode = "Mode";
inline constexpr std::string_view ModeFlags = "ModeFlags";
inline constexpr std::string_view NewBankCiphKeyCertificate = "NewBankCiphKeyCertificate";
inline constexpr std::string_view NewBankCiphKeyExponent = "NewBankCiphKeyExponent";
inline constexpr std::string_view NewBankCiphKeyModulus = "NewBankCiphKeyModulus";
inline constexpr std::string_view NewBankCiphKeyNumber = "NewBankCiphKeyNumber";
inline constexpr std::string_view NewBankCiphKeyVersion = "NewBankCiphKeyVersion";
inline constexpr std::string_view NewBankCode = "NewBankCode";
inline constexpr std::string_view NewBankSignKeyCertificate = "NewBankSignKeyCertificate";
inline constexpr std::string_view NewBankSignKeyExponent = "NewBankSignKeyExponent";
inline constexpr std::string_view NewBankSignKeyModulus = "NewBankSignKeyModulus";
inline constexpr std::string_view NewBankSignKeyNumber = "NewBankSignKeyNumber";
inline constexpr std::string_view NewBankSignKeyVersion = "NewBankSignKeyVersion";
inline constexpr std::string_view NewCardPinRegex = "NewCardPinRegex";
inline constexpr std::string_view NewCardPinRegexDescription = "NewCardPinRegexDescription";
inline constexpr std::string_view NewCommunicationAddress = "NewCommunicationAddress";
inline constexpr std::string_view NewCountryCode = "NewCountryCode";
inline constexpr std::string_view NewPinRegex = "NewPinRegex";
inline constexpr std::string_view NewPinRegexDescription = "NewPinRegexDescription";
inline constexpr std::string_view NewSignaturePinRegex = "NewSignaturePinRegex";
inline constexpr std::string_view NewSignaturePinRegexDescription =
    "NewSignaturePinRegexDescription";
inline constexpr std::string_view NewUserID = "NewUserID";
inline constexpr std::string_view NewUserSignKeyBitLength = "NewUserSignKeyBitLength";
inline constexpr std::string_view NewUserDigSignKeyBitLength = "NewUserDigSignKeyBitLength";
inline constexpr std::string_view OrderType = "OrderType";
inline constexpr std::string_view PinLabel = "PinLabel";
inline constexpr std::string_view PluginGui = "PluginGui";
inline constexpr std::string_view RequiredPluginVersion = "RequiredPluginVersion";
inline constexpr std::string_view ReturnTarget = "ReturnTarget";
inline constexpr std::string_view ReturnURL = "ReturnURL";
inline constexpr std::string_view SecMsgFirstCommand = "SecMsgFirstCommand";
inline constexpr std::string_view SecMsgFirstCommandMessage = "SecMsgFirstCommandMessage";
inline constexpr std::string_view SecMsgFirstCommandRef = "SecMsgFirstCommandRef";
inline constexpr std::string_view SecMsgTimeoutSeconds = "SecMsgTimeoutSeconds";
inline constexpr std::string_view SecMsgURL = "SecMsgURL";
inline constexpr std::string_view SecoderTransactionDescription = "SecoderTransactionDescription";
inline constexpr std::string_view SecoderUnconfirmedChallenge = "SecoderUnconfirmedChallenge";
inline constexpr std::string_view SecoderVersions = "SecoderVersions";
inline constexpr std::string_view SecoderCardPinMessageIndex = "SecoderCardPinMessageIndex";
inline constexpr std::string_view SecoderSignaturePinMessageIndex =
    "SecoderSignaturePinMessageIndex";
inline constexpr std::string_view SecoderTanPinMessageIndex = "SecoderTanPinMessageIndex";
inline constexpr std::string_view SecurityMethod = "SecurityMethod";
inline constexpr std::string_view SecurityMethodList = "SecurityMethodList";
inline constexpr std::string_view SigFragment = "SigFragment";
inline constexpr std::string_view SigHashValue = "SigHashValue";
inline constexpr std::string_view SigHashValueList = "SigHashValueList";
inline constexpr std::string_view SignaturePinLabel = "SignaturePinLabel";
inline constexpr std::string_view SignButtonLabel = "SignButtonLabel";
inline constexpr std::string_view TanPinLabel = "TanPinLabel";
inline constexpr std::string_view TextColour1 = "TextColour1";
inline constexpr std::string_view TextColour2 = "TextColour2";
inline constexpr std::string_view TransactionDescription = "TransactionDescription";
inline constexpr std::string_view Type = "Type";
inline constexpr std::string_view UserID = "UserID";
inline constexpr std::string_view UserIDText = "UserIDText";
inline constexpr std::string_view UserName = "UserName";
inline constexpr std::string_view UserEmail = "UserEmail";
inline constexpr std::string_view UserSignKeyCertSha1Digest = "UserSignKeyCertSha1Digest";
inline constexpr std::string_view ZoomReferenceHeight = "ZoomReferenceHeight";
inline constexpr std::string_view ZoomReferenceWidth = "ZoomReferenceWidth";

// Base names of the numbered parameters: the base name followed by the group
// number in decimal without leading zeros, counted from 1 (OrderData1,
// NewBankKeysSignKeyNumber12). They are not in the plain table below.
inline constexpr std::string_view NewBankKeysSignature = "NewBankKeysSignature";
inline constexpr std::string_view NewBankKeysSignKeyNumber = "NewBankKeysSignKeyNumber";
inline constexpr std::string_view NewBankKeysSignKeyVersion = "NewBankKeysSignKeyVersion";
inline constexpr std::string_view NewBankKeysSignKeyModulus = "NewBankKeysSignKeyModulus";
inline constexpr std::string_view NewBankKeysSignKeyExponent = "NewBankKeysSignKeyExponent";
inline constexpr std::string_view NewBankKeysSignKeyCertificate = "NewBankKeysSignKeyCertificate";
inline constexpr std::string_view OrderData = "OrderData";

} // namespace ParamName

// The plain parameter names in the order in which a host copies them from
// the page.
inline constexpr std::array<std::string_view, 104> kPlainParameterNames = {
    ParamName::AdditionalPostData,
    ParamName::BackgroundColour1,
    ParamName::BackgroundColour2,
    ParamName::BankCiphKeyCertificate,
    ParamName::BankCiphKeyExponent,
    ParamName::BankCiphKeyModulus,
    ParamName::BankCiphKeyName,
    ParamName::BankCiphKeyNumber,
    ParamName::BankCiphKeyVersion,
    ParamName::BankCode,
    ParamName::BankCodeList,
    ParamName::BankCodePattern,
    ParamName::BankSignature,
    ParamName::BankSignKeyCertificate,
    ParamName::BankSignKeyExponent,
    ParamName::BankSignKeyModulus,
    ParamName::BankSignKeyName,
    ParamName::BankSignKeyNumber,
    ParamName::BankSignKeyVersion,
    ParamName::ButtonOrder,
    ParamName::CancelURL,
    ParamName::CardPinLabel,
    ParamName::CardTypes,
    ParamName::CID,
    ParamName::CIDRegex,
    ParamName::CommunicationAddress,
    ParamName::CountryCode,
    ParamName::CustSysID,
    ParamName::DiskType,
    ParamName::FontSize,
    ParamName::GuiFixedFontName,
    ParamName::GuiFontName,
    ParamName::GuiFontAttributes,
    ParamName::HashFragment,
    ParamName::HhdChallenge,
    ParamName::HhdVersion,
    ParamName::HhdStartCode,
    ParamName::HhdDisplayData1,
    ParamName::HhdDisplayData2,
    ParamName::HhdDisplayData3,
    ParamName::Language,
    ParamName::MediumType,
    ParamName::Messages,
    ParamName::MinimalCardReaderClass,
    ParamName::Mode,
    ParamName::ModeFlags,
    ParamName::NewBankCiphKeyCertificate,
    ParamName::NewBankCiphKeyExponent,
    ParamName::NewBankCiphKeyModulus,
    ParamName::NewBankCiphKeyNumber,
    ParamName::NewBankCiphKeyVersion,
    ParamName::NewBankCode,
    ParamName::NewBankSignKeyCertificate,
    ParamName::NewBankSignKeyExponent,
    ParamName::NewBankSignKeyModulus,
    ParamName::NewBankSignKeyNumber,
    ParamName::NewBankSignKeyVersion,
    ParamName::NewCardPinRegex,
    ParamName::NewCardPinRegexDescription,
    ParamName::NewCommunicationAddress,
    ParamName::NewCountryCode,
    ParamName::NewPinRegex,
    ParamName::NewPinRegexDescription,
    ParamName::NewSignaturePinRegex,
    ParamName::NewSignaturePinRegexDescription,
    ParamName::NewUserID,
    ParamName::NewUserSignKeyBitLength,
    ParamName::NewUserDigSignKeyBitLength,
    ParamName::OrderType,
    ParamName::PinLabel,
    ParamName::PluginGui,
    ParamName::RequiredPluginVersion,
    ParamName::ReturnTarget,
    ParamName::ReturnURL,
    ParamName::SecMsgFirstCommand,
    ParamName::SecMsgFirstCommandMessage,
    ParamName::SecMsgFirstCommandRef,
    ParamName::SecMsgTimeoutSeconds,
    ParamName::SecMsgURL,
    ParamName::SecoderTransactionDescription,
    ParamName::SecoderUnconfirmedChallenge,
    ParamName::SecoderVersions,
    ParamName::SecoderCardPinMessageIndex,
    ParamName::SecoderSignaturePinMessageIndex,
    ParamName::SecoderTanPinMessageIndex,
    ParamName::SecurityMethod,
    ParamName::SecurityMethodList,
    ParamName::SigFragment,
    ParamName::SigHashValue,
    ParamName::SigHashValueList,
    ParamName::SignaturePinLabel,
    ParamName::SignButtonLabel,
    ParamName::TanPinLabel,
    ParamName::TextColour1,
    ParamName::TextColour2,
    ParamName::TransactionDescription,
    ParamName::Type,
    ParamName::UserID,
    ParamName::UserIDText,
    ParamName::UserName,
    ParamName::UserEmail,
    ParamName::UserSignKeyCertSha1Digest,
    ParamName::ZoomReferenceHeight,
    ParamName::ZoomReferenceWidth,
};

// The flags that may stand in the comma list "ModeFlags". Which flags a mode
// allows is the parameter checker's business; what each does, the reader's.
namespace ModeFlag {

inline constexpr std::string_view ActivateUserKeys = "ActivateUserKeys";
inline constexpr std::string_view ActivateNewUserKeys = "ActivateNewUserKeys";
inline constexpr std::string_view AdjustGuiControlsUnderMessageArea =
    "AdjustGuiControlsUnderMessageArea";
inline constexpr std::string_view ChangeCardPin = "ChangeCardPin";
inline constexpr std::string_view ChangeSignaturePin = "ChangeSignaturePin";
inline constexpr std::string_view ChangeUserID = "ChangeUserID";
inline constexpr std::string_view ChipTanInfo = "ChipTanInfo";
inline constexpr std::string_view ChipTanConfirmationStep = "ChipTanConfirmationStep";
inline constexpr std::string_view CreateDigitalSignature = "CreateDigitalSignature";
inline constexpr std::string_view CreateA00xSignature = "CreateA00xSignature";
inline constexpr std::string_view DisableAnnexACorrection = "DisableAnnexACorrection";
inline constexpr std::string_view DoNotSendUserKeys = "DoNotSendUserKeys";
inline constexpr std::string_view DoNotTryStandardTerminalCode = "DoNotTryStandardTerminalCode";
inline constexpr std::string_view ForceSendUserKeys = "ForceSendUserKeys";
inline constexpr std::string_view GenerateUserDigSignKey = "GenerateUserDigSignKey";
inline constexpr std::string_view HideBankInformation = "HideBankInformation";
inline constexpr std::string_view HidePluginInInfoMode = "HidePluginInInfoMode";
inline constexpr std::string_view HideTransactionDescriptionForSecoder =
    "HideTransactionDescriptionForSecoder";
inline constexpr std::string_view IgnoreGuiParameters = "IgnoreGuiParameters";
inline constexpr std::string_view NoBankKeysOnMedium = "NoBankKeysOnMedium";
inline constexpr std::string_view NoCancelButton = "NoCancelButton";
inline constexpr std::string_view NoEfNotepadOnCard = "NoEfNotepadOnCard";
inline constexpr std::string_view NoPinChangedConfirmation = "NoPinChangedConfirmation";
inline constexpr std::string_view SetNonStandardTerminalCodeForInitialCard =
    "SetNonStandardTerminalCodeForInitialCard";
inline constexpr std::string_view SkipInsertCardStep = "SkipInsertCardStep";
inline constexpr std::string_view SkipInitialButtonPress = "SkipInitialButtonPress";
inline constexpr std::string_view SkipUserIniLetter = "SkipUserIniLetter";
inline constexpr std::string_view StartResponseParamNameWithLowerCase =
    "StartResponseParamNameWithLowerCase";
inline constexpr std::string_view SuppressBlockedCardResponse = "SuppressBlockedCardResponse";
inline constexpr std::string_view SuppressTransportPinWarning = "SuppressTransportPinWarning";
inline constexpr std::string_view TryNonStandardTerminalCode = "TryNonStandardTerminalCode";
inline constexpr std::string_view TryNonStandardTerminalCodeFirst =
    "TryNonStandardTerminalCodeFirst";
inline constexpr std::string_view UseExistingFile = "UseExistingFile";
inline constexpr std::string_view ChangeAllTransportPins = "ChangeAllTransportPins";
inline constexpr std::string_view DisplayChangePinButton = "DisplayChangePinButton";
inline constexpr std::string_view SuppressBlockedCardUnlockWithPuk =
    "SuppressBlockedCardUnlockWithPuk";
inline constexpr std::string_view NoSecoderCID = "NoSecoderCID";
inline constexpr std::string_view NoSecoderReaderID = "NoSecoderReaderID";
inline constexpr std::string_view RequireUserSignKeyCertificate = "RequireUserSignKeyCertificate";
inline constexpr std::string_view InvalidatePuk = "InvalidatePuk";
inline constexpr std::string_view UseCardReaderInSharedMode = "UseCardReaderInSharedMode";
inline constexpr std::string_view ReturnWrongPassword = "ReturnWrongPassword";

} // namespace ModeFlag

inline constexpr std::array<std::string_view, 42> kModeFlags = {
    ModeFlag::ActivateUserKeys,
    ModeFlag::ActivateNewUserKeys,
    ModeFlag::AdjustGuiControlsUnderMessageArea,
    ModeFlag::ChangeCardPin,
    ModeFlag::ChangeSignaturePin,
    ModeFlag::ChangeUserID,
    ModeFlag::ChipTanInfo,
    ModeFlag::ChipTanConfirmationStep,
    ModeFlag::CreateDigitalSignature,
    ModeFlag::CreateA00xSignature,
    ModeFlag::DisableAnnexACorrection,
    ModeFlag::DoNotSendUserKeys,
    ModeFlag::DoNotTryStandardTerminalCode,
    ModeFlag::ForceSendUserKeys,
    ModeFlag::GenerateUserDigSignKey,
    ModeFlag::HideBankInformation,
    ModeFlag::HidePluginInInfoMode,
    ModeFlag::HideTransactionDescriptionForSecoder,
    ModeFlag::IgnoreGuiParameters,
    ModeFlag::NoBankKeysOnMedium,
    ModeFlag::NoCancelButton,
    ModeFlag::NoEfNotepadOnCard,
    ModeFlag::NoPinChangedConfirmation,
    ModeFlag::SetNonStandardTerminalCodeForInitialCard,
    ModeFlag::SkipInsertCardStep,
    ModeFlag::SkipInitialButtonPress,
    ModeFlag::SkipUserIniLetter,
    ModeFlag::StartResponseParamNameWithLowerCase,
    ModeFlag::SuppressBlockedCardResponse,
    ModeFlag::SuppressTransportPinWarning,
    ModeFlag::TryNonStandardTerminalCode,
    ModeFlag::TryNonStandardTerminalCodeFirst,
    ModeFlag::UseExistingFile,
    ModeFlag::ChangeAllTransportPins,
    ModeFlag::DisplayChangePinButton,
    ModeFlag::SuppressBlockedCardUnlockWithPuk,
    ModeFlag::NoSecoderCID,
    ModeFlag::NoSecoderReaderID,
    ModeFlag::RequireUserSignKeyCertificate,
    ModeFlag::InvalidatePuk,
    ModeFlag::UseCardReaderInSharedMode,
    ModeFlag::ReturnWrongPassword,
};

} // namespace ZeroradaRudazazUdozar
