#include "StdNativeServiceMain.h"

#include "StdBrowserIoStream.h"

#include "Common/Crypto/OpensslProviders.h"
#include "Dialog/GuiOperationFactory.h"
#include "platform/RunEnd.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowSystem.h"

#include <csignal>
#include <utility>

#include <unistd.h>

namespace ZeroradaRudazazUdozar {

// The trace logger opens the trace file here, before the service reads
// anything.
StdNativeServiceMain::StdNativeServiceMain(SecurityApi::HeapObjectPtr<StdBrowserIoStream> stream,
                                           std::span<const ModeRow> modes)
    : NativeServiceMain(std::move(stream), SecurityApi::makeHeapObject<Logger>(), modes)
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
    // Before anything that starts a thread, so that no thread runs with the
    // old actions in mind. A logout or a browser that gives up on its host
    // sends one of these: the run then ends as at the end of its input and
    // takes back the files it created.
    const Platform::TerminationSignals signals;
    const auto stream = SecurityApi::makeHeapObject<StdBrowserIoStream>(signals.descriptor());
    // What the run does deep inside (a write to the user's files, a helper
    // program it waits for) looks here for the end the stream would read
    // only at its next message.
    const Platform::RunEnd runEnd(signals.descriptor(), STDIN_FILENO,
                                  [&stream] { return stream->hasBufferedInput(); });
    const auto service = SecurityApi::makeHeapObject<StdNativeServiceMain>(stream, modes);
    service->run();
    return 0;
}

} // namespace ZeroradaRudazazUdozar
