/*
 * Finds a reader with a usable card, starts that card and gives the reader up again.
 * initCardReader runs the search: the remembered reader first, then the enumerated ones, then a
 * configured CT-API one; a hit goes through setHeldReader to setStartedCard, which stores what
 * later queries use. initMedium repeats only the start, in the reader already held, so it needs a
 * search before it. The re-entrant box lock lets these steps nest, while an abort from another
 * thread goes past it, through an atomic flag and a separately guarded reader reference.
 */
#include "SecurityBox/CardSecurityBox.h"

#include "CardCommon/CardReaderManager.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Threads/MutexLock.h"
#include "Core/LawnVariable.h"
#include "SeccosCard/SeccosCardFactory.h"
#include "SecurityBox/CardMediumTypes.h"
#include "SecurityBox/CardReaderChecker.h"
#include "SecurityBox/CardStarter.h"
#include "SecurityBox/CardStarterUtil.h"
#include "SecurityBox/CidChecker.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::AbstractCardReader;
using SecurityApi::HeapObjectPtr;
using SecurityApi::MutexLock;

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardSecurityBox"};

// Process-wide: the next card start tries the type that started last.
std::atomic<int32_t> lastStartedMediumType{0};

const std::string kDashLine(51, '-');

// The default argument is evaluated at the call, so the error carries the caller's line and not
// the line of the raise below.
[[noreturn]] void
raiseReaderInvalid(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::RaiseSite(kSource, where),
                                                     "internal error: cardReader is invalid");
}

// Maps every level to 1, 2 or 3: -1 and 0 give 1, 1 gives 2, and 2 or more gives 3. searchReaders
// passes the result to the reader manager as it is and to a CT-API reader less one, so level 1 is
// mode 2 for the manager and 1 for the CT-API reader.
int32_t managerMode(int32_t pinEntryLevel)
{
    return pinEntryLevel <= 0 ? 1 : pinEntryLevel == 1 ? 2 : 3;
}

} // namespace

CardSecurityBox::CardSecurityBox(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                                 int32_t notepadDisabled, HeapObjectPtr<CidChecker> cidChecker,
                                 HeapObjectPtr<InputParameters> inputParameters,
                                 const AbstractStatusCallback* guiEventCallback,
                                 HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                                 int32_t minimalCardReaderClass, int32_t pinEntryLevel,
                                 int32_t terminalCodeFlags)
    : SecurityBox(securityMethod.value_or(SecurityMethod()), static_cast<SignatureKind>(boxKind),
                  std::move(inputParameters), guiEventCallback, std::move(logger)),
      lock_(SecurityApi::Mutex::create()), notepadDisabled_(notepadDisabled),
      cidChecker_(std::move(cidChecker)), minimalCardReaderClass_(minimalCardReaderClass),
      pinEntryLevel_(pinEntryLevel), terminalCodeFlags_(terminalCodeFlags),
      cardTypes_(cardTypes.empty() ? kDefaultCardTypes : cardTypes)
{
    setMediaFactory(nullptr, 0);
    // The value belongs to the process, so making a box also clears it for boxes that already
    // exist.
    lastStartedMediumType = 0;
    callBackContainer() = makeCallBackContainer();
}

CardSecurityBox::~CardSecurityBox()
{
    // An exception leaving a destructor would end the process. If ctExit throws,
    // deselectCardReader stops before it drops its references, which is why they are released once
    // more below.
    try {
        deselectCardReader();
    } catch (...) {
    }
    secoderApplication_.release();
    setHeldReader(nullptr);
    setAbortTarget(nullptr);
    cidChecker_.release();
    // The medium holds the reader: drop it while this part still exists.
    SecurityBox::releaseMedium();
}

int32_t CardSecurityBox::getLastStartedMediumType() noexcept
{
    return lastStartedMediumType.load();
}

void CardSecurityBox::traceError(const std::string& text) const
{
    if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
        logger->error(text);
    }
}

void CardSecurityBox::setAbortTarget(HeapObjectPtr<AbstractCardReader> reader)
{
    // Declared outside the guarded block so that the previous reader, if this was its last
    // reference, is destroyed after the guard is free. Its clean-up then cannot hold up
    // abortCardReader.
    HeapObjectPtr<AbstractCardReader> old;
    {
        std::lock_guard guard(abortGuard_);
        old = std::exchange(abortTarget_, std::move(reader));
    }
}

