/*
 * Runs commands against a chip card and its reader, and repeats them when the card was lost or
 * exchanged. Card commands pass through sendUntilAnswered and transmit; terminal commands and PIN
 * changes have retry loops of their own. These loops meet in reestablishCard, which reopens the
 * reader, compares the card's identity with the stored one and brings back the earlier selection.
 * They share the selection flags with their saved copies, the started flag, and the medium
 * registered at the reader, which shows whether the reader still belongs to this object. start
 * stores the identity; without one, any card is accepted.
 */
#include "CardCommon/CardMedia.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/VerificationException.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CardMedia"};

using namespace StatusWords;

constexpr uint8_t kSw1TerminalFailure = 0x64;
constexpr uint8_t kSw1Warning = 0x63;
// The upper half of SW2 marks a counter and the lower half holds it: 63 C2 means two tries left,
// while 63 00 carries no counter.
constexpr uint8_t kRetryCounterMark = 0xC0;
constexpr uint32_t kOffsetIns = 1;
constexpr int32_t kNoPinKind = 0;

// 63 Cx: the card counts x tries left. They become the medium's retry
// counter before the verification failure is raised.
void checkRetryCounter(Media& media, const CardResponse& response, MessageId message,
                       SourceLine where = SourceLine::current())
{
    if (response.getSW1() != kSw1Warning || (response.getSW2() & 0xF0) != kRetryCounterMark) {
        return;
    }
    const uint16_t triesLeft = response.getSW2() & 0x0F;
    // Stored on the medium before the throw, so the count is kept there as well as in the
    // exception. 63 C0 also ends here, as a failed verification with 0 tries, not as a blocked
    // PIN.
    media.setRetryCounter(triesLeft);
    throw VerificationException(triesLeft, formatMessage(message), where.line(), kSource.text(),
                                kNoPinKind);
}

[[noreturn]] void raiseBlocked(SourceLine where = SourceLine::current())
{
    throw AuthenticationBlockedException(formatMessage(MessageId::RetryCounter0), where.line(),
                                         kSource.text(), kNoPinKind);
}

[[noreturn]] void raiseNotAnswering(SourceLine where = SourceLine::current())
{
    raise<InitMediaException>({kSource, where}, MessageId::NoChipcardInserted);
}

bool isKeypadCommand(const ByteArray& command)
{
    // The instruction is byte 1, after the class byte, so a command of 0 or 1 bytes has none to
    // read.
    if (command.size() <= kOffsetIns) {
        return false;
    }
    const unsigned char ins = command.at(kOffsetIns);
    return ins == CardBaseFunctions::kInsPerformVerification ||
           ins == CardBaseFunctions::kInsModifyVerificationData;
}

// Returns the data only for kOk. Otherwise the status text is appended to the message, and the
// whole response is passed to the exception along with it.
ByteArray dataOrRaise(const CardResponse& response, const std::string& message,
                      SourceLine where = SourceLine::current())
{
    if (response.getStatusWord() != kOk) {
        throw CardCommandException(message + " " + getStatusWordText(response.getStatusWord()),
                                   response, where.line(), kSource.text());
    }
    return response.getData();
}

} // namespace

CardMedia::CardMedia(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
                     std::string cardPinPrompt, std::string signaturePinPrompt,
                     std::string tanPinPrompt, std::string cardPukPrompt,
                     std::string signaturePukPrompt)
    : Media(callbacks), cardPinPrompt_(std::move(cardPinPrompt)),
      signaturePinPrompt_(std::move(signaturePinPrompt)), tanPinPrompt_(std::move(tanPinPrompt)),
      cardPukPrompt_(std::move(cardPukPrompt)), signaturePukPrompt_(std::move(signaturePukPrompt)),
      reader_(std::move(reader))
{
    // Uses the member, because the parameter has already been moved from. From here on transmit
    // treats the reader as this medium's until the registration changes.
    reader_->setCardMedia(this);
}

CardMedia::~CardMedia()
{
    // Another medium may have registered itself since, and its registration must survive. If this
    // one is still registered, leaving it would give the reader a dangling pointer.
    if (reader_->getCardMedia() == this) {
        reader_->setCardMedia(nullptr);
    }
}

void CardMedia::start()
{
    int32_t request = PinRequest::InsertCard;
    // started_ is set only after a reset that did not throw, and closeReader clears it. A call
    // while it is set skips the reset but still checks the card and reads its identity again.
    for (int32_t tried = 1; started_ == 0; ++tried) {
        try {
            reader_->resetCard();
            started_ = 1;
        } catch (const InitMediaException&) {
            // The reader is closed before the policy is asked, so it is also closed when the last
            // exception goes to the caller.
            reader_->ctExit();
            if (!retryPolicy_.allowsAnother(tried)) {
                throw;
            }
            getMedia(request);
            request = PinRequest::MediumStillMissing;
            retryPolicy_.pause();
        }
    }
    // The type check comes before the identity is stored, so a card that checkCard rejects with an
    // exception does not become the one reestablishCard looks for.
    checkCard();
    setMediaId(readMediaId());
}

