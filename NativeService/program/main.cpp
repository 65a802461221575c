// nativehost: the program a browser extension starts for one plug-in run.
// It speaks native messaging on standard input and output; the command line
// is not used.
#include "StdNativeServiceMain.h"

int main()
{
    return ZeroradaRudazazUdozar::runNativeHost();
}
