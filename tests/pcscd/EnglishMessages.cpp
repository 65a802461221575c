#include "Common/Messages/Messages.h"

#include <gtest/gtest.h>

namespace {

// The traces these tests read are compared in English.
class EnglishMessages : public ::testing::Environment {
public:
    void SetUp() override { SecurityApi::setMessageLanguage(1); }
};

const ::testing::Environment* const english =
    ::testing::AddGlobalTestEnvironment(new EnglishMessages);

} // namespace
