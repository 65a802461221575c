/*
 * Reads the list of card terminals from an ini file and hands out a new reader object for a listed
 * terminal. Enumeration, counting and lookup by name share entries_, which parseConfigFile fills
 * on first use and parsed_ keeps from being read again. The cursor starts at -1, one before the
 * first entry, and getNextCardReader moves it forward. Every reader is built in readerFor, which
 * lowers the configured class to the manager's limit.
 */
#include "CardCommon/CtApiCardReaderManager.h"

#include "CardCommon/CtApiCardReader.h"
#include "Common/Messages/Messages.h"

#include "platform/ProfileFile.h"
#include "platform/Settings.h"
#include "platform/UserFiles.h"

#include <algorithm>
#include <cctype>

namespace SecurityApi {

namespace {

constexpr const char* kSourceFile = "../securityapi/source/CardCommon/CtApiCardReaderManager";
constexpr const char* kParse = "CtApiCardReaderManager::parseConfigFile";
constexpr int32_t kCategoryCardReader = 6;
constexpr int32_t kLevelError = 2;
constexpr int32_t kLevelInfo = 8;
constexpr const char* kFileName = "dizudovo.ini";
constexpr const char* kSectionReaders = "CardReader";
// Used as the default in two lookups: it marks a missing reader list, and as the default of
// "Standard" it can't equal "CTAPI32", so a terminal without that key is rejected.
constexpr const char* kNotFound = "failed";
constexpr uint32_t kKeyListBuffer = 2551;
constexpr uint32_t kActiveBuffer = 10;
constexpr uint32_t kTextBuffer = 260;
constexpr size_t kTraceChunk = 255;

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal walks b for the length of a and would run
    // past a shorter b. The lambda takes unsigned char since std::tolower is undefined for
    // negative values, which plain char can give for non-ASCII letters.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// "PinEntry" 0 is class 1 (PIN on the PC), 1 class 2 (keypad), anything
// else class 3 (keypad and display).
int32_t readerClassOf(int32_t pinEntry)
{
    if (pinEntry == 0) {
        return 1;
    }
    return pinEntry == 1 ? 2 : 3;
}

} // namespace

CtApiCardReaderManager::CtApiCardReaderManager(const CallBackContainer& callbacks,
                                               int32_t readerClassLimit)
    : AbstractCardReaderManager(callbacks), readerClassLimit_(readerClassLimit)
{
}

CtApiCardReaderManager::~CtApiCardReaderManager() = default;

std::string CtApiCardReaderManager::defaultConfigurationFile()
{
    const std::string settings = Platform::settingsFilePath(Platform::SettingsHive::LocalMachine);
    if (settings.empty()) {
        return {};
    }
    return Platform::parentFolder(settings) + "/" + kFileName;
}

void CtApiCardReaderManager::trace(const char* function, int32_t line, int32_t level,
                                   const std::string& text) const
{
    const CallBackContainer::TraceCallback callback = getCallBackContainer().getTraceCallback();
    if (callback == nullptr) {
        return;
    }
    const CallBackContainer::TraceRecord record{kSourceFile, line,    function, kCategoryCardReader,
                                                level,       nullptr, 0,        text.c_str()};
    // The record borrows its strings; text often comes from a temporary, so the pointer in it
    // holds only until the callback returns.
    callback(getCallBackContainer().getContext(), record);
}

void CtApiCardReaderManager::traceFileLines(const std::string& content) const
{
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t chunk = 0;
        // A do-while, so that an empty line is still traced once and blank lines of the file stay
        // visible. A line of 600 characters gives pieces of 255, 255 and 90; one of exactly 255
        // gives a single piece, as chunk then equals the size.
        do {
            trace(kParse, __LINE__, kLevelInfo,
                  formatMessageText("| %s", {line.substr(chunk, kTraceChunk)}));
            chunk += kTraceChunk;
        } while (chunk < line.size());
    }
}

