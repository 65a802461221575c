#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/PluginMain.h"
#include "Dialog/AbstractPluginGui.h"
#include "PcscReader/ThreadFinisher.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// What a worker thread that did not end in time may still use: the mode
// object and its dialog. The thread finisher keeps it until it has joined
// that thread, so neither goes away under the thread's feet.
class PluginWorkerThreadContext : public SecurityApi::ThreadFinisher::Context {
public:
    PluginWorkerThreadContext(SecurityApi::HeapObjectPtr<PluginMain> main,
                              SecurityApi::HeapObjectPtr<AbstractPluginGui> gui)
        : main_(std::move(main)), gui_(std::move(gui))
    {
    }
    ~PluginWorkerThreadContext() override;

    const SecurityApi::HeapObjectPtr<PluginMain>& getMain() const noexcept { return main_; }
    const SecurityApi::HeapObjectPtr<AbstractPluginGui>& getGui() const noexcept { return gui_; }

private:
    SecurityApi::HeapObjectPtr<PluginMain> main_;
    SecurityApi::HeapObjectPtr<AbstractPluginGui> gui_;
};

} // namespace ZeroradaRudazazUdozar
