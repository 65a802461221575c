/*
 * Enumerates the PC/SC readers by name and turns names into reader objects on demand. An
 * enumeration fills readerNames_ from the service, rewinds the cursor currentIndex_ and drops
 * those cached objects in readers_ whose name is gone. Each query first runs an enumeration if
 * none has taken place yet. The queries that return a reader end in the lookup by name, which
 * creates an object on the first request and reuses it later.
 */
#include "PcscReader/PcscCardReaderManager.h"

#include "PcscReader/PCSCCardReader.h"
#include "PcscReader/PcscTrace.h"
#include "PcscReader/WinscardLib.h"

#include <algorithm>

namespace SecurityApi {

namespace {
constexpr const char* kEnumerate = "PcscCardReaderManager::startEnumeration";
} // namespace

HeapObjectPtr<PcscCardReaderManager>
PcscCardReaderManager::create(const CallBackContainer& callbacks, int32_t readerClass)
{
    return makeHeapObject<PcscCardReaderManager>(callbacks, readerClass);
}

PcscCardReaderManager::PcscCardReaderManager(const CallBackContainer& callbacks,
                                             int32_t readerClass)
    : AbstractCardReaderManager(callbacks), readerClass_(readerClass)
{
}

PcscCardReaderManager::~PcscCardReaderManager() = default;

// Skips only the writing when tracing is off; callers have built the text by then.
void PcscCardReaderManager::trace(int32_t line, const char* function, int32_t level,
                                  const std::string& text) const
{
    if (isTracing()) {
        PcscTrace::write(getCallBackContainer(), line, function, level, text);
    }
}

void PcscCardReaderManager::startEnumeration()
{
    using namespace PcscTrace;
    // The names go first, so that each failure below leaves an empty list. The caller gets no
    // error: a failure shows in the trace and as a reader count of 0.
    readerNames_.clear();
    trace(__LINE__, kEnumerate, kInfo, PcscTrace::text(MessageId::StartingPcscCardReaderDetection));
    HeapObjectPtr<WinscardLib> lib = makeHeapObject<WinscardLib>(getLogger(), libraryPath);
    if (!lib->isLoaded()) {
        trace(__LINE__, kEnumerate, kWarning,
              PcscTrace::text(MessageId::WinscardPcscLiteMissingPcscDeactivated));
        // Counts as a finished enumeration without readers, so later queries do not try to load
        // the library again. Only another call of startEnumeration does.
        enumerated_ = true;
        readers_.clear();
        return;
    }

    SCARDCONTEXT context = 0;
    bool haveContext = false;
    int32_t rc = lib->SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
    if (rc != 0) {
        trace(__LINE__, kEnumerate, kError,
              PcscTrace::text(MessageId::SCardEstablishContextFailedReturnCode, code(rc)));
    } else {
        haveContext = true;
        DWORD length = 0;
        // Without a buffer the call only reports the length needed, terminators included. PC/SC
        // also returns an error when no reader is attached, so that case ends with an empty list
        // too.
        rc = lib->SCardListReadersA(context, nullptr, nullptr, &length);
        if (rc != 0) {
            trace(__LINE__, kEnumerate, kError,
                  PcscTrace::text(MessageId::SCardListReadersFailedReturnCode, code(rc)));
        } else {
            // Exactly the reported length: a reader attached in between makes
            // the second call fail instead of returning a cut list.
            std::vector<char> buffer(length);
            rc = lib->SCardListReadersA(context, nullptr, buffer.data(), &length);
            if (rc != 0) {
                trace(__LINE__, kEnumerate, kError,
                      PcscTrace::text(MessageId::SCardListReadersFailedReturnCode, code(rc)));
            } else {
                size_t offset = 0;
                const size_t end = std::min<size_t>(length, buffer.size());
                // The list holds names that each end in a zero byte, with one more zero byte after
                // the last. For "A\0BC\0\0" the offset goes from 0 to 2 to 5, where the zero byte
                // ends the loop after two names. The bound covers a list without that final byte.
                while (offset < end && buffer[offset] != '\0') {
                    const auto first = buffer.begin() + static_cast<ptrdiff_t>(offset);
                    const auto last =
                        std::find(first, buffer.begin() + static_cast<ptrdiff_t>(end), '\0');
                    const size_t size = static_cast<size_t>(last - first);
                    readerNames_.emplace_back(first, last);
                    trace(__LINE__, kEnumerate, kInfo,
                          PcscTrace::text(MessageId::PcscReaderFound, readerNames_.back()));
                    offset += size + 1;
                }
            }
        }
    }
    // Reached after a failed listing as well, so a context that was established is released on
    // each path.
    if (haveContext) {
        rc = lib->SCardReleaseContext(context);
        if (rc != 0) {
            trace(__LINE__, kEnumerate, kError,
                  PcscTrace::text(MessageId::SCardReleaseContextFailedReturnCode, code(rc)));
        }
    }
    currentIndex_ = -1;
    // Must be set before the trace below: getCardReaderCount calls ensureEnumerated, which would
    // otherwise start this enumeration again without end.
    enumerated_ = true;
    trace(__LINE__, kEnumerate, kInfo,
          PcscTrace::text(MessageId::DetectedPcscCardReaders, getCardReaderCount()));
    // Compares by name, so an object whose reader is still listed stays the same object, while the
    // others lose their place in the cache.
    std::erase_if(readers_, [this](const HeapObjectPtr<PCSCCardReader>& reader) {
        return std::find(readerNames_.begin(), readerNames_.end(), reader->getName()) ==
               readerNames_.end();
    });
}

void PcscCardReaderManager::ensureEnumerated()
{
    if (!enumerated_) {
        startEnumeration();
    }
}

// Runs each time a reader is handed out, so a cached object also takes over options changed since
// its creation.
void PcscCardReaderManager::configure(AbstractCardReader& reader)
{
    reader.setLogger(getLogger());
    reader.setProtocolT0Allowed(protocolT0Allowed);
    reader.setSharedMode(sharedMode);
}

HeapObjectPtr<AbstractCardReader> PcscCardReaderManager::getCardReader(const std::string& name)
{
    ensureEnumerated();
    HeapObjectPtr<PCSCCardReader> found;
    for (const HeapObjectPtr<PCSCCardReader>& reader : readers_) {
        if (reader->getName() == name) {
            found = reader;
            break;
        }
    }
    // Objects are made only for names found by the last enumeration; an unknown name gives null.
    // The new object is cached, so the next request for this name returns the same one.
    if (!found && std::find(readerNames_.begin(), readerNames_.end(), name) != readerNames_.end()) {
        found = makeHeapObject<PCSCCardReader>(name, static_cast<int16_t>(readerClass_ - 1),
                                               getCallBackContainer(), libraryPath);
        readers_.push_back(found);
    }
    if (!found) {
        return nullptr;
    }
    configure(*found);
    return found;
}

HeapObjectPtr<AbstractCardReader> PcscCardReaderManager::getCardReader(int32_t index)
{
    ensureEnumerated();
    // Valid indexes run from 0 to count - 1 and refer to the last enumeration; a new one may give
    // the same index to another reader.
    if (index < 0 || index >= getCardReaderCount()) {
        return nullptr;
    }
    const std::string name = readerNames_[static_cast<size_t>(index)];
    trace(__LINE__, "PcscCardReaderManager::getCardReader", PcscTrace::kInfo,
          PcscTrace::text(MessageId::CardReaderTypePcsc, name));
    return getCardReader(name);
}

int32_t PcscCardReaderManager::getCardReaderCount()
{
    ensureEnumerated();
    return static_cast<int32_t>(readerNames_.size());
}

bool PcscCardReaderManager::hasNextCardReader()
{
    ensureEnumerated();
    // The cursor names the reader handed out last, with -1 before the first. With two readers the
    // answer is true at -1 and 0, and false at 1.
    return currentIndex_ + 1 < getCardReaderCount();
}

HeapObjectPtr<AbstractCardReader> PcscCardReaderManager::getNextCardReader()
{
    ensureEnumerated();
    HeapObjectPtr<AbstractCardReader> reader;
    // Advances before the lookup, so an index that yields no object is passed over instead of
    // being tried again. Null means that the end of the list is reached.
    while (!reader && hasNextCardReader()) {
        ++currentIndex_;
        reader = getCardReader(currentIndex_);
    }
    return reader;
}

void PcscCardReaderManager::setConfigurationFile(const std::string& /*path*/) {}

} // namespace SecurityApi