void CardMedia::create()
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNotSupported);
}

bool CardMedia::hasKeypad() const
{
    return reader_->hasKeypad();
}

bool CardMedia::hasDisplay() const
{
    return reader_->hasDisplay();
}

bool CardMedia::isPinEntryOnKeypad() const
{
    return reader_->usesKeypad();
}

bool CardMedia::isDisplayUsed() const
{
    return reader_->usesDisplay();
}

CardResponse CardMedia::transmit(const ByteArray& command, const std::string& operation)
{
    // Either another medium has registered itself, or reestablishCard withdrew the registration
    // after finding a different card. In both cases the card must be identified and its selection
    // restored before the command goes out.
    if (reader_->getCardMedia() != this) {
        reestablishCard(PinRequest::InsertCard);
    }
    return reader_->sendCardCommand(command, operation);
}

// Each round ends in one of three ways: the answer is returned or raised, the PIN is verified and
// the command repeated, or the card counts as lost and is re-established. An InitMediaException
// and, in checked mode, a failure answered by the terminal both count as a loss and share one
// bound.
CardResponse CardMedia::sendUntilAnswered(const ByteArray& command, const std::string& operation,
                                          bool checked)
{
    setStatus(MediaStatus::PinEntryAtReader);
    bool verified = false;
    int32_t lost = 0;
    for (;;) {
        CardResponse response;
        bool cardLost = false;
        try {
            response = transmit(command, operation);
        } catch (const InitMediaException&) {
            if (!retryPolicy_.allowsAnother(++lost)) {
                throw;
            }
            cardLost = true;
        }
        if (!cardLost) {
            const uint16_t statusWord = response.getStatusWord();
            // Unchecked sending stops at the first answer, whatever its status and even if the
            // terminal gave it. Only an InitMediaException still leads to a repeat there.
            if (!checked || statusWord == kOk) {
                return response;
            }
            // One verification per card session: a card that still refuses
            // after a good PIN is the caller's to interpret.
            if (statusWord == kSecurityStatusNotSatisfied && !verified) {
                verify();
                verified = true;
                continue;
            }
            // Retry counters and a blocked PIN are taken only from the card's own answer. A second
            // 69 82 after a verification also arrives here and is returned.
            if (!response.isFromTerminal()) {
                checkRetryCounter(*this, response, MessageId::VerificationError);
                if (statusWord == kAuthenticationBlocked) {
                    raiseBlocked();
                }
                return response;
            }
            // The terminal answered for a card that did not.
            if (!retryPolicy_.allowsAnother(++lost)) {
                raiseNotAnswering();
            }
        }
        // The first loss is handled at once; from the second on, the policy's pause comes first.
        if (lost > 1) {
            retryPolicy_.pause();
        }
        reestablishCard(PinRequest::MediumStillMissing);
        // The card was reset, which starts a new session in which the earlier PIN no longer
        // counts, so one more verification is allowed.
        verified = false;
    }
}

CardResponse CardMedia::sendCommand(const ByteArray& command, const std::string& operation)
{
    return sendUntilAnswered(command, operation, true);
}

CardResponse CardMedia::sendCommandUnchecked(const ByteArray& command, const std::string& operation)
{
    return sendUntilAnswered(command, operation, false);
}

ByteArray CardMedia::sendCommandExpectOk(const ByteArray& command, const std::string& operation,
                                         const std::string& message)
{
    return dataOrRaise(sendCommand(command, operation), message);
}

ByteArray CardMedia::sendCommandExpectOk(const ByteArray& command, const std::string& operation,
                                         MessageId messageId, const std::string& name)
{
    const CardResponse response = sendCommand(command, operation);
    // The message is formatted only on this branch, and since the status is not kOk, dataOrRaise
    // throws here.
    if (response.getStatusWord() != kOk) {
        return dataOrRaise(response, formatMessage(messageId, name));
    }
    return response.getData();
}

