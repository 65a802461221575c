#pragma once

#include "NativeServiceMain.h"

#include "StdBrowserIoStream.h"

namespace ZeroradaRudazazUdozar {

// The native service of the program: the run's trace logger (which opens
// the trace file the settings name) and the channel to the browser
// extension, the process's standard input and output. The stream is made
// beforehand: the program watches it for the run's end.
class StdNativeServiceMain : public NativeServiceMain {
public:
    StdNativeServiceMain(SecurityApi::HeapObjectPtr<StdBrowserIoStream> stream,
                         std::span<const ModeRow> modes);
};

// The program's entry: runs one service over standard input and output
// until the extension stops the run or closes the channel, or SIGTERM,
// SIGHUP or SIGINT arrives, which ends the run as a closed channel does.
// Returns the program's exit code, 0 on every ordinary end.
int runNativeHost(std::span<const ModeRow> modes = kModeTable);

} // namespace ZeroradaRudazazUdozar
