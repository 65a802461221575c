#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A started RDH-2 or RDH-10 medium with its companions on a test key file,
// for the companion suites.
class RdhCompanionTest : public testing::TestWithParam<ZsTest::RdhKind> {
protected:
    std::filesystem::path path() const { return dir_.path() / "user.key"; }

    // Writes the file and starts a medium on it.
    ZsTest::RdhMediumWithCompanions& open(ZsTest::RdhKeyFileOptions options = {})
    {
        options.kind = GetParam();
        file_ = ZsTest::writeRdhKeyFile(path(), options);
        return reopen();
    }

    // A new medium on the file as it is now.
    ZsTest::RdhMediumWithCompanions& reopen()
    {
        opened_ = ZsTest::makeRdhMediumWithCompanions(GetParam(), path(), host_.container());
        host_.answerPin(file_.options.password);
        opened_.medium->start();
        return opened_;
    }

    std::string fileBytes() const { return ZsTest::readTestFile(path()); }

    SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier>
    keyOf(int32_t type, SecurityApi::BankingAccount account = ZsTest::rdhTestAccount()) const
    {
        return SecurityApi::KeyIdentifier::create(type, account);
    }

    bool isRdh10() const { return GetParam() == ZsTest::RdhKind::Rdh10; }
    std::string mediumName() const { return isRdh10() ? "Rdh10" : "RDH2"; }

    ZsTest::TempDir dir_;
    ZsTest::ScriptedCallbacks host_;
    ZsTest::RdhKeyFile file_;
    ZsTest::RdhMediumWithCompanions opened_;
};

// Runs a suite over the RDH-2 and the RDH-10 variant.
#define INSTANTIATE_RDH_COMPANION_SUITE(Suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Variants, Suite, testing::Values(ZsTest::RdhKind::Rdh2, ZsTest::RdhKind::Rdh10),           \
        [](const testing::TestParamInfo<ZsTest::RdhKind>& variant) {                               \
            return variant.param == ZsTest::RdhKind::Rdh10 ? "Rdh10" : "Rdh2";                     \
        })