void CardSecurityBox::setHeldReader(HeapObjectPtr<AbstractCardReader> reader)
{
    // The parameter feeds both members, so it is copied here and moved only at its last use. The
    // abort target has its own guard because abortCardReader reads it without the box lock.
    cardReader_ = reader;
    setAbortTarget(std::move(reader));
}

// Once the flag is set, every later call raises as well, so a box that was aborted cannot complete
// another search.
void CardSecurityBox::checkAborted() const
{
    if (aborted_.load()) {
        SecurityApi::raise<SecurityApi::UserBreakException>(
            kSource, SecurityApi::MessageId::UserCancelledTransaction);
    }
}

AbstractCardReader& CardSecurityBox::heldReader() const
{
    if (cardReader_ == nullptr) {
        raiseReaderInvalid();
    }
    return *cardReader_;
}

SecurityApi::Media& CardSecurityBox::medium()
{
    return *mediaFactory().getMedia();
}

// --- Capabilities

void CardSecurityBox::setCardReaderShared(bool shared)
{
    readerShared_ = shared;
}

bool CardSecurityBox::isBankKeySupported()
{
    // Any value but 0 switches this off, and the four queries below read the same field.
    return notepadDisabled_ == 0;
}

bool CardSecurityBox::isMediumStoreSupported()
{
    return notepadDisabled_ == 0;
}

bool CardSecurityBox::isBankKeyStoreSupported()
{
    return notepadDisabled_ == 0;
}

bool CardSecurityBox::isUserIdSupported()
{
    return notepadDisabled_ == 0;
}

bool CardSecurityBox::isBankAccountSupported()
{
    return notepadDisabled_ == 0;
}

bool CardSecurityBox::isSecoderBox()
{
    return false;
}

// With null stored, setStartedCard still completes and deselectCardReader skips the default
// application.
HeapObjectPtr<SecurityApi::SecoderApplication>
CardSecurityBox::createSecoderApplication(HeapObjectPtr<AbstractCardReader> /*cardReader*/,
                                          SecurityApi::SeccosCardFactory& /*factory*/,
                                          const CallBackContainer& /*callbacks*/)
{
    return nullptr;
}

// --- Reader search

void CardSecurityBox::initCardReader(CardInitAccessCallbackPtr statusCallback)
{
    // The abort flag is never reset here: an abort that reached the box
    // before its search began ends the search as one during it would.
    MutexLock lock(lock_);
    try {
        searchReaders(statusCallback);
    } catch (const SecurityApi::UserBreakException&) {
        // Already the outcome an abort should have, so it passes unchanged before the wider
        // handler below sees it.
        throw;
    } catch (const SecurityApi::BaseException&) {
        // A reader wait that the abort cancelled fails in its own way.
        checkAborted();
        throw;
    }
    // From here an abort cancels the held reader; one that came after the
    // last reader's check, before that, is reported now.
    setAbortTarget(cardReader_);
    checkAborted();
}

