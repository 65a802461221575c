#pragma once

#include "CardCommon/AbstractCardReaderManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SecurityApi {

// The CT-API terminals that the reader configuration file "dizudovo.ini"
// declares. The file lies beside the machine-wide settings file unless
// setConfigurationFile names another; it is read once until then. Every
// reader handed out is a new CtApiCardReader.
class CtApiCardReaderManager : public AbstractCardReaderManager {
public:
    // One terminal of the file.
    struct ReaderEntry {
        std::string name;
        std::string dllName;
        std::string type;
        int32_t port = 1;
        int32_t terminal = 1;
        int32_t readerClass = 3;
    };

    // readerClassLimit (1 to 3): terminals configured above it are used at it.
    CtApiCardReaderManager(const CallBackContainer& callbacks, int32_t readerClassLimit);
    ~CtApiCardReaderManager() override;

    void startEnumeration() override;
    HeapObjectPtr<AbstractCardReader> getNextCardReader() override;
    int32_t getCardReaderCount() override;
    bool hasNextCardReader() override;
    HeapObjectPtr<AbstractCardReader> getCardReader(const std::string& name) override;
    void setConfigurationFile(const std::string& path) override;

    // The file read when no path was set: "dizudovo.ini" in the folder of
    // the machine-wide settings file; empty when that has no location.
    static std::string defaultConfigurationFile();

    const std::vector<ReaderEntry>& getEntries() const noexcept { return entries_; }
    const std::string& getConfigurationFile() const noexcept { return path_; }

private:
    void parseConfigFile();
    void traceFileLines(const std::string& content) const;
    HeapObjectPtr<AbstractCardReader> readerFor(int32_t index);
    void trace(const char* function, int32_t line, int32_t level, const std::string& text) const;

    std::vector<ReaderEntry> entries_;
    int32_t cursor_ = -1;
    bool enumerationStarted_ = false;
    bool parsed_ = false;
    std::string path_;
    int32_t readerClassLimit_;
};

} // namespace SecurityApi
