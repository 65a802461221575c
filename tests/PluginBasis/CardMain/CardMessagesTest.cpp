// The messages of the card modes: for each catalogue key its id, the
// placeholders its English text uses, and the error flag, which the key's
// name decides.
#include "Dialog/MessageCatalogue.h"
#include "Dialog/Msg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// One expected catalogue entry. There is no field for the error flag because the test derives it
// from the key's prefix. The placeholders are a set, so their order in the text and any repeats
// make no difference.
struct Factory {
    int32_t id;
    std::string key;
    std::set<std::string> placeholders;
};

// Collects the names that stand between each "${" and the next "}". A text such as "${pinLabel}:
// ${step} of ${stepCount}" gives pinLabel, step and stepCount. A text without placeholders gives
// an empty set, which is what the rows with {} expect.
std::set<std::string> placeholdersOf(std::string_view text)
{
    std::set<std::string> names;
    // Each search starts at the position left in at, so the body has to move at forward before the
    // next round. It does so by setting it to the closing brace; left on the "${", find would
    // return the same place for ever.
    for (size_t at = text.find("${"); at != std::string_view::npos; at = text.find("${", at)) {
        const size_t end = text.find('}', at);
        // An opener without a closing brace ends the scan. The names found so far are kept and the
        // unfinished one is dropped, so a row that expects it fails in the comparison.
        if (end == std::string_view::npos) {
            break;
        }
        // The 2 skips the "${" itself. For "${step}" at position 0 the brace is at 6, so substr(2,
        // 4) yields "step". The name is copied into a string because the set outlives this scan of
        // the view.
        names.insert(std::string(text.substr(at + 2, end - at - 2)));
        at = end;
    }
    return names;
}

