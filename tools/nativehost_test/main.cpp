// nativehost_test: the native host with the test mode in every row of the
// mode table whose class the program does not carry yet, so that end-to-end
// tests can drive a whole run (pages, clicks, the posted result) through
// the real program. Built for the tests only; never shipped.
#include "StdNativeServiceMain.h"

#include "support/TestMode.h"

int main()
{
    static const auto modes = ZsTest::modeTableForRunSuites();
    return ZeroradaRudazazUdozar::runNativeHost(modes);
}
