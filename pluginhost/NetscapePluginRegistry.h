#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"

#include <cstddef>
#include <vector>

namespace ZeroradaRudazazUdozar {

class NetscapePlugin;

// The plug-in instances of the process, in the order they were made. The
// registry owns them by plain pointer: taking one out deletes it, after its
// dialog's worker was stopped. What is left when the library goes away is
// torn down by terminateAll.
class NetscapePluginRegistry {
public:
    NetscapePluginRegistry();
    // Runs terminateAll.
    ~NetscapePluginRegistry();
    NetscapePluginRegistry(const NetscapePluginRegistry&) = delete;
    NetscapePluginRegistry& operator=(const NetscapePluginRegistry&) = delete;

    // The process's one registry.
    static NetscapePluginRegistry& instance();

    // Takes ownership.
    void add(NetscapePlugin* plugin);
    // Stops the instance's run and deletes it; nothing for one not held.
    void remove(const NetscapePlugin* plugin);
    // From the last to the first: an instance whose run holds a ready
    // security box is told of the termination, its box released and the
    // instance deleted; the others are only let go. A failure of one does
    // not stop the others.
    void terminateAll();

    size_t size() const;

private:
    void removeAt(size_t index);

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> mutex_;
    std::vector<NetscapePlugin*> plugins_;
};

} // namespace ZeroradaRudazazUdozar
