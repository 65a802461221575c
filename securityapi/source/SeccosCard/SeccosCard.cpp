/*
 * Keeps track of which application the card has selected and works out what type of SECCOS card is
 * in the reader. Every application SELECT here goes through sendSelection, and selected_ records
 * the result so that select can skip a repeated command. checkCard runs the steps in a fixed
 * order: PIN coding, the optional search for the banking 2.0 application, the standard
 * application, the certificates and last the generation. The certificate step leaves a provisional
 * media type, which the generation step then refines. PIN rules and retry counters are answered
 * from fixed limits and from the card's files.
 */
#include "SeccosCard/SeccosCard.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "CardCommon/StatusWords.h"
#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardCommandOrCardPinException.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/TimeoutOrCardPinException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"
#include "SeccosCard/SeccosCardCertificateLength.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_FBZ.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_KEYD.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_DS.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_RCD.h"
#include "SeccosCard/SeccosCardDF_TAN__EF_FBZ.h"
#include "SeccosCard/SeccosCardMF__EF_FBZ.h"
#include "SeccosCard/SeccosCardMF__EF_ID.h"
#include "SeccosCard/SeccosCardMF__EF_PWDSTATE.h"
#include "SeccosCard/SeccosCardMF__EF_RCD.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCard"};

// Serves both as the reference for the retry counter and as the password id searched for in
// EF_PWDD.
constexpr unsigned char kCardPinReference = 0x03;
constexpr uint32_t kLastPwddRecord = 255;
constexpr int32_t kAuthenticationKeyType = 0;
// Provisional types: probeCertificates chooses 8 where it finds no usable key, and checkCard turns
// 3 or 8 into the type of a newer generation.
constexpr int32_t kTypeSeccos5 = 3;
constexpr int32_t kTypeSeccos5WithoutKeys = 8;
constexpr unsigned char kGeneration6 = 6;
constexpr unsigned char kGeneration7 = 7;

constexpr const char* kPwddOperation = "SeccosCard::readEF_PWDD_PWDID_03";

struct Selection {
    const char* aid; // empty for the MF
    MessageId error;
};

// DfTan has no case of its own and is reached through the default, as any unlisted value would be.
// Unknown must therefore not be passed as a target.
Selection selectionOf(int32_t target)
{
    switch (target) {
    case SeccosCard::MasterFile:
        return {"", MessageId::SelectingMfFailed};
    case SeccosCard::StdApplication:
        return {"D2760000254E500100", MessageId::SelectingDfBankingFailed};
    case SeccosCard::DfBanking20:
        return {"D27600002548420200", MessageId::SelectingDfBanking20Failed};
    case SeccosCard::DfSig:
        return {"D27600006601", MessageId::SelectingDfSigFailed};
    default:
        return {"D27600002554440100", MessageId::SelectingDfTanFailed};
    }
}

ByteArray selectionCommand(int32_t target)
{
    const Selection selection = selectionOf(target);
    if (*selection.aid == '\0') {
        return CardBaseFunctions::selectMfApdu();
    }
    return CardBaseFunctions::selectApplicationApdu(ByteArray::fromHex(selection.aid));
}

// An empty text passes, so the caller has to check the length itself, as isDigitalPinValid does.
bool isAsciiDigits(const ByteArray& text)
{
    for (uint32_t i = 0; i < text.size(); ++i) {
        if (text.at(i) < '0' || text.at(i) > '9') {
            return false;
        }
    }
    return true;
}

// Gives 0 when the failure did not come from a card command and so has no status word.
uint16_t statusWordOf(const BaseException& failure)
{
    const auto* command = dynamic_cast<const CardCommandException*>(&failure);
    return command ? command->getCardResponse().getStatusWord() : 0;
}

// Turns any failure into one exception type for the caller, keeping the original message inside
// the new text and the status word where there is one.
[[noreturn]] void raiseNotSeccos(const BaseException& failure)
{
    throw SelectCardApplicationException(
        formatMessage(MessageId::CardNotSeccosSeccosBasicTypeError, failure.getMessage()),
        statusWordOf(failure), __LINE__, kSource.text());
}

} // namespace

