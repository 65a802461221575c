/*
 * Maps symbolic message names to stable integer ids and declares the two lookups that turn an id
 * into its key name or its text. The ids live in one X-macro list, which is expanded further down
 * into constants in the MsgId namespace; a caller passes such a constant to catalogueText together
 * with a language index, or to msgKeyName for the key. kMessageCount is the highest id plus one,
 * not the number of rows: ids run from 0 to 265 with 110 left out, so the list has 265 rows. A
 * message appended with id 266 therefore also needs the count raised to 267.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The built-in message catalogue: every text the system shows is one of
// these messages, with a key name (how pages name it in custom texts and
// look parameters) and a text in English, German, French, Spanish and
// Italian. Texts are UTF-8; placeholders are written "${name}".

inline constexpr int32_t kMessageCount = 266;

// The message ids, named after their keys. The catalogue checks at compile
// time that the row of each id carries the key of the id's name.
#define ZS_MSG_IDS(X)                                                                              \
    X(InputFieldTransportPinLabel, 0)                                                              \
    X(InputFieldTransportPinPlaceholder, 1)                                                        \
    X(InputFieldNewPinLabel, 2)                                                                    \
    X(InputFieldNewPinPlaceholder, 3)                                                              \
    X(InputFieldOldPinLabel, 4)                                                                    \
    X(InputFieldOldPinPlaceholder, 5)                                                              \
    X(InputFieldPinLabel, 6)                                                                       \
    X(InputFieldPinPlaceholder, 7)                                                                 \
    X(InputFieldUserIdLabel, 8)                                                                    \
    X(InputFieldUserIdPlaceholder, 9)                                                              \
    X(ComboBoxAccountLabel, 10)                                                                    \
    X(StandardButtonWidthText, 11)                                                                 \
    X(ButtonTextNext, 12)                                                                          \
    X(ButtonTextConfirmChipTan, 13)                                                                \
    X(ButtonTextBack, 14)                                                                          \
    X(ButtonTextCancel, 15)                                                                        \
    X(ButtonTextOk, 16)                                                                            \
    X(ButtonTextRetry, 17)                                                                         \
    X(ButtonTextSign, 18)                                                                          \
    X(ButtonTextDetails, 19)                                                                       \
    X(ButtonTextCopy, 20)                                                                          \
    X(ButtonTextChange, 21)                                                                        \
    X(ButtonTextInit, 22)                                                                          \
    X(ButtonTextAccept, 23)                                                                        \
    X(ButtonTextReject, 24)                                                                        \
    X(ButtonTextCreateNew, 25)                                                                     \
    X(ButtonTextUseExisting, 26)                                                                   \
    X(ButtonTextBrowse, 27)                                                                        \
    X(ButtonTextPrint, 28)                                                                         \
    X(ButtonTextChangeTransportPin, 29)                                                            \
    X(ButtonTextChangePin, 30)                                                                     \
    X(ButtonTextNextRecord, 31)                                                                    \
    X(ButtonTextLastRecord, 32)                                                                    \
    X(ButtonTextChangeCardPin, 33)                                                                 \
    X(ButtonTextChangeSignaturePin, 34)                                                            \
    X(UserId, 35)                                                                                  \
    X(PIN, 36)                                                                                     \
    X(CardPIN, 37)                                                                                 \
    X(SignaturePIN, 38)                                                                            \
    X(TanPIN, 39)                                                                                  \
    X(Puk, 40)                                                                                     \
    X(AllFiles, 41)                                                                                \
    X(RdhKeyFiles, 42)                                                                             \
    X(Pkcs12KeyFiles, 43)                                                                          \
    X(TransactionFiles, 44)                                                                        \
    X(IniLetterPrintJobName, 45)                                                                   \
    X(DispatchNoteJobName, 46)                                                                     \
    X(PleaseChangeUserId, 47)                                                                      \
    X(ErrorPleaseReEnterUserIdWasWrong, 48)                                                        \
    X(SendingData, 49)                                                                             \
    X(SendingAbort, 50)                                                                            \
    X(SigningOrder, 51)                                                                            \
    X(VerifyingBankSignature, 52)                                                                  \
    X(WritingUserId, 53)                                                                           \
    X(GeneratingKeys, 54)                                                                          \
    X(PleaseEnterOldPinStep, 55)                                                                   \
    X(PleaseEnterNewPinStep, 56)                                                                   \
    X(PleaseEnterNewPinAgainStep, 57)                                                              \
    X(PinChangeSuccessfull, 58)                                                                    \
    X(PleaseEnterNewPin, 59)                                                                       \
    X(PleaseEnterNewPinAgain, 60)                                                                  \
    X(TransportPinChangeSuccessfull, 61)                                                           \
    X(CardPinInitializedSuccessfully, 62)                                                          \
    X(Quitting, 63)                                                                                \
    X(ErrorProtocolGenerated, 64)                                                                  \
    X(ErrorProtocolCopiedToClipboard, 65)                                                          \
    X(UpdatingBankKeys, 66)                                                                        \
    X(ChangingPin, 67)                                                                             \
    X(UpdatingAccountData, 68)                                                                     \
    X(PrintingIniLetter, 69)                                                                       \
    X(IniLetterWillBePrinted, 70)                                                                  \
    X(IniLetterPrintedSuccessfully, 71)                                                            \
    X(ConfirmBankKeyHashValue, 72)                                                                 \
    X(EmptyAccount, 73)                                                                            \
    X(EmptyUser, 74)                                                                               \
    X(SelectedUploadFile, 75)                                                                      \
    X(SelectUploadFile, 76)                                                                        \
    X(ReadingFile, 77)                                                                             \
    X(DispatchNote, 78)                                                                            \
    X(DispatchNotePrintedSuccessfully, 79)                                                         \
    X(DispatchNoteBeginOfFile, 80)                                                                 \
    X(DispatchNoteEndOfFile, 81)                                                                   \
    X(DispatchNoteBeginOfFileHex, 82)                                                              \
    X(DispatchNoteEndOfFileHex, 83)                                                                \
    X(DispatchNoteCreationDate, 84)                                                                \
    X(DispatchNoteExecutionDate, 85)                                                               \
    X(DispatchNoteMaturityDate, 86)                                                                \
    X(DispatchNoteNumberOfCRecords, 87)                                                            \
    X(DispatchNoteSumOfEuroAmounts, 88)                                                            \
    X(DispatchNoteSumOfAccountNumbers, 89)                                                         \
    X(DispatchNoteSumOfBankCodes, 90)                                                              \
    X(DispatchNoteBankCode, 91)                                                                    \
    X(DispatchNoteCustomerName, 92)                                                                \
    X(DispatchNoteAccountNumber, 93)                                                               \
    X(DispatchNoteNumberOfTRecords, 94)                                                            \
    X(DispatchNoteNumberOfPayments, 95)                                                            \
    X(DispatchNoteSumOfAllAmounts, 96)                                                             \
    X(DispatchNoteCustomerId, 97)                                                                  \
    X(DispatchNoteSequentialNumber, 98)                                                            \
    X(DispatchNoteFileId, 99)                                                                      \
    X(DispatchNoteCollectorReference, 100)                                                         \
    X(DispatchNoteFilename, 101)                                                                   \
    X(DispatchNoteDTAZVIndent, 102)                                                                \
    X(PleaseSelectAccountForInitialization, 103)                                                   \
    X(CompressingData, 104)                                                                        \
    X(EndSecMsg, 105)                                                                              \
    X(ErrorPinTimeout, 106)                                                                        \
    X(ErrorWrongPinLength, 107)                                                                    \
    X(ErrorUnclassifiedException, 108)                                                             \
    X(ErrorPluginDeactivated, 109)                                                                 \
    X(ErrorPluginNotCompletelyVisible, 111)                                                        \
    X(ErrorNewPinsAreNotEqual, 112)                                                                \
    X(ErrorWrongPIN, 113)                                                                          \
    X(ErrorPinFormatMismatch, 114)                                                                 \
    X(ErrorPinRegexMismatch, 115)                                                                  \
    X(ErrorAccessingFileName, 116)                                                                 \
    X(ErrorAccessingFile, 117)                                                                     \
    X(ErrorEmptyFileNameSelected, 118)                                                             \
    X(ErrorEmptyFileSelected, 119)                                                                 \
    X(ErrorInvalidDTAFile, 120)                                                                    \
    X(ErrorInvalidSEPAFile, 121)                                                                   \
    X(ErrorPrintingDispatchNoteFailed, 122)                                                        \
    X(ErrorPrintingIniLetterFailed, 123)                                                           \
    X(ErrorUserBreak, 124)                                                                         \
    X(ErrorBankKeyHashValueMismatch, 125)                                                          \
    X(ErrorOperationNotSupported, 126)                                                             \
    X(ErrorRequiredGtkVersionNotFound, 127)                                                        \
    X(ErrorSecMsgInvalidXml, 128)                                                                  \
    X(ErrorSecMsgInvalidCardCommand, 129)                                                          \
    X(ErrorSecMsgNetworkError, 130)                                                                \
    X(ErrorSecMsgNetworkTimeout, 131)                                                              \
    X(ErrorSecMsgServerError, 132)                                                                 \
    X(DiskPleaseEnterInitialPin, 133)                                                              \
    X(DiskPleaseReEnterInitialPin, 134)                                                            \
    X(DiskPleaseEnterUserId, 135)                                                                  \
    X(DiskIdentifyMedium, 136)                                                                     \
    X(DiskReadingMediumData, 137)                                                                  \
    X(DiskChangePin, 138)                                                                          \
    X(DiskSettingUpMedium, 139)                                                                    \
    X(DiskCreatingMedium, 140)                                                                     \
    X(DetailInfoWithBank, 141)                                                                     \
    X(DetailInfoWithUserId, 142)                                                                   \
    X(DetailInfoWithBankAndUserId, 143)                                                            \
    X(DiskInitDiskChooseNewOrExistingFile, 144)                                                    \
    X(DiskPleaseChooseFile, 145)                                                                   \
    X(DiskPleaseChooseCreateFile, 146)                                                             \
    X(DiskCreateFileName, 147)                                                                     \
    X(DiskUseFileName, 148)                                                                        \
    X(DiskInitDiskNewFile, 149)                                                                    \
    X(DiskInitDiskExistingFile, 150)                                                               \
    X(DiskInitDiskInProgress, 151)                                                                 \
    X(DiskSelectKeyFileName, 152)                                                                  \
    X(DiskSelectKeyFile, 153)                                                                      \
    X(DiskSelectNewKeyFileName, 154)                                                               \
    X(DiskSelectNewKeyFile, 155)                                                                   \
    X(DiskPleaseEnterUserIdForRdh1Disk, 156)                                                       \
    X(DiskMediumInitialisedSuccessfully, 157)                                                      \
    X(DiskAccountNotClearPleaseSelect, 158)                                                        \
    X(DiskPleaseEnterNewPinForNewMedium, 159)                                                      \
    X(DiskPleaseEnterNewPinAgainForNewMedium, 160)                                                 \
    X(ErrorDiskBankNotFoundOnMedium, 161)                                                          \
    X(ErrorDiskBankNotFoundOnMediumWithBank, 162)                                                  \
    X(ErrorDiskBankOrUserNotFoundOnMedium, 163)                                                    \
    X(ErrorDiskBankOrUserNotFoundOnMediumWithBank, 164)                                            \
    X(ErrorDiskInvalidBankSignature, 165)                                                          \
    X(ErrorDiskMalformedPinFixedLength, 166)                                                       \
    X(ErrorDiskMalformedPinVarLength, 167)                                                         \
    X(ErrorDiskMediumNotSupported, 168)                                                            \
    X(ErrorDiskWrongMedium, 169)                                                                   \
    X(ErrorDiskPinChangeNotSupported, 170)                                                         \
    X(ErrorDiskErrorAccessingKeyFile, 171)                                                         \
    X(ErrorDiskInvalidUserIdForRdh1Disk, 172)                                                      \
    X(CardPleaseInsertMedium, 173)                                                                 \
    X(ChipTanPleaseInsertMedium, 174)                                                              \
    X(CardPleaseEnterInitialPin, 175)                                                              \
    X(CardChangeTransportPinOnCardReader, 176)                                                     \
    X(CardInitializePinOnCardReader, 177)                                                          \
    X(CardPleaseEnterTransportPin, 178)                                                            \
    X(CardPleaseEnterUserId, 179)                                                                  \
    X(CardIdentifyMedium, 180)                                                                     \
    X(ChipTanIdentifyMedium, 181)                                                                  \
    X(CardPleaseEnterPinOnCardReader, 182)                                                         \
    X(CardPleaseEnterOldPinOnClass2CardReader, 183)                                                \
    X(CardPleaseEnterPukOnClass2CardReader, 184)                                                   \
    X(CardPleaseEnterNewPinOnClass2CardReader, 185)                                                \
    X(CardPleaseEnterNewPinAgainOnClass2CardReader, 186)                                           \
    X(CardPleasePayAttentationToCardReader, 187)                                                   \
    X(CardReadingMediumData, 188)                                                                  \
    X(ChipTanReadingMediumData, 189)                                                               \
    X(CardChangePin, 190)                                                                          \
    X(CardSettingUpMedium, 191)                                                                    \
    X(CardChangePinOnCardReader, 192)                                                              \
    X(CardChangePinAgainOnCardReader, 193)                                                         \
    X(CardInitCardTerminal, 194)                                                                   \
    X(ChipTanInitCardTerminal, 195)                                                                \
    X(CardInitCard, 196)                                                                           \
    X(CardInitCardInProgress, 197)                                                                 \
    X(CardMediumInitialisedSuccessfully, 198)                                                      \
    X(CardAccountNotClearPleaseSelect, 199)                                                        \
    X(CardConfirmMessageOnSecoder, 200)                                                            \
    X(ChipTanConfirmMessageOnDevice, 201)                                                          \
    X(CardProcessingUserConfirmation, 202)                                                         \
    X(ChipTanProcessingUserConfirmation, 203)                                                      \
    X(ChipTanConfirmChipTanLongMessage, 204)                                                       \
    X(ChipTanConfirmChipTanShortMessage, 205)                                                      \
    X(CardSelectPinToChange, 206)                                                                  \
    X(CardChangeCard, 207)                                                                         \
    X(CardPleaseInsertNewChipcard, 208)                                                            \
    X(ErrorCardWrongChipcardPleaseInsertNewChipcard, 209)                                          \
    X(ErrorCardWrongChipcardPleaseInsertNewChipcardOfSameType, 210)                                \
    X(CardPleaseInsertOldChipcardAgain, 211)                                                       \
    X(ErrorCardWrongChipcardPleaseInsertOldChipcardAgain, 212)                                     \
    X(CardPleaseEnterNewPinForNewMedium, 213)                                                      \
    X(CardPleaseEnterNewPinAgainForNewMedium, 214)                                                 \
    X(CardPinBlockedUnblockNow, 215)                                                               \
    X(CardUnblockPinOnCardReader, 216)                                                             \
    X(CardPinUnblockSuccessfull, 217)                                                              \
    X(ErrorCardBankNotFoundOnMedium, 218)                                                          \
    X(ErrorCardBankNotFoundOnMediumWithBank, 219)                                                  \
    X(ErrorCardBankOrUserNotFoundOnMedium, 220)                                                    \
    X(ErrorCardBankOrUserNotFoundOnMediumWithBank, 221)                                            \
    X(ErrorCardInvalidBankSignature, 222)                                                          \
    X(ErrorCardMalformedPinFixedLength, 223)                                                       \
    X(ErrorCardMalformedPinNumericFixedLength, 224)                                                \
    X(ErrorCardMalformedPinVarLength, 225)                                                         \
    X(ErrorCardMalformedPinNumericVarLength, 226)                                                  \
    X(ErrorCardMediumNotSupported, 227)                                                            \
    X(ErrorCardMediumNotSupportedButBlockedReadersFound, 228)                                      \
    X(ErrorChipTanMediumNotSupported, 229)                                                         \
    X(ErrorCardWrongMedium, 230)                                                                   \
    X(ErrorCardWrongMediumButBlockedReadersFound, 231)                                             \
    X(ErrorCardWrongPIN, 232)                                                                      \
    X(CardTriesLeft, 233)                                                                          \
    X(CardLastTry, 234)                                                                            \
    X(ErrorCardPinChangeNotSupported, 235)                                                         \
    X(ErrorCardBankKeyHashValueNotFound, 236)                                                      \
    X(ErrorCardNoActiveReadersFound, 237)                                                          \
    X(ErrorCardNoActiveButBlockedReadersFound, 238)                                                \
    X(ErrorCardCardReaderDoesNotFulfillSecurityRequirements, 239)                                  \
    X(ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound, 240)            \
    X(ErrorCardCardReaderConfigFileNot, 241)                                                       \
    X(ErrorCardCardReaderCommunicationError, 242)                                                  \
    X(ErrorCardCardReaderNotFound, 243)                                                            \
    X(ErrorCardCardReaderBlockedByOtherApplication, 244)                                           \
    X(ErrorCardDriverLoadingError, 245)                                                            \
    X(ErrorDllNameNone, 246)                                                                       \
    X(ErrorCardChipcardLocked, 247)                                                                \
    X(ErrorCardGeneralCardError, 248)                                                              \
    X(ErrorCardCardCommandErrorOrTransportPin, 249)                                                \
    X(ErrorCardTimeoutOrTransportPin, 250)                                                         \
    X(ErrorCardTransportPin, 251)                                                                  \
    X(ErrorCardErrorAccessingMedium, 252)                                                          \
    X(ErrorChipTanErrorAccessingMedium, 253)                                                       \
    X(ErrorCardDigitalSignatureNotSupported, 254)                                                  \
    X(ErrorCardNoFreeSpaceOnCard, 255)                                                             \
    X(ErrorCardCertificatesNotSupportedForCardChange, 256)                                         \
    X(ErrorCardSecoderCommandError, 257)                                                           \
    X(ErrorCardSecoderNotSupported, 258)                                                           \
    X(ErrorCardSecoderVisualisationTimeout, 259)                                                   \
    X(ErrorCardMalformedPukFixedLength, 260)                                                       \
    X(ErrorCardMalformedPukVarLength, 261)                                                         \
    X(SystemStoreInitDescription, 262)                                                             \
    X(ErrorSystemStoreErrorAccessingMedium, 263)                                                   \
    X(SystemStoreAmbiguousPleaseSelect, 264)                                                       \
    X(FROM_STRING, 265)

namespace MsgId {
// Turns one list row into one constant: X(ButtonTextOk, 16) becomes "inline constexpr int32_t
// ButtonTextOk = 16;". The semicolon belongs to this macro because the list puts no separator
// between its rows. The value comes from the number in the row and not from its position, so the
// jump from 109 to 111 shifts nothing, and moving a row leaves its id unchanged. A name used twice
// fails to compile as a redefinition, but a number used twice is accepted here and gives two
// constants with the same id. Being inline, each constant is one entity across all sources that
// include the header.
#define ZS_MSG_ID_CONSTANT(name, id) inline constexpr int32_t name = id;
// Expands the whole list at this point, so the row macro can be undefined right after, while
// ZS_MSG_IDS stays defined and can be expanded again with another row macro. The namespace keeps
// short names such as PIN, Puk and Quitting out of the enclosing scope, but it can't shield them
// from the preprocessor: a macro of the same name defined earlier would replace the entry. The
// constants are plain int32_t, so they reach the lookups without a cast, and so does any other
// integer. In the list, every row but the last needs its trailing backslash; a row added after
// FROM_STRING needs one put there first.
ZS_MSG_IDS(ZS_MSG_ID_CONSTANT)
#undef ZS_MSG_ID_CONSTANT
} // namespace MsgId

// The key name of an id; "unknown" for every id outside 0 to 265 and for
// the unassigned id 110.
std::string_view msgKeyName(int32_t id) noexcept;

// The text of an id in a language: index 1 German, 2 French, 3 Spanish,
// 4 Italian, English for 0 and every other value. "unknown" for ids
// outside the catalogue.
std::string_view catalogueText(int32_t id, int32_t languageIndex) noexcept;

} // namespace ZeroradaRudazazUdozar
