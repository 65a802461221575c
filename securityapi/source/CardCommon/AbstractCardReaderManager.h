#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// Lists card readers of one kind, or of all kinds combined. An exhausted
// list or an unknown name gives no reader, not an exception.
class AbstractCardReaderManager : public HeapObject {
public:
    explicit AbstractCardReaderManager(const CallBackContainer& callbacks);
    ~AbstractCardReaderManager() override;

    virtual void startEnumeration() = 0;
    virtual HeapObjectPtr<AbstractCardReader> getNextCardReader() = 0;
    virtual int32_t getCardReaderCount() = 0;
    virtual bool hasNextCardReader() = 0;
    virtual HeapObjectPtr<AbstractCardReader> getCardReader(const std::string& name) = 0;
    virtual void setConfigurationFile(const std::string& path) = 0;

protected:
    const CallBackContainer& getCallBackContainer() const noexcept { return callbacks_; }
    bool isTracing() const noexcept { return tracing_; }

private:
    CallBackContainer callbacks_;
    bool tracing_ = false;
};

} // namespace SecurityApi