void CardSecurityBox::searchReaders(const CardInitAccessCallbackPtr& statusCallback)
{
    trace("Initializing card reader...");
    if (statusCallback != nullptr) {
        statusCallback->invoke(static_cast<CardInitAccessStatus>(0));
    }
    // The old reader is closed before the enumeration begins, and the medium goes with it. A
    // search that fails therefore leaves no card of an earlier one in use.
    deselectCardReader();
    releaseMedium();

    const HeapObjectPtr<Logger> logger = getLogger();
    // The address of the abort flag goes in, so that an abort can also stop the card start between
    // two card types.
    auto util = SecurityApi::makeHeapObject<CardStarterUtil>(
        createSecurityMethodChecker(logger), getSecurityMethod(), getLastStartedMediumType(),
        cardTypes_, &aborted_);
    // One checker serves all attempts: its counts add up over the readers, and raiseSearchFailure
    // chooses the failure from the whole search.
    auto checker = SecurityApi::makeHeapObject<CardReaderChecker>(
        logger, statusCallback, minimalCardReaderClass_, isSecoderBox(), callBackContainer(), util,
        cidChecker_);

    // Shared use leaves CT-API readers out of the enumeration, and the configured CT-API reader
    // further down is skipped in the same case.
    const int32_t flags = readerShared_ ? (SecurityApi::CardReaderManager::FLAG_PCSC |
                                           SecurityApi::CardReaderManager::FLAG_SHARED)
                                        : (SecurityApi::CardReaderManager::FLAG_PCSC |
                                           SecurityApi::CardReaderManager::FLAG_CTAPI);
    const int32_t mode = managerMode(pinEntryLevel_);
    auto manager = SecurityApi::makeHeapObject<SecurityApi::CardReaderManager>(
        callBackContainer(), flags, mode, getLawnVariable(logger));
    manager->setLogger(logger);
    manager->startEnumeration();

    // The reader becomes the abort target before its starter exists, so that every wait in the
    // attempt can be cancelled. The check afterwards is needed because the checker treats a
    // communication failure as the end of one attempt only: without it, a wait cut short by an
    // abort could count as a bad reader and the search would go on.
    auto tryReader = [&](HeapObjectPtr<AbstractCardReader> reader) {
        checkAborted();
        setAbortTarget(reader);
        const HeapObjectPtr<CardStarter> starter = createCardStarter(std::move(reader));
        checker->tryCardReader(*starter);
        setAbortTarget(nullptr);
        checkAborted();
    };

    trace(kDashLine);
    trace("Trying to get last used card reader from registry");
    const std::string lastName = registry_.getLastCardReader();
    // Without a remembered name the attempt still runs, with a null reader, so createCardStarter
    // and the checker have to accept one.
    tryReader(lastName.empty() ? nullptr : manager->getCardReader(lastName));

    while (!checker->isFound() && manager->hasNextCardReader()) {
        trace(kDashLine);
        HeapObjectPtr<AbstractCardReader> reader = manager->getNextCardReader();
        // With "A" remembered and "A", "B" enumerated, "A" was tried above and is passed over
        // here, and "B" is tried next. A null reader is not skipped but goes on to tryReader.
        if (reader != nullptr && !lastName.empty() && reader->getName() == lastName) {
            trace("Card reader already checked. Skipping repeated check.");
            continue;
        }
        tryReader(std::move(reader));
    }

    if (!checker->isFound() && !readerShared_) {
        trace(kDashLine);
        trace("Trying to get CtApi card reader configured by DDBAC");
        const std::string library = registry_.getCardTerminalId();
        const int32_t port = registry_.getCardTerminalParameter();
        constexpr int32_t kTerminal = 1;
        // Both settings are needed; an empty library name or port -1 ends this fallback with a
        // trace and no error.
        if (!library.empty() && port != -1) {
            trace("Card reader: DLL: " + library + ", Port: " + std::to_string(port) +
                  ", Terminal: " + std::to_string(kTerminal));
            tryReader(makeCtApiCardReader(library, port, kTerminal, static_cast<int16_t>(mode - 1),
                                          callBackContainer(), ""));
        } else {
            trace("No properly (by DDBAC) configured CtApi card reader found.");
        }
    }

    // Has to come before the branch for an empty result, or an aborted search would erase the
    // remembered reader and report a reader failure instead of a user break.
    checkAborted();
    if (!checker->isFound()) {
        trace("Removing card reader configuration from registry");
        registry_.setLastCardReader("");
        // Does not return, so the code below runs only with a reader that passed.
        checker->raiseSearchFailure();
    }
    // setStartedCard raises without a held reader, so the reader is stored first.
    setHeldReader(checker->getCardReader());
    // Only a PC/SC reader is remembered; a hit on a CT-API reader leaves the name in the registry
    // as it was.
    if (cardReader_->isPcscCardReader()) {
        trace("Storing card reader configuration in registry");
        // A repeated search through the remembered reader rewrites nothing.
        if (cardReader_->getName() != lastName) {
            registry_.setLastCardReader(cardReader_->getName());
        }
    }
    setStartedCard(checker->getCardStartResult());
}

// --- Card start

void CardSecurityBox::initMedium()
{
    MutexLock lock(lock_);
    // The old medium goes first, so each failure below, from a missing reader to an unsupported
    // card, leaves the box without a medium rather than with the previous one.
    releaseMedium();
    AbstractCardReader& reader = heldReader();
    if (!reader.isCardPresent()) {
        SecurityApi::raise<SecurityApi::InitMediaException>(kSource, "No card inserted.");
    }
    trace("Initializing chipcard...");
    const HeapObjectPtr<CardStarter> starter = createCardStarter(cardReader_);
    // Unlike the search, this start gets no abort flag; an abort reaches it only by cancelling the
    // held reader.
    CardStarterUtil util(createSecurityMethodChecker(getLogger()), getSecurityMethod(),
                         getLastStartedMediumType(), cardTypes_);
    const CardStartResult result = util.startCard(*starter);
    if (!result.isStarted()) {
        traceError("Card type is not supported");
        throw SecurityApi::SelectCardApplicationException(
            "Card not supported", 0, SecurityApi::SourceLine::current().line(), kSource.text());
    }
    trace("Card initialized successfully.");
    setStartedCard(result);
}

