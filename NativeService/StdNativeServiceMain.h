#pragma once

#include "NativeServiceMain.h"

namespace ZeroradaRudazazUdozar {

// The native service of the program: the run's trace logger (which opens
// the trace file the settings name) and the process's standard input and
// output as the channel to the browser extension.
class StdNativeServiceMain : public NativeServiceMain {
public:
    explicit StdNativeServiceMain(std::span<const ModeRow> modes = kModeTable);

private:
    StdNativeServiceMain(SecurityApi::HeapObjectPtr<Logger> logger, std::span<const ModeRow> modes);
};

// The program's entry: runs one service over standard input and output
// until the extension stops the run or closes the channel. Returns the
// program's exit code, 0 on every ordinary end.
int runNativeHost(std::span<const ModeRow> modes = kModeTable);

} // namespace ZeroradaRudazazUdozar