CardResponse CardMedia::sendTerminalCommand(const ByteArray& command, const std::string& operation)
{
    setStatus(MediaStatus::PinEntryAtReader);
    for (int32_t tried = 1;; ++tried) {
        const CardResponse response = reader_->sendTerminalCommand(command, operation);
        const uint16_t statusWord = response.getStatusWord();
        // These four statuses end the command at once. They are tested before SW1 below, so that
        // none of them can be taken for a missing card and repeated.
        switch (statusWord) {
        case kKeypadTimeout:
            raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
        case kSecoderTimeout:
            raise<SecoderTimeoutException>(kSource, MessageId::TimeoutDuringSecoderVisualisation);
        case kKeypadCancelled:
            raise<PasswordAbortException>(kSource, MessageId::UserCancelledTransaction);
        case kSecoderCancelled:
            raise<SecoderUserbreakException>(
                kSource, MessageId::TransactionIstCancelledDuringSecoderVisualisation);
        default:
            break;
        }
        if (response.getSW1() == kSw1TerminalFailure) {
            // Differing new PINs arrive under the same SW1 as a missing card. Both are repeated
            // after reestablishCard, but with different request codes, and they end in different
            // exceptions once the bound is reached.
            const bool pinsDiffer = statusWord == kNewPinsDiffer;
            if (!retryPolicy_.allowsAnother(tried)) {
                if (pinsDiffer) {
                    raise<NewPinNotWellDefinedException>(kSource, MessageId::NewPinNotUnique);
                }
                raiseNotAnswering();
            }
            if (tried > 1) {
                retryPolicy_.pause();
            }
            reestablishCard(pinsDiffer ? PinRequest::NewPinsDiffer
                                       : PinRequest::MediumStillMissing);
            continue;
        }
        checkRetryCounter(*this, response, MessageId::VerificationError);
        if (statusWord == kAuthenticationBlocked) {
            raiseBlocked();
        }
        // A wrong length points to the PIN only for the two keypad instructions; for other
        // commands the status goes back to the caller.
        if (statusWord == kWrongLength && isKeypadCommand(command)) {
            raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
        }
        return response;
    }
}

ByteArray CardMedia::sendTerminalCommandExpectOk(const ByteArray& command,
                                                 const std::string& operation,
                                                 const std::string& message)
{
    return dataOrRaise(sendTerminalCommand(command, operation), message);
}

// Repeats only once and does not ask the retry policy itself, so a second InitMediaException
// reaches the caller. Only 63 Cx is raised from the answer; a blocked PIN comes back as a plain
// status.
CardResponse CardMedia::verifyPinOnReader(const ByteArray& commandTemplate, unsigned char minLength,
                                          unsigned char maxLength, unsigned char pinPosition,
                                          int32_t pinFormat, const std::string& displayText,
                                          int32_t messageIndex)
{
    setStatus(MediaStatus::PinEntryAtReader);
    const auto verifyOnce = [&] {
        return reader_->verifyPinClass2AndUp(commandTemplate, minLength, maxLength, pinPosition,
                                             pinFormat, displayText, messageIndex);
    };
    CardResponse response;
    try {
        response = verifyOnce();
    } catch (const InitMediaException&) {
        reestablishCard(PinRequest::MediumStillMissing);
        response = verifyOnce();
    }
    checkRetryCounter(*this, response, MessageId::VerificationError);
    return response;
}

CardResponse CardMedia::modifyUntilAnswered(const std::function<CardResponse()>& modify)
{
    setStatus(MediaStatus::PinEntryAtReader);
    for (int32_t tried = 1;; ++tried) {
        // Chosen afresh in each round, so a mismatch of the new PINs in one round does not colour
        // the request after a lost card in the next.
        int32_t request = PinRequest::MediumStillMissing;
        try {
            CardResponse response = modify();
            checkRetryCounter(*this, response, MessageId::ModificationPinFailed);
            return response;
        } catch (const InitMediaException&) {
            if (!retryPolicy_.allowsAnother(tried)) {
                throw;
            }
        } catch (const NewPinNotWellDefinedException&) {
            if (!retryPolicy_.allowsAnother(tried)) {
                throw;
            }
            request = PinRequest::NewPinsDiffer;
        }
        if (tried > 1) {
            retryPolicy_.pause();
        }
        // Stands outside the try block, so an exception from re-establishing the card ends the
        // loop instead of counting as another try.
        reestablishCard(request);
    }
}

CardResponse CardMedia::modifyPinOnReader(const ByteArray& commandTemplate, unsigned char minLength,
                                          unsigned char maxLength, unsigned char oldPinPosition,
                                          unsigned char newPinPosition, int32_t pinFormat,
                                          const std::string& displayText, int32_t messageIndex1,
                                          int32_t messageIndex2, int32_t messageIndex3)
{
    // Capturing by reference is sound because modifyUntilAnswered calls the lambda only before it
    // returns and does not store it.
    return modifyUntilAnswered([&] {
        return reader_->modifyPinClass2AndUp(commandTemplate, minLength, maxLength, oldPinPosition,
                                             newPinPosition, pinFormat, displayText, messageIndex1,
                                             messageIndex2, messageIndex3);
    });
}