SeccosCard::SeccosCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
                       bool dfBanking20Permitted, std::string cardPinPrompt,
                       std::string signaturePinPrompt, std::string tanPinPrompt,
                       std::string cardPukPrompt, std::string signaturePukPrompt)
    : CardMedia(std::move(reader), callbacks, std::move(cardPinPrompt),
                std::move(signaturePinPrompt), std::move(tanPinPrompt), std::move(cardPukPrompt),
                std::move(signaturePukPrompt)),
      dfBanking20Permitted_(dfBanking20Permitted)
{
}

// Only the length counts, 6 to 8 bytes, since the card PIN may hold other characters than digits.
bool SeccosCard::isPinValid(const ByteArray& pin) const
{
    return int32_t(pin.size()) >= getMinPinLength() && int32_t(pin.size()) <= getMaxPinLength();
}

// Needs 6 to 12 ASCII digits: "123456" passes, "12345a" and "12345" do not.
bool SeccosCard::isDigitalPinValid(const ByteArray& pin) const
{
    return int32_t(pin.size()) >= getMinDigitalPinLength() &&
           int32_t(pin.size()) <= getMaxDigitalPinLength() && isAsciiDigits(pin);
}

std::string SeccosCard::getFileName() const
{
    raise<NotSupportedException>(kSource, MessageId::GetFileNameNotSupportedChipcards);
}

uint16_t SeccosCard::getPinRetryCounter()
{
    return SeccosCardMF__EF_FBZ(this).getRetryCounter(kCardPinReference);
}

uint16_t SeccosCard::getDigitalPinRetryCounter()
{
    return SeccosCardDF_SIG__EF_FBZ(this).getRetryCounter();
}

uint16_t SeccosCard::getTanPinRetryCounter()
{
    return SeccosCardDF_TAN__EF_FBZ(this).getRetryCounter();
}

// The PUK files are read through the card, which the answer does not change;
// the interface asks from a const medium.
bool SeccosCard::canResetPinRetryCounter() const
{
    return SeccosCardMF__EF_RCD(const_cast<SeccosCard*>(this)).hasData();
}

bool SeccosCard::canResetDigitalPinRetryCounter() const
{
    return SeccosCardDF_SIG__EF_RCD(const_cast<SeccosCard*>(this)).hasData();
}

ByteArray SeccosCard::readMediaId()
{
    // The record is read relative to the current application, so the banking application has to be
    // selected first.
    selectStdApplication();
    // Bytes 3 to 8 of the medium id make the automatic TAN PIN: the command
    // is sensitive, so its answer stays out of traces.
    ByteArray command = CardBaseFunctions::readRecordApdu(0x19, 1, 0x18);
    command.setSensitive();
    return sendCommandExpectOk(command, "SeccosCard::readMediaId",
                               formatMessage(MessageId::Error, "Read EF_ID"));
}

// Sends nothing to the card; it only makes the next select call send its command. Needed whenever
// the card may have lost or changed its selection without this class noticing.
void SeccosCard::clearSelection()
{
    selected_ = Unknown;
}

// There is one slot, so a second save replaces the first and calls cannot be nested.
void SeccosCard::saveSelection()
{
    savedSelection_ = selected_;
}

void SeccosCard::restoreSelection(bool reselect)
{
    // Without reselect the card is taken to be still in the saved application, and only the note
    // of it is put back. With reselect the select methods run, and they still skip the command if
    // selected_ already names that application.
    if (!reselect) {
        selected_ = savedSelection_;
        return;
    }
    switch (savedSelection_) {
    case MasterFile:
        selectMF();
        break;
    case StdApplication:
        selectStdApplication();
        break;
    case DfSig:
        selectDF_SIG();
        break;
    // Other saved values send no command and leave selected_ as it stands.
    default:
        break;
    }
}