void CtApiCardReaderManager::parseConfigFile()
{
    if (path_.empty()) {
        // The default is stored in path_, so getConfigurationFile reports it after the first
        // parse.
        path_ = defaultConfigurationFile();
    }
    if (isTracing()) {
        trace(kParse, __LINE__, kLevelInfo,
              formatMessage(MessageId::CtApiStartingCardReaderDetection));
        trace(kParse, __LINE__, kLevelInfo,
              formatMessage(MessageId::ReadingCtApiCardReaderConfigurationFile, path_));
    }
    entries_.clear();
    std::string content;
    if (path_.empty() || !Platform::readWholeFile(path_, content)) {
        // This doesn't end the parse. The content read here feeds the trace alone; the key lookups
        // below go to the file by path again.
        trace(kParse, __LINE__, kLevelError,
              formatMessage(MessageId::CardReaderConfigFileMissing, path_));
    } else if (isTracing()) {
        traceFileLines(content);
    }
    const std::vector<std::string> keys =
        Platform::getProfileKeys(path_, kSectionReaders, kNotFound, kKeyListBuffer);
    // The system hands back the default when the section is missing.
    const bool noList = keys.size() == 1 && keys.front() == kNotFound;
    for (const std::string& key : noList ? std::vector<std::string>() : keys) {
        const std::string value =
            Platform::getProfileString(path_, kSectionReaders, key, "", kActiveBuffer);
        trace(kParse, __LINE__, kLevelInfo,
              formatMessage(MessageId::ReadingCardReaderConfiguration, key));
        if (!equalsIgnoringCase(value, "Active")) {
            trace(kParse, __LINE__, kLevelInfo, formatMessage(MessageId::CtApiCardReaderNotActive));
            continue;
        }
        ReaderEntry entry;
        entry.name = key;
        // The key from the reader list is also the name of the section that holds this terminal's
        // settings.
        entry.dllName = Platform::getProfileString(path_, key, "CtDllName", "", kTextBuffer);
        entry.port = Platform::getProfileInt(path_, key, "Port", 1);
        entry.terminal = Platform::getProfileInt(path_, key, "Terminal", 1);
        // A missing "PinEntry" counts as 2 and so gives class 3.
        entry.readerClass = readerClassOf(Platform::getProfileInt(path_, key, "PinEntry", 2));
        entry.type = Platform::getProfileString(path_, key, "Standard", kNotFound, kTextBuffer);
        if (!entry.dllName.empty() && equalsIgnoringCase(entry.type, "CTAPI32")) {
            entries_.push_back(std::move(entry));
            trace(kParse, __LINE__, kLevelInfo,
                  formatMessage(MessageId::CtApiCardReaderSuccessfullyRecognised));
        } else {
            trace(kParse, __LINE__, kLevelError,
                  formatMessage(MessageId::CtApiDriverDllNotDefinedNoCtapi32));
        }
    }
    // Set even when the file was missing or listed no usable terminal, so an empty result is kept
    // too and the file isn't tried again until setConfigurationFile clears the flag.
    parsed_ = true;
}

void CtApiCardReaderManager::startEnumeration()
{
    if (!parsed_) {
        parseConfigFile();
    }
    cursor_ = -1;
    enumerationStarted_ = true;
}

bool CtApiCardReaderManager::hasNextCardReader()
{
    if (!enumerationStarted_) {
        startEnumeration();
    }
    return cursor_ + 1 < static_cast<int32_t>(entries_.size());
}

HeapObjectPtr<AbstractCardReader> CtApiCardReaderManager::getNextCardReader()
{
    if (!enumerationStarted_) {
        startEnumeration();
    }
    if (!hasNextCardReader()) {
        return nullptr;
    }
    // The increment comes first: from -1 the first call yields entry 0. hasNextCardReader has just
    // checked that this index exists.
    return readerFor(++cursor_);
}

int32_t CtApiCardReaderManager::getCardReaderCount()
{
    if (!parsed_) {
        parseConfigFile();
    }
    return static_cast<int32_t>(entries_.size());
}

HeapObjectPtr<AbstractCardReader> CtApiCardReaderManager::getCardReader(const std::string& name)
{
    if (!enumerationStarted_) {
        startEnumeration();
    }
    // Names must match exactly, including case, and the first of several equal names wins. The
    // search leaves the cursor where it is.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) {
            return readerFor(static_cast<int32_t>(i));
        }
    }
    return nullptr;
}

void CtApiCardReaderManager::setConfigurationFile(const std::string& path)
{
    // Nothing is read here; the next startEnumeration or getCardReaderCount does that. An empty
    // path leads back to the default file.
    parsed_ = false;
    entries_.clear();
    path_ = path;
}

HeapObjectPtr<AbstractCardReader> CtApiCardReaderManager::readerFor(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(entries_.size())) {
        return nullptr;
    }
    // A copy, so that lowering the class below leaves entries_ with the configured value, which
    // getEntries exposes and the next trace reports.
    ReaderEntry entry = entries_[static_cast<size_t>(index)];
    trace("CtApiCardReaderManager::getCardReader", __LINE__, kLevelInfo,
          formatMessage(MessageId::CtApiCardreaderDllTypePortTerminalClass, entry.name,
                        entry.dllName, entry.type, entry.port, entry.terminal, entry.readerClass));
    if (entry.readerClass > readerClassLimit_) {
        entry.readerClass = readerClassLimit_;
        trace("CtApiCardReaderManager::getCardReader", __LINE__, kLevelInfo,
              formatMessage(MessageId::ForcingCardReaderClass, entry.readerClass));
    }
    // The reader takes a PIN entry mode that is one less than the class. With no "PinEntry" and a
    // limit of 2, class 3 is lowered to 2 and the mode passed is 1.
    return makeHeapObject<CtApiCardReader>(entry.dllName, entry.port, entry.terminal,
                                           static_cast<int16_t>(entry.readerClass - 1),
                                           getCallBackContainer(), entry.name);
}

} // namespace SecurityApi