void CardSecurityBox::setStartedCard(const CardStartResult& result)
{
    // Both callers in this file already hold the lock, so it must stay re-entrant.
    MutexLock lock(lock_);
    // Asked for before anything changes: without a reader the call raises and the stored card
    // stays untouched.
    AbstractCardReader& reader = heldReader();
    releaseMedium();
    secoderApplication_.release();
    setMediaFactory(result.mediaFactory, result.mediumType);
    hasTanApplication_ = !result.noTanApplication;
    // Only these three types can carry a Secoder application. For other types, or a factory that
    // is not a SeccosCardFactory, it stays null after the release above.
    if (result.mediumType == CardMediumType::Seccos5 ||
        result.mediumType == CardMediumType::Seccos6 ||
        result.mediumType == CardMediumType::Seccos7) {
        if (auto* seccos = dynamic_cast<SecurityApi::SeccosCardFactory*>(result.mediaFactory.get());
            seccos != nullptr) {
            try {
                secoderApplication_ =
                    createSecoderApplication(cardReader_, *seccos, callBackContainer());
            } catch (...) {
                // A Secoder that fails to describe itself or to select its
                // default application fails the start: no half-started card
                // stays behind.
                releaseMedium();
                throw;
            }
        }
    }
    // Only a start that stands is tried first next time.
    lastStartedMediumType = result.mediumType;
    if (reader.isPcscCardReader() && getLogger() != nullptr) {
        trace(std::string("Card reader uses keyboard: ") +
              (reader.usesKeypad() ? "true" : "false"));
    }
    // A valid method, given by the run or set at an earlier start, is kept. The default is looked
    // up after the factory is stored because the certificate query concerns the card just started;
    // if there is no default, the method stays unset.
    if (!getSecurityMethod().isValid()) {
        trace("No security method set. Using default.");
        const HeapObjectPtr<SecurityMethodChecker> checker =
            createSecurityMethodChecker(getLogger());
        if (const Optional<SecurityMethod> method =
                checker->getDefaultSecurityMethod(result.mediumType, hasUserSignKeyCertificate());
            method.has_value()) {
            setSecurityMethod(*method);
        }
    }
}

void CardSecurityBox::deselectCardReader()
{
    MutexLock lock(lock_);
    // The application itself, not the box's select: the destructor comes
    // here after the variant's part is gone, and the box's selection flags
    // follow only the mode's selects.
    if (secoderApplication_ != nullptr) {
        // A failure here is dropped because the reader still has to be closed below.
        try {
            secoderApplication_->selectDefaultApplication();
        } catch (...) {
        }
    }
    if (cardReader_ != nullptr) {
        // The session ends while the reader is still held; the references are dropped only after
        // that.
        cardReader_->ctExit();
    }
    secoderApplication_.release();
    setHeldReader(nullptr);
}

void CardSecurityBox::releaseCardReader()
{
    MutexLock lock(lock_);
    // Without a reader nothing is touched. With one, this differs from deselectCardReader in that
    // the Secoder default application is not selected first.
    if (cardReader_ == nullptr) {
        return;
    }
    cardReader_->ctExit();
    setHeldReader(nullptr);
    secoderApplication_.release();
}

void CardSecurityBox::abortCardReader()
{
    // The flag is set before the target is read, while the search sets the target before it reads
    // the flag. Whichever thread comes first, either the reader is found and cancelled here or the
    // search sees the flag at its next check.
    aborted_ = true;
    HeapObjectPtr<AbstractCardReader> target;
    {
        std::lock_guard guard(abortGuard_);
        // The copy keeps the reader alive even if the search drops it meanwhile, and lets cancel
        // run outside the guard, so a slow cancel does not block setAbortTarget.
        target = abortTarget_;
    }
    if (target != nullptr) {
        target->cancel();
    }
}

bool CardSecurityBox::isMediumInitialized()
{
    return hasMediaFactory();
}

} // namespace ZeroradaRudazazUdozar
