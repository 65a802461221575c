#pragma once

#include "CardCommon/AbstractCardReaderManager.h"
#include "CardCommon/CtApiCardReaderManager.h"
#include "Common/Media/Logger.h"

#include <cstdint>
#include <functional>
#include <string>

namespace SecurityApi {

// The one reader manager the rest of the system uses: PC/SC readers first,
// in their manager's order, then the CT-API terminals in the configuration
// file's order. A name both sides know gives the PC/SC reader. Every reader
// handed out is prepared with the protocol and sharing flags and the
// manager's logger.
class CardReaderManager : public AbstractCardReaderManager, public Logger::Invoker {
public:
    static constexpr int32_t FLAG_CTAPI = 1;
    static constexpr int32_t FLAG_PCSC = 2;
    static constexpr int32_t FLAG_T1_ONLY = 4;
    static constexpr int32_t FLAG_SHARED = 8;

    // Makes the PC/SC manager for the callbacks and reader class, with the
    // PC/SC library file tried first.
    using PcscManagerCreator = std::function<HeapObjectPtr<AbstractCardReaderManager>(
        const CallBackContainer& callbacks, int32_t readerClass, const std::string& libraryPath)>;

    // Without FLAG_CTAPI and FLAG_PCSC both are set. Exceptions of the
    // managers pass to the caller, and the managers made so far are released.
    CardReaderManager(const CallBackContainer& callbacks, int32_t flags, int32_t readerClass,
                      const std::string& pcscLibraryPath, const PcscManagerCreator& createPcsc);
    // With the PC/SC manager of pcsc-lite, which loads pcscLibraryPath (an
    // absolute path or a bare name) before the standard library.
    CardReaderManager(const CallBackContainer& callbacks, int32_t flags, int32_t readerClass,
                      const std::string& pcscLibraryPath);
    ~CardReaderManager() override;

    void startEnumeration() override;
    HeapObjectPtr<AbstractCardReader> getNextCardReader() override;
    int32_t getCardReaderCount() override;
    bool hasNextCardReader() override;
    HeapObjectPtr<AbstractCardReader> getCardReader(const std::string& name) override;
    // Only the CT-API manager reads a configuration file.
    void setConfigurationFile(const std::string& path) override;
    void setLogger(HeapObjectPtr<Logger> logger) override;

    int32_t getFlags() const noexcept { return flags_; }
    const HeapObjectPtr<AbstractCardReaderManager>& getPcscManager() const noexcept
    {
        return pcsc_;
    }
    const HeapObjectPtr<CtApiCardReaderManager>& getCtApiManager() const noexcept { return ctApi_; }

private:
    HeapObjectPtr<AbstractCardReader> prepared(HeapObjectPtr<AbstractCardReader> reader) const;

    int32_t flags_;
    HeapObjectPtr<AbstractCardReaderManager> pcsc_;
    HeapObjectPtr<CtApiCardReaderManager> ctApi_;
};

} // namespace SecurityApi