// Looks everything up by id and compares the result with the row, so a key that has moved to
// another number fails on its name. The checks are EXPECTs, which lets one run report every row
// that differs.
TEST(CardMessages, IdsKeysPlaceholdersAndErrorFlags)
{
    // The ids are written as plain numbers, not as MsgId constants, so a constant that is
    // renumbered cannot take the expectation along with it. The numbering has gaps, for instance
    // from 40 to 54, and ids in a gap are not checked here.
    const std::vector<Factory> table = {
        {36, "PIN", {}},
        {37, "CardPIN", {}},
        {38, "SignaturePIN", {}},
        {39, "TanPIN", {}},
        {40, "Puk", {}},
        {54, "GeneratingKeys", {}},
        {55, "PleaseEnterOldPinStep", {"step", "stepCount", "pinLabel"}},
        {56, "PleaseEnterNewPinStep", {"step", "stepCount", "pinLabel"}},
        {57, "PleaseEnterNewPinAgainStep", {"step", "stepCount", "pinLabel"}},
        {58, "PinChangeSuccessfull", {"pinLabel"}},
        {59, "PleaseEnterNewPin", {"pinLabel"}},
        {60, "PleaseEnterNewPinAgain", {"pinLabel"}},
        {61, "TransportPinChangeSuccessfull", {"pinLabel"}},
        {62, "CardPinInitializedSuccessfully", {"pinLabel"}},
        {66, "UpdatingBankKeys", {}},
        {106, "ErrorPinTimeout", {}},
        {107, "ErrorWrongPinLength", {}},
        {108, "ErrorUnclassifiedException", {}},
        {112, "ErrorNewPinsAreNotEqual", {"pinLabel"}},
        {114, "ErrorPinFormatMismatch", {"pinLabel"}},
        {115, "ErrorPinRegexMismatch", {"pinLabel", "regexDescription"}},
        {117, "ErrorAccessingFile", {}},
        {120, "ErrorInvalidDTAFile", {}},
        {121, "ErrorInvalidSEPAFile", {}},
        {124, "ErrorUserBreak", {}},
        {125, "ErrorBankKeyHashValueMismatch", {}},
        {126, "ErrorOperationNotSupported", {}},
        {161, "ErrorDiskBankNotFoundOnMedium", {}},
        {162, "ErrorDiskBankNotFoundOnMediumWithBank", {"bankCode"}},
        {163, "ErrorDiskBankOrUserNotFoundOnMedium", {"userIdLabel", "userId"}},
        {164, "ErrorDiskBankOrUserNotFoundOnMediumWithBank", {"bankCode", "userIdLabel", "userId"}},
        {166, "ErrorDiskMalformedPinFixedLength", {"pinLabel", "length"}},
        {167, "ErrorDiskMalformedPinVarLength", {"pinLabel", "minLength", "maxLength"}},
        {173, "CardPleaseInsertMedium", {}},
        {175, "CardPleaseEnterInitialPin", {"pinLabel"}},
        {176, "CardChangeTransportPinOnCardReader", {"pinLabel"}},
        {177, "CardInitializePinOnCardReader", {"pinLabel"}},
        {178, "CardPleaseEnterTransportPin", {"pinLabel"}},
        {180, "CardIdentifyMedium", {}},
        {182, "CardPleaseEnterPinOnCardReader", {"pinLabel"}},
        {183, "CardPleaseEnterOldPinOnClass2CardReader", {"pinLabel"}},
        {184, "CardPleaseEnterPukOnClass2CardReader", {"pinLabel"}},
        {185, "CardPleaseEnterNewPinOnClass2CardReader", {"pinLabel"}},
        {186, "CardPleaseEnterNewPinAgainOnClass2CardReader", {"pinLabel"}},
        {190, "CardChangePin", {"pinLabel"}},
        {191, "CardSettingUpMedium", {}},
        {192, "CardChangePinOnCardReader", {"pinLabel"}},
        {194, "CardInitCardTerminal", {}},
        {200, "CardConfirmMessageOnSecoder", {}},
        {201, "ChipTanConfirmMessageOnDevice", {}},
        {206, "CardSelectPinToChange", {}},
        {215, "CardPinBlockedUnblockNow", {"pinLabel"}},
        {216, "CardUnblockPinOnCardReader", {"pinLabel"}},
        {217, "CardPinUnblockSuccessfull", {"pinLabel"}},
        {218, "ErrorCardBankNotFoundOnMedium", {}},
        {219, "ErrorCardBankNotFoundOnMediumWithBank", {"bankCode"}},
        {220, "ErrorCardBankOrUserNotFoundOnMedium", {"userIdLabel", "userId"}},
        {221, "ErrorCardBankOrUserNotFoundOnMediumWithBank", {"bankCode", "userIdLabel", "userId"}},
        {222, "ErrorCardInvalidBankSignature", {}},
        {223, "ErrorCardMalformedPinFixedLength", {"pinLabel", "length"}},
        {224, "ErrorCardMalformedPinNumericFixedLength", {"pinLabel", "length"}},
        {225, "ErrorCardMalformedPinVarLength", {"pinLabel", "minLength", "maxLength"}},
        {226, "ErrorCardMalformedPinNumericVarLength", {"pinLabel", "minLength", "maxLength"}},
        {227, "ErrorCardMediumNotSupported", {}},
        {228, "ErrorCardMediumNotSupportedButBlockedReadersFound", {}},
        {230, "ErrorCardWrongMedium", {}},
        {231, "ErrorCardWrongMediumButBlockedReadersFound", {}},
        {232, "ErrorCardWrongPIN", {"pinLabel"}},
        {233, "CardTriesLeft", {"numTries"}},
        {234, "CardLastTry", {}},
        {235, "ErrorCardPinChangeNotSupported", {"pinLabel"}},
        {236, "ErrorCardBankKeyHashValueNotFound", {}},
        {237, "ErrorCardNoActiveReadersFound", {}},
        {238, "ErrorCardNoActiveButBlockedReadersFound", {}},
        {239, "ErrorCardCardReaderDoesNotFulfillSecurityRequirements", {}},
        {240, "ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound", {}},
        {241, "ErrorCardCardReaderConfigFileNot", {"filename"}},
        {242, "ErrorCardCardReaderCommunicationError", {}},
        {243, "ErrorCardCardReaderNotFound", {}},
        {244, "ErrorCardCardReaderBlockedByOtherApplication", {}},
        {245, "ErrorCardDriverLoadingError", {"dllName"}},
        {246, "ErrorDllNameNone", {}},
        {247, "ErrorCardChipcardLocked", {}},
        {248, "ErrorCardGeneralCardError", {}},
        {249, "ErrorCardCardCommandErrorOrTransportPin", {"pinLabel"}},
        {250, "ErrorCardTimeoutOrTransportPin", {"pinLabel"}},
        {251, "ErrorCardTransportPin", {"pinLabel"}},
        {252, "ErrorCardErrorAccessingMedium", {}},
        {253, "ErrorChipTanErrorAccessingMedium", {}},
        {254, "ErrorCardDigitalSignatureNotSupported", {}},
        {255, "ErrorCardNoFreeSpaceOnCard", {}},
        {257, "ErrorCardSecoderCommandError", {}},
        {258, "ErrorCardSecoderNotSupported", {}},
        {259, "ErrorCardSecoderVisualisationTimeout", {}},
        {260, "ErrorCardMalformedPukFixedLength", {"pinLabel", "length"}},
        {261, "ErrorCardMalformedPukVarLength", {"pinLabel", "minPukLen", "maxPukLen"}},
    };
    // Pins the number of rows, since the loop below would pass just as well with a row lost.
    // Whoever adds or removes a row has to change this number too.
    EXPECT_EQ(table.size(), 96u);
    for (const Factory& f : table) {
        // The checks below are the same source lines for each row, so without the trace a failure
        // would not say which key it belongs to.
        SCOPED_TRACE(f.key);
        EXPECT_EQ(msgKeyName(f.id), f.key);
        // With start position 0, rfind can match only at the very beginning, which makes this a
        // prefix test. "ErrorPinTimeout" gives 0 and must be an error; "CardPIN" gives npos and
        // must not be.
        EXPECT_EQ(Msg::forId(f.id).isError(), f.key.rfind("Error", 0) == 0);
        // A message built from its id alone carries no parameters yet, even where its text has
        // placeholders to fill.
        EXPECT_FALSE(Msg::forId(f.id).getParameters());
        // Compares whole sets, so a placeholder too many in the text fails just as a missing one
        // does.
        EXPECT_EQ(placeholdersOf(catalogueText(f.id, 0)), f.placeholders);
    }
    // Checked by name alone and kept out of the table, so it does not count among the 96 rows and
    // no text or error flag is expected of it.
    EXPECT_EQ(msgKeyName(MsgId::FROM_STRING), "FROM_STRING");
}

} // namespace
