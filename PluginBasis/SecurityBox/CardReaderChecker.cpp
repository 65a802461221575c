/*
 * Tries card readers one at a time until one holds a chip card that meets the required reader
 * class, can be started and, if asked for, has the right medium id. Each attempt goes through
 * reader access, card presence, reader class, card start and id comparison, and stops at the first
 * stage that fails. A hit keeps the reader and the start result for the caller, while a miss
 * closes the reader again. Counters for the stages add up over the attempts, so that after a
 * search without a hit the failure can be raised for the furthest stage reached.
 */
#include "SecurityBox/CardReaderChecker.h"

#include "CardCommon/CtApiCardReader.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/CardReaderIsTanGeneratorException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/Media.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/WrongMediumException.h"
#include "SeccosCard/SecoderBaseApplication.h"
#include "SecurityBox/CardStarter.h"
#include "SecurityBox/CardStarterUtil.h"
#include "SecurityBox/CidChecker.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::AbstractCardReader;
using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardReaderChecker"};

const char* manufacturerLine(int16_t code)
{
    switch (code) {
    case AbstractCardReader::kManufacturerKobil:
        return "Detected card reader manufacturer: Kobil";
    case AbstractCardReader::kManufacturerReinerSct:
        return "Detected card reader manufacturer: ReinerSCT";
    case AbstractCardReader::kManufacturerTowitoko:
        return "Detected card reader manufacturer: Towitoko";
    case AbstractCardReader::kManufacturerTodos:
        return "Detected card reader manufacturer: Todos";
    default:
        return "Detected card reader manufacturer: unkwnown";
    }
}

// Bytes 3 to 8 (from 0) of the medium id make the card's automatic TAN PIN,
// so the trace shows them as "*".
std::string maskedCid(const std::string& cidHex)
{
    // Two hex digits make one byte, so bytes 3 to 8 are the digits 6 to 17. Of 20 digits the first
    // 6 and the last 2 stay readable. A shorter id is masked up to its end, and one of 6 digits or
    // fewer comes back unchanged.
    std::string masked = cidHex;
    for (size_t i = 6; i < masked.size() && i < 18; ++i) {
        masked[i] = '*';
    }
    return masked;
}

} // namespace

// The logger, the status callback and the cidChecker may be null: the first two then drop their
// output, and without a cidChecker every started card is accepted. The cardStarterUtil is used
// without a null check as soon as a card reaches the start stage.
CardReaderChecker::CardReaderChecker(HeapObjectPtr<Logger> logger, StatusCallbackPtr statusCallback,
                                     int32_t minimalCardReaderClass, bool secoderBox,
                                     const SecurityApi::CallBackContainer& callbacks,
                                     HeapObjectPtr<CardStarterUtil> cardStarterUtil,
                                     HeapObjectPtr<CidChecker> cidChecker)
    : logger_(std::move(logger)), statusCallback_(std::move(statusCallback)),
      minimalCardReaderClass_(minimalCardReaderClass), secoderBox_(secoderBox),
      callbacks_(callbacks), cardStarterUtil_(std::move(cardStarterUtil)),
      cidChecker_(std::move(cidChecker))
{
}

CardReaderChecker::~CardReaderChecker() = default;

void CardReaderChecker::status(int32_t value) const
{
    if (statusCallback_ != nullptr) {
        statusCallback_->invoke(static_cast<CardInitAccessStatus>(value));
    }
}

void CardReaderChecker::trace(const std::string& text) const
{
    if (logger_ != nullptr) {
        logger_->info(text);
    }
}

void CardReaderChecker::traceError(const std::string& text) const
{
    if (logger_ != nullptr) {
        logger_->error(text);
    }
}

void CardReaderChecker::traceException(const SecurityApi::BaseException& e) const
{
    if (logger_ != nullptr) {
        logger_->logErrorException("", e);
    }
}