void SeccosCard::sendSelection(int32_t target, const char* operation)
{
    // Forgotten before sending: if the command throws, the state of the card is uncertain, and the
    // next select must send again instead of relying on the old value.
    selected_ = Unknown;
    sendCommandExpectOk(selectionCommand(target), operation,
                        formatMessage(selectionOf(target).error));
    selected_ = target;
}

void SeccosCard::select(int32_t target, const char* operation)
{
    // Two calls of selectMF in a row send one command. This holds only while selected_ matches the
    // card, so code that changes the application by other means has to call clearSelection.
    if (selected_ != target) {
        sendSelection(target, operation);
    }
}

void SeccosCard::selectMF()
{
    select(MasterFile, "SeccosCard::selectMF");
}

void SeccosCard::selectStdApplication()
{
    select(StdApplication, "SeccosCard::selectStdApplication");
}

void SeccosCard::selectDF_SIG()
{
    select(DfSig, "SeccosCard::selectDF_SIG");
}

void SeccosCard::selectDF_TAN()
{
    select(DfTan, "SeccosCard::selectDF_TAN");
}

// For callers that need the command on the wire even when the MF is already noted as selected.
void SeccosCard::forceSelectMF()
{
    sendSelection(MasterFile, "SeccosCard::forceSelectMF");
}

// A value other than the three accepted ones sends nothing but still drops the noted selection, so
// the next select call sends its command.
void SeccosCard::selectApplication(int32_t value)
{
    selected_ = Unknown;
    if (value == MasterFile || value == StdApplication || value == DfSig) {
        sendSelection(value, "SeccosCard::selectApplication");
    }
}

bool SeccosCard::probe(int32_t target, const char* operation)
{
    try {
        // Uses sendSelection because select could answer from memory without asking the card. A
        // successful probe changes the current application, and callers have to select their own
        // again.
        sendSelection(target, operation);
    } catch (const BaseException&) {
        selected_ = Unknown;
        return false;
    }
    return true;
}

bool SeccosCard::DfBanking20exists()
{
    return probe(DfBanking20, "SeccosCard::DfBanking20exists");
}

bool SeccosCard::DfTanExists()
{
    return probe(DfTan, "SeccosCard::DfTanExists");
}

bool SeccosCard::hasKeyExchangeKey()
{
    if (!keyExchangeKeyKnown_) {
        // The known flag is set only after the read, so a read that throws is tried again at the
        // next call. After that the answer stays for the life of this object.
        keyExchangeKey_ = SeccosCardDF_SIG__EF_KEYD(this).getKeKeyFlag() != 0;
        keyExchangeKeyKnown_ = true;
    }
    return keyExchangeKey_;
}

// Searches EF_PWDD record by record for the one that describes the card PIN and returns it whole;
// checkPinCoding takes the coding from it.
ByteArray SeccosCard::readEF_PWDD_PWDID_03()
{
    selectMF();
    // Selecting a file below the MF does not leave the MF, so selected_ remains right.
    sendCommandExpectOk(CardBaseFunctions::selectEfApdu(ByteArray::fromHex("0015")), kPwddOperation,
                        "");
    const std::string missing = formatMessage(MessageId::RecordMissingFile, "EF_PWDD");
    // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and
    // the loop would not end. A record that cannot be read throws and ends the search early, so
    // the exception after the loop is reached only when all 255 records were read without a match.
    for (uint32_t number = 1; number <= kLastPwddRecord; ++number) {
        const ByteArray record = sendCommandExpectOk(
            CardBaseFunctions::readRecordNumberApdu(static_cast<unsigned char>(number), 0),
            kPwddOperation, missing);
        const TlvElementList found =
            TlvParserAndGenerator::findAll(record, ByteArray::fromHex("83"));
        // Exactly one element with tag 83 must be present and its first byte must be 03; a record
        // with two such elements is passed over.
        if (found.size() == 1 && found.front().getValue().at(0) == kCardPinReference) {
            return record;
        }
    }
    raise<ContentException>(kSource, MessageId::PasswordId03Missing);
}

