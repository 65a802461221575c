#pragma once

#include "support/FakeMediumSecurityBox.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace ZsTest {

// The bank access the suites of the medium security box store at record 1.
inline SecurityApi::BankingAccount testBankAccount()
{
    SecurityApi::BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("12030000");
    account.setUserId("user1");
    return account;
}

// A suite of the medium security box: settings kept apart and one trace per
// case of a table (newTrace).
class SecurityBoxTestBase : public ::testing::Test {
protected:
    void newTrace() { logger = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::Logger>(); }
    bool traced(const std::string& line) const { return hasTraceLine(*logger, line); }
    std::string trace() const { return logger->getTraceText(); }

    SettingsSandbox settings;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger =
        SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::Logger>();
};

} // namespace ZsTest
