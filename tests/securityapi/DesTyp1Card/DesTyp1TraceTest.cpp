/*
 * Runs one shared scenario on two card rigs, so both readers are held to the same rule about
 * secrets in traces.
 */
#include "support/CtApiCardRig.h"
#include "support/DesTyp1Scenarios.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

namespace {

TEST(DesTyp1CardTrace, TheInProcessReaderHidesPinAndMessageKeys)
{
    ZsTest::SimulatedCardRig rig;
    ZsTest::expectDesTyp1TracesHideSecrets(rig);
}

TEST(DesTyp1CardTrace, TheCtApiReaderHidesPinAndMessageKeys)
{
    ZsTest::CtApiCardRig rig;
    ZsTest::expectDesTyp1TracesHideSecrets(rig);
}

} // namespace
