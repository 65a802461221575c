#include "StdNativeServiceMain.h"

#include "StdBrowserIoStream.h"

#include "Common/Crypto/OpensslProviders.h"
#include "Dialog/GuiOperationFactory.h"
#include "platform/WindowSystem.h"

#include <csignal>

namespace ZeroradaRudazazUdozar {

namespace {

// The logger is made before the stream, so the trace file is opened before
// anything is read.
SecurityApi::HeapObjectPtr<Logger> makeLogger()
{
    return SecurityApi::makeHeapObject<Logger>();
}

} // namespace

StdNativeServiceMain::StdNativeServiceMain(std::span<const ModeRow> modes)
    : StdNativeServiceMain(makeLogger(), modes)
{
}

StdNativeServiceMain::StdNativeServiceMain(SecurityApi::HeapObjectPtr<Logger> logger,
                                           std::span<const ModeRow> modes)
    : NativeServiceMain(SecurityApi::makeHeapObject<StdBrowserIoStream>(), std::move(logger), modes)
{
}

int runNativeHost(std::span<const ModeRow> modes)
{
    SecurityApi::initialiseOpensslForProgram();
    // The browser starts the program without a window of its own; the
    // hidden service window of the system dialogs is created with the
    // ordinary show command.
    setShowCommand(Platform::ShowNormal);
    // A browser that has gone must not end the host with SIGPIPE: its writes
    // fail with EPIPE and the next read tells the run that the browser left.
    // Programs the host starts get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    const auto service = SecurityApi::makeHeapObject<StdNativeServiceMain>(modes);
    service->run();
    return 0;
}

} // namespace ZeroradaRudazazUdozar