CardResponse CardMedia::modifyPinOnReaderWithFormat(const ByteArray& command,
                                                    unsigned char minLength,
                                                    unsigned char maxLength,
                                                    unsigned char newPinPosition, int32_t pinFormat,
                                                    const std::string& displayText,
                                                    int32_t messageIndex1, int32_t messageIndex2)
{
    return modifyUntilAnswered([&] {
        return reader_->modifyPinClass2AndUpWithFormat(command, minLength, maxLength,
                                                       newPinPosition, pinFormat, displayText,
                                                       messageIndex1, messageIndex2);
    });
}

void CardMedia::reestablishCard(int32_t request)
{
    for (int32_t tried = 1;; ++tried) {
        getMedia(request);
        closeReader();
        // Registers this medium before the identity is read. Otherwise a command sent through
        // transmit for that purpose would find the reader taken and enter this method again.
        openReader();
        // The flags describe the session before the reset, so they are saved and then cleared.
        // Left set, they would make selectStdApplication and selectMF do nothing on a card that
        // has lost its selection.
        saveSelection();
        clearSelection();
        ByteArray identity;
        try {
            // If one of the two exceptions below is thrown, identity keeps its default value and
            // is compared like that of any card. Other exceptions leave the method.
            identity = readMediaId();
        } catch (const CardCommandException&) {
        } catch (const SelectCardApplicationException&) {
        }
        // Reading the identity may itself have selected something, so the flags are cleared again
        // before the saved selection is restored.
        if (!hasMediaId() || identity == getMediaId()) {
            clearSelection();
            restoreSelection(true);
            return;
        }
        // Another card is in the reader: keep the selection that belongs to
        // ours and ask for it again. The reader is no longer ours, so that
        // whatever ends this loop (a cancel, the bound), no later command
        // reaches that card before ours is identified again.
        reader_->setCardMedia(nullptr);
        restoreSelection(false);
        // Only InsertCard is replaced after the first round; a code such as NewPinsDiffer is used
        // again as it is.
        if (request == PinRequest::InsertCard) {
            request = PinRequest::MediumStillMissing;
        }
        if (!retryPolicy_.allowsAnother(tried)) {
            raiseNotAnswering();
        }
        retryPolicy_.pause();
    }
}

void CardMedia::clearSelection()
{
    applicationSelected_ = 0;
    mfSelected_ = 0;
}

void CardMedia::saveSelection()
{
    savedApplicationSelected_ = applicationSelected_;
    savedMfSelected_ = mfSelected_;
}

// With reselect the selection is sent to the card again; without it only the flag is put back,
// ready for the next saveSelection. The application goes first: if both flags were saved, the MF
// is not selected separately.
void CardMedia::restoreSelection(bool reselect)
{
    if (savedApplicationSelected_ != 0) {
        if (reselect) {
            // The flag must be 0 here, or selectStdApplication would return without sending
            // anything.
            applicationSelected_ = 0;
            selectStdApplication();
        } else {
            applicationSelected_ = savedApplicationSelected_;
        }
    } else if (savedMfSelected_ != 0) {
        if (reselect) {
            mfSelected_ = 0;
            selectMF();
        } else {
            mfSelected_ = savedMfSelected_;
        }
    }
}

int16_t CardMedia::getCardReaderManufacturer()
{
    return reader_->getCardReaderManufacturer();
}

// Asks through the virtual getCardReaderManufacturer, as the two checks below do, so one override
// changes all three.
bool CardMedia::isKobilReader()
{
    return getCardReaderManufacturer() == AbstractCardReader::kManufacturerKobil;
}

bool CardMedia::isTowitokoReader()
{
    return getCardReaderManufacturer() == AbstractCardReader::kManufacturerTowitoko;
}

bool CardMedia::isReinerSctReader()
{
    return getCardReaderManufacturer() == AbstractCardReader::kManufacturerReinerSct;
}

// The callbacks are handed over before ctInit, and the medium is registered only after ctInit has
// returned, so a reader that throws on opening is not claimed.
void CardMedia::openReader()
{
    reader_->setCallBackContainer(getCallBackContainer());
    reader_->ctInit();
    reader_->setCardMedia(this);
    reader_->resetCard();
}

void CardMedia::closeReader()
{
    // Cleared before ctExit, so the medium counts as not started even if closing throws, and the
    // next start resets the card again.
    started_ = 0;
    reader_->ctExit();
}

} // namespace SecurityApi
