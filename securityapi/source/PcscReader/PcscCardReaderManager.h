#pragma once

#include "CardCommon/AbstractCardReaderManager.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SecurityApi {

class PCSCCardReader;

// Lists the readers of the PC/SC service and hands out one reader object per
// name. Objects of readers that stay attached survive a new enumeration with
// their connection; each enumeration opens and closes its own context.
class PcscCardReaderManager : public AbstractCardReaderManager, public Logger::Invoker {
public:
    static HeapObjectPtr<PcscCardReaderManager> create(const CallBackContainer& callbacks,
                                                       int32_t readerClass);

    PcscCardReaderManager(const CallBackContainer& callbacks, int32_t readerClass);
    ~PcscCardReaderManager() override;

    void startEnumeration() override;
    HeapObjectPtr<AbstractCardReader> getNextCardReader() override;
    int32_t getCardReaderCount() override;
    bool hasNextCardReader() override;
    HeapObjectPtr<AbstractCardReader> getCardReader(const std::string& name) override;
    void setConfigurationFile(const std::string& path) override;

    HeapObjectPtr<AbstractCardReader> getCardReader(int32_t index);

    // Set by the owner right after construction, before the first query.
    bool protocolT0Allowed = true;
    bool sharedMode = false;
    std::string libraryPath;

private:
    void ensureEnumerated();
    void configure(AbstractCardReader& reader);
    void trace(int32_t line, const char* function, int32_t level, const std::string& text) const;

    bool enumerated_ = false;
    int32_t currentIndex_ = -1;
    int32_t readerClass_;
    std::vector<std::string> readerNames_;
    std::vector<HeapObjectPtr<PCSCCardReader>> readers_;
};

} // namespace SecurityApi