// Handles one reader and leaves the outcome in found_ and result_, which are reset first so that
// nothing from an earlier attempt survives. The counters are not reset, as raiseSearchFailure
// needs their sums. TAN generator and communication errors end only this attempt, so the caller
// can go on with the next reader; other exceptions are passed on after the reader is released.
void CardReaderChecker::tryCardReader(CardStarter& cardStarter)
{
    found_ = false;
    result_ = {};
    const HeapObjectPtr<AbstractCardReader> reader = cardStarter.getCardReader();
    if (reader == nullptr) {
        trace("card reader invalid.");
        return;
    }
    // Remembers which counters this attempt has raised. It lives outside the try block so that the
    // handler below can still read it.
    Counted counted;
    try {
        status(0);
        trace("Trying Card reader: " + reader->getName());
        found_ = checkReader(*reader);
        if (found_) {
            checkStartedReader(cardStarter, *reader, counted);
        }
        if (found_) {
            reader_ = reader;
        } else {
            reader->ctExit();
        }
    } catch (const CardReaderIsTanGeneratorException& e) {
        // A TAN generator should not count as a card reader, so exactly the steps noted in counted
        // are taken back. If it was found out after the card presence check, accessed and withCard
        // drop by one and fulfilling stays.
        readersAccessed_ -= counted.accessed ? 1 : 0;
        readersWithCard_ -= counted.withCard ? 1 : 0;
        readersFulfilling_ -= counted.fulfilling ? 1 : 0;
        traceException(e);
        releaseReader(cardStarter);
    } catch (const SecurityApi::CardReaderCommunicationException& e) {
        // Unlike above, the stage counters stay as they are; the extra count lets
        // raiseSearchFailure report blocked readers.
        ++communicationErrors_;
        traceException(e);
        releaseReader(cardStarter);
    } catch (const SecurityApi::BaseException& e) {
        traceException(e);
        releaseReader(cardStarter);
        throw;
    } catch (...) {
        releaseReader(cardStarter);
        throw;
    }
}

void CardReaderChecker::checkStartedReader(CardStarter& cardStarter, AbstractCardReader& reader,
                                           Counted& counted)
{
    // Each counter is raised together with its flag in counted, before the next call that can
    // throw, so the two agree whenever an exception leaves this method.
    ++readersAccessed_;
    counted.accessed = true;
    if (!reader.isCardPresent()) {
        trace("No chipcard inserted.");
        found_ = false;
        return;
    }
    ++readersWithCard_;
    counted.withCard = true;
    found_ = checkRequirements(reader, minimalCardReaderClass_);
    if (!found_) {
        return;
    }
    ++readersFulfilling_;
    counted.fulfilling = true;
    trace("Initializing chipcard...");
    status(1);
    CardStartResult result = cardStarterUtil_->startCard(cardStarter);
    found_ = result.isStarted();
    if (!found_) {
        traceError("Card type is not supported");
        return;
    }
    trace("Card initialized successfully.");
    // Counted before the id is compared, which lets raiseSearchFailure tell a wrong card from an
    // unsupported one.
    ++cardsStarted_;
    const std::string cid = result.mediaFactory->getMedia()->getMediaId().toHexString();
    found_ = cidChecker_ == nullptr || cidChecker_->matches(cid);
    if (found_) {
        trace("CID does match: " + maskedCid(cid));
        // Only a matching card gets stored. After a mismatch the local result is dropped and
        // getCardStartResult still raises.
        result_ = std::move(result);
    } else {
        trace("CID does not match: " + maskedCid(cid));
    }
}

// Turns a BaseException during access into false, so such a reader counts neither as accessed nor
// as a communication error. The keypad and manufacturer queries serve the trace alone and are
// skipped without a logger.
bool CardReaderChecker::checkReader(AbstractCardReader& reader)
{
    try {
        trace("Trying to access card reader ");
        reader.initializeOnce();
        if (logger_ != nullptr) {
            if (reader.isCtApiCardReader()) {
                trace(std::string("Card reader uses keyboard: ") +
                      (reader.usesKeypad() ? "true" : "false"));
            }
            trace(manufacturerLine(reader.getCardReaderManufacturer()));
            trace("Card reader initialized successfully");
        }
        return true;
    } catch (const SecurityApi::BaseException& e) {
        traceException(e);
        return false;
    }
}

// Classes are ordered, so a higher one satisfies a lower demand. The error texts name what is
// lacking: with class 2 required and 0 found, both display and keyboard are reported; with 1
// found, only the display.
bool CardReaderChecker::checkRequirements(AbstractCardReader& reader, int32_t requiredClass)
{
    const int32_t actual = computeReaderClass(reader, secoderBox_, callbacks_);
    if (requiredClass <= actual) {
        trace("Card reader fulfills security requirements.");
        return true;
    }
    if (requiredClass == 3) {
        traceError(
            "Card reader does not fulfill Secoder requirements or is not configured properly.");
    } else {
        if (requiredClass == 2 && actual < 2) {
            traceError("Card reader is missing required display or is not configured properly.");
        }
        if (actual == 0 && requiredClass >= 1) {
            traceError("Card reader is missing required keyboard or is not configured properly.");
        }
    }
    return false;
}

