/*
 * Joins a PC/SC and a CT-API reader manager behind one interface. The constructor settles the
 * flags and makes the managers they ask for; enumeration, count and lookup then turn to PC/SC
 * first and CT-API second, and skip a manager that was not made. Readers found on either side pass
 * through prepared() before they reach the caller.
 */
#include "CardCommon/CardReaderManager.h"

#include "PcscReader/PcscCardReaderManager.h"

namespace SecurityApi {

CardReaderManager::CardReaderManager(const CallBackContainer& callbacks, int32_t flags,
                                     int32_t readerClass, const std::string& pcscLibraryPath,
                                     const PcscManagerCreator& createPcsc)
    : AbstractCardReaderManager(callbacks), flags_(flags)
{
    // Flags with neither bit mean both: 4 (FLAG_T1_ONLY) becomes 4 | 1 | 2 = 7, and getFlags()
    // then reports 7.
    if ((flags_ & (FLAG_CTAPI | FLAG_PCSC)) == 0) {
        flags_ |= FLAG_CTAPI | FLAG_PCSC;
    }
    // The counted members release what was made when a later step throws.
    if ((flags_ & FLAG_PCSC) != 0) {
        pcsc_ = createPcsc(callbacks, readerClass, pcscLibraryPath);
    }
    if ((flags_ & FLAG_CTAPI) != 0) {
        ctApi_ = makeHeapObject<CtApiCardReaderManager>(callbacks, readerClass);
    }
}

CardReaderManager::CardReaderManager(const CallBackContainer& callbacks, int32_t flags,
                                     int32_t readerClass, const std::string& pcscLibraryPath)
    : CardReaderManager(callbacks, flags, readerClass, pcscLibraryPath,
                        [](const CallBackContainer& pcscCallbacks, int32_t pcscReaderClass,
                           const std::string& libraryPath) {
                            auto manager = makeHeapObject<PcscCardReaderManager>(pcscCallbacks,
                                                                                 pcscReaderClass);
                            // The path is a member of the concrete class, so it is set before the
                            // pointer is narrowed to the abstract manager.
                            manager->libraryPath = libraryPath;
                            return HeapObjectPtr<AbstractCardReaderManager>(manager);
                        })
{
}

CardReaderManager::~CardReaderManager() = default;

HeapObjectPtr<AbstractCardReader>
CardReaderManager::prepared(HeapObjectPtr<AbstractCardReader> reader) const
{
    // Neither side may have had a reader; the null then passes through untouched.
    if (!reader) {
        return reader;
    }
    // The protocol is set either way, while sharing is only switched on: without FLAG_SHARED the
    // reader keeps the mode it came with.
    reader->setProtocolT0Allowed((flags_ & FLAG_T1_ONLY) == 0);
    if ((flags_ & FLAG_SHARED) != 0) {
        reader->setSharedMode(true);
    }
    if (getLogger()) {
        reader->setLogger(getLogger());
    }
    return reader;
}

void CardReaderManager::startEnumeration()
{
    if (pcsc_) {
        pcsc_->startEnumeration();
    }
    if (ctApi_) {
        ctApi_->startEnumeration();
    }
}

HeapObjectPtr<AbstractCardReader> CardReaderManager::getNextCardReader()
{
    HeapObjectPtr<AbstractCardReader> reader;
    if (pcsc_) {
        reader = pcsc_->getNextCardReader();
    }
    // CT-API is asked only after PC/SC gave null, so its enumeration does not advance while PC/SC
    // still delivers readers.
    if (!reader && ctApi_) {
        reader = ctApi_->getNextCardReader();
    }
    return prepared(std::move(reader));
}

int32_t CardReaderManager::getCardReaderCount()
{
    return (pcsc_ ? pcsc_->getCardReaderCount() : 0) + (ctApi_ ? ctApi_->getCardReaderCount() : 0);
}

bool CardReaderManager::hasNextCardReader()
{
    return (pcsc_ && pcsc_->hasNextCardReader()) || (ctApi_ && ctApi_->hasNextCardReader());
}

HeapObjectPtr<AbstractCardReader> CardReaderManager::getCardReader(const std::string& name)
{
    HeapObjectPtr<AbstractCardReader> reader;
    if (pcsc_) {
        reader = pcsc_->getCardReader(name);
    }
    if (!reader && ctApi_) {
        reader = ctApi_->getCardReader(name);
    }
    return prepared(std::move(reader));
}

void CardReaderManager::setConfigurationFile(const std::string& path)
{
    if (ctApi_) {
        ctApi_->setConfigurationFile(path);
    }
}

void CardReaderManager::setLogger(HeapObjectPtr<Logger> logger)
{
    // Kept here as well, because prepared() passes it to readers handed out later.
    Logger::Invoker::setLogger(logger);
    // The manager is held by its abstract type, so the cast finds out whether it takes a logger. A
    // null pcsc_ gives a null result and is skipped.
    if (auto* invoker = dynamic_cast<Logger::Invoker*>(pcsc_.get())) {
        invoker->setLogger(std::move(logger));
    }
}

} // namespace SecurityApi
