#pragma once

#include "platform/ComBase.h"

#include <atomic>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

class COleObjectFactory;

// The control library's module: its class factories and the count of live
// objects and server locks that keeps it loaded.
class COleControlModule {
public:
    COleControlModule();
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;

    virtual ~COleControlModule() = default;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    // The library's factories, in the order their statics were made.
    static std::vector<COleObjectFactory*>& factories();
    static void lock() noexcept { locks_.fetch_add(1); }
    static void unlock() noexcept { locks_.fetch_sub(1); }
    static bool canUnloadNow() noexcept { return locks_.load() == 0; }

    // The absolute path of the library this code is in.
    static std::u16string modulePath();

private:
    static std::atomic<long> locks_;
};

} // namespace ZeroradaRudazazUdozar
