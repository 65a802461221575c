#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <string>
#include <utility>

namespace SecurityApi {

// The trace interface of the library. The implementation belongs to the
// host; without an attached logger nothing is written. Texts are UTF-8 and
// never carry a secret: PINs, passwords and keys travel in sensitive
// ByteArrays, which this interface does not take.
class Logger : public HeapObject {
public:
    ~Logger() override;

    virtual void error(std::string text) = 0;
    virtual void warning(std::string text) = 0;
    virtual void info(std::string text) = 0;
    virtual void debug(std::string text) = 0;

    class Invoker;
    template <class T> class GenericInvoker;
};

// The invoker for a logger of class T, so its owner can reach the operations
// of the concrete logger too.
template <class T> class Logger::GenericInvoker {
public:
    virtual void setLogger(HeapObjectPtr<T> logger) { logger_ = std::move(logger); }
    HeapObjectPtr<T> getLogger() const { return logger_; }

    void logError(std::string text) const
    {
        if (logger_) {
            logger_->error(std::move(text));
        }
    }
    void logWarning(std::string text) const
    {
        if (logger_) {
            logger_->warning(std::move(text));
        }
    }
    void logInfo(std::string text) const
    {
        if (logger_) {
            logger_->info(std::move(text));
        }
    }
    void logDebug(std::string text) const
    {
        if (logger_) {
            logger_->debug(std::move(text));
        }
    }

protected:
    GenericInvoker() = default;
    GenericInvoker(const GenericInvoker&) = default;
    GenericInvoker& operator=(const GenericInvoker&) = default;
    ~GenericInvoker() = default;

private:
    HeapObjectPtr<T> logger_;
};

// Base of every class that writes trace lines through an attached logger.
class Logger::Invoker : public Logger::GenericInvoker<Logger> {
protected:
    Invoker() = default;
    Invoker(const Invoker&) = default;
    Invoker& operator=(const Invoker&) = default;
    ~Invoker() = default;
};

} // namespace SecurityApi
