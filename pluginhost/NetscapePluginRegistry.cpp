/*
 * Keeps the process's plug-in instances in a vector behind one mutex and ends them either singly,
 * through remove, or all together, through terminateAll. An instance leaves the vector before its
 * teardown starts, so an exception in the teardown cannot leave a stale pointer in the list. The
 * teardown itself still runs with the mutex held.
 */
#include "NetscapePluginRegistry.h"

#include "NetscapePlugin.h"

#include "Common/Threads/MutexLock.h"

namespace ZeroradaRudazazUdozar {

namespace {

// The registry's own reference, the one the instance was made with.
void deleteInstance(NetscapePlugin* plugin)
{
    plugin->dropReference();
}

} // namespace

NetscapePluginRegistry::NetscapePluginRegistry() : mutex_(SecurityApi::Mutex::create()) {}

NetscapePluginRegistry::~NetscapePluginRegistry()
{
    // The members outlive this body, so the mutex and the vector are still there for terminateAll.
    terminateAll();
}

NetscapePluginRegistry& NetscapePluginRegistry::instance()
{
    static NetscapePluginRegistry registry;
    return registry;
}

void NetscapePluginRegistry::add(NetscapePlugin* plugin)
{
    const SecurityApi::MutexLock lock(mutex_);
    plugins_.push_back(plugin);
}

void NetscapePluginRegistry::remove(const NetscapePlugin* plugin)
{
    const SecurityApi::MutexLock lock(mutex_);
    for (size_t i = 0; i < plugins_.size(); ++i) {
        if (plugins_[i] == plugin) {
            removeAt(i);
            return;
        }
    }
}

// The caller holds the mutex and passes an index below the size; nothing is checked or locked
// here.
void NetscapePluginRegistry::removeAt(size_t index)
{
    NetscapePlugin* plugin = plugins_[index];
    plugins_.erase(plugins_.begin() + static_cast<std::ptrdiff_t>(index));
    if (plugin == nullptr) {
        return;
    }
    try {
        plugin->performExit();
    } catch (...) {
        // The instance goes all the same.
    }
    deleteInstance(plugin);
}

void NetscapePluginRegistry::terminateAll()
{
    const SecurityApi::MutexLock lock(mutex_);
    // Every pass shortens the vector by one before anything can fail or be skipped, so the loop
    // ends.
    while (!plugins_.empty()) {
        NetscapePlugin* plugin = plugins_.back();
        plugins_.pop_back();
        if (plugin == nullptr) {
            continue;
        }
        const SecurityApi::HeapObjectPtr<PluginMain> main = plugin->getMain();
        bool ready = false;
        try {
            ready = main && main->isSecurityBoxReady();
        } catch (...) {
        }
        if (!ready) {
            continue;
        }
        // Each step has its own try block: a failing notification must not keep the box from being
        // released.
        try {
            if (const auto& dialog = plugin->getDialog()) {
                dialog->notifyTermination();
            }
        } catch (...) {
        }
        try {
            main->releaseSecurityBox();
        } catch (...) {
        }
        try {
            deleteInstance(plugin);
        } catch (...) {
        }
    }
}

size_t NetscapePluginRegistry::size() const
{
    const SecurityApi::MutexLock lock(mutex_);
    return plugins_.size();
}

} // namespace ZeroradaRudazazUdozar