void SeccosCard::checkPinCoding()
{
    const TlvElementList coding =
        TlvParserAndGenerator::findAll(readEF_PWDD_PWDID_03(), ByteArray::fromHex("89"));
    if (coding.empty()) {
        raise<ContentException>(kSource, MessageId::DeterminationPinCodingNotPossible);
    }
    // Only the first element with tag 89 is looked at, and any value other than these two bytes
    // rejects the card.
    if (coding.front().getValue() != ByteArray::fromHex("2160")) {
        raise<ContentException>(kSource, MessageId::CardDoesNotSupportAsciiCodedPasswords);
    }
}

// Failures here decide the type instead of rejecting the card: each handler records its result and
// none rethrows. If nothing fails and the key header gives a length, mediaType_ stays as it was.
void SeccosCard::probeCertificates()
{
    try {
        // The length itself is not needed; what matters is whether the call throws.
        getSeccosCertificateLength(this, kAuthenticationKeyType);
        certificatesPresent_ = true;
        const ByteArray header = SeccosCardDF_SIG__EF_PK_CH_DS(this).read(0, 4);
        // Bytes 2 and 3 hold a length, high byte first, to which the four header bytes are added.
        // 01 20 gives 256 + 32 + 4 = 292 and the type stays; 00 00 gives just 4, an empty entry,
        // and the type becomes 8.
        if (uint32_t(header.at(2)) * 256 + header.at(3) + 4 <= 4) {
            mediaType_ = kTypeSeccos5WithoutKeys;
        }
    } catch (const CertificateNotFoundException&) {
        mediaType_ = kTypeSeccos5WithoutKeys;
        certificatesPresent_ = false;
    } catch (const BaseException&) {
        // certificatesPresent_ is left alone: it is true if the certificate was found and only the
        // header read failed, otherwise still the false set by checkCard.
        mediaType_ = kTypeSeccos5WithoutKeys;
    }
}

void SeccosCard::checkCard()
{
    try {
        checkPinCoding();
        // The search runs only when the application is not permitted, so other callers save a
        // command.
        if (!dfBanking20Permitted_ && DfBanking20exists()) {
            throw SelectCardApplicationException(
                formatMessage(MessageId::DdvCardContainingDbBanking20), 0, __LINE__,
                kSource.text());
        }
        // At this point selected_ is MasterFile or, after an unsuccessful probe, Unknown. The
        // SELECT is therefore really sent and shows that the application exists.
        selectStdApplication();
        // Cleared here so that the result of an earlier check cannot survive when
        // probeCertificates ends without deciding.
        certificatesPresent_ = false;
    } catch (const InitMediaException&) {
        // A reader that meets the missing card only with the check's first
        // command: the card is not there (or its insertion was cancelled),
        // which says nothing of its type.
        throw;
    } catch (const UserBreakException&) {
        throw;
    } catch (const BaseException& failure) {
        raiseNotSeccos(failure);
    }
    // Stands outside the try block and before the generation is read, since the mapping at the end
    // starts from the type it leaves.
    probeCertificates();
    unsigned char generation = 0;
    try {
        generation = SeccosCardMF__EF_ID(this).getSeccosVersionByte();
    } catch (const SelectCardApplicationException&) {
        // A record 1 too short already says what is wrong with the card.
        throw;
    } catch (const BaseException& failure) {
        raiseNotSeccos(failure);
    }
    // Generation 6 turns 3 into 12 and anything else into 13; generation 7 gives 18 and 19 in the
    // same way. Other generations keep the provisional type.
    if (generation == kGeneration6) {
        mediaType_ = mediaType_ == kTypeSeccos5 ? 12 : 13;
    } else if (generation == kGeneration7) {
        mediaType_ = mediaType_ == kTypeSeccos5 ? 18 : 19;
    }
}

} // namespace SecurityApi