int32_t CardReaderChecker::computeReaderClass(AbstractCardReader& reader, bool secoderBox,
                                              const SecurityApi::CallBackContainer& callbacks)
{
    // Without a keypad the class is 0, even if the reader has a display. A keypad alone gives 1,
    // and with a display 2.
    if (!reader.usesKeypad()) {
        return 0;
    }
    int32_t readerClass = reader.usesDisplay() ? 2 : 1;
    if (secoderBox && reader.isPcscCardReader()) {
        // Not a Secoder when the reader does not answer as one.
        try {
            // The application takes a counted pointer, so the plain reference is retained for it
            // here.
            const auto counted = HeapObjectPtr<AbstractCardReader>::retain(&reader);
            if (SecurityApi::SecoderBaseApplication::create(counted, callbacks)
                    ->isSecoderSupported()) {
                readerClass = 3;
            }
        } catch (const SecurityApi::BaseException&) {
        }
    }
    return readerClass;
}

// Clears the outcome and closes the reader without letting an exception out, because the handlers
// in tryCardReader rethrow the original error afterwards.
void CardReaderChecker::releaseReader(CardStarter& cardStarter)
{
    found_ = false;
    result_ = {};
    if (const HeapObjectPtr<AbstractCardReader> reader = cardStarter.getCardReader();
        reader != nullptr) {
        try {
            reader->ctExit();
        } catch (const SecurityApi::BaseException& e) {
            traceException(e);
        } catch (...) {
        }
    }
}

// Valid only after an attempt that found a card. The reference points to the member, which the
// next tryCardReader call resets.
const CardStartResult& CardReaderChecker::getCardStartResult() const
{
    if (!result_.isStarted()) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSource,
                                                         "internal error: no cardStartResult");
    }
    return result_;
}

// Throws on every path, so it is meant for the end of a search without a hit. The checks follow
// the order of the stages, and the first counter still at zero decides the exception. With two
// readers accessed, no card seen and one communication error, the blocked readers message is
// raised instead of "No card inserted".
void CardReaderChecker::raiseSearchFailure() const
{
    const int32_t blocked = communicationErrors_ > 0 ? 1 : 0;
    const SecurityApi::RaiseSite site(kSource);
    if (readersAccessed_ == 0) {
        traceError("No card readers available");
        throw NoActiveReadersFoundException("No card reader could be accessed.", site.line(),
                                            site.file(), 0);
    }
    if (readersWithCard_ == 0 && communicationErrors_ > 0) {
        traceError("Access to chipcards not possible");
        throw NoActiveReadersFoundException(
            "No card reader could be accessed (blocked readers found).", site.line(), site.file(),
            1);
    }
    if (readersWithCard_ == 0) {
        traceError("No chipcards found");
        SecurityApi::raise<SecurityApi::InitMediaException>(kSource, "No card inserted");
    }
    if (readersFulfilling_ == 0) {
        traceError(
            "Card readers found, but no one with inserted chipcard fulfills security requirements.");
        throw CardReaderClassMismatchException(
            "Card readers do not fulfilll security requirements.", site.line(), site.file(),
            blocked);
    }
    // One card started with another id is enough for this reason, even if other readers held
    // unsupported cards.
    if (cardsStarted_ > 0) {
        traceError("No chipcard with desired cid found");
        throw WrongMediumException("No chipcard with desired cid found.", site.line(), site.file(),
                                   WrongMediumException::ReasonWrongCardId, blocked);
    }
    traceError("No suitable chipcard found");
    throw WrongMediumException("No suitable chipcard found", site.line(), site.file(),
                               WrongMediumException::ReasonNoSuitableCard, blocked);
}

HeapObjectPtr<AbstractCardReader>
makeCtApiCardReader(const std::string& libraryName, int32_t port, int32_t terminal,
                    int16_t pinEntryMode, const SecurityApi::CallBackContainer& callbacks,
                    const std::string& readerName)
{
    return SecurityApi::makeHeapObject<SecurityApi::CtApiCardReader>(
        libraryName, port, terminal, pinEntryMode, callbacks, readerName);
}

} // namespace ZeroradaRudazazUdozar
