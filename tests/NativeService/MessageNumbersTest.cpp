/*
 * Checks that MessageNumbers remembers inserted 32-bit numbers and counts the runs of consecutive
 * ones, first on chosen insertion orders and then on random input beside a std::set. Both tests
 * ask contains() for present and absent numbers alike. They compare runCount() too, because two
 * neighbouring runs left unjoined would still give right answers from contains().
 */
#include "MessageNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

using ZeroradaRudazazUdozar::MessageNumbers;

namespace {

constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
// The two ends are not neighbours: inserting both, each with its inner neighbour, must give 2 runs
// and not wrap round into one.
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

} // namespace

TEST(MessageNumbers, HoldsWhatWasInsertedInRunsOfConsecutiveNumbers)
{
    const struct {
        const char* name;
        std::vector<int32_t> inserted;
        size_t runs;
    } cases[] = {
        {"none", {}, 0},
        {"one after the other", {1, 2, 3, 4}, 1},
        {"twice", {7, 7}, 1},
        {"a gap", {1, 3}, 2},
        {"a gap filled", {1, 3, 2}, 1},
        {"joined to the run after it", {5, 4}, 1},
        {"backwards", {9, 8, 7, 6}, 1},
        {"the ends of the range", {kHighest, kLowest, kHighest - 1, kLowest + 1}, 2},
        {"around zero", {-1, 1, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageNumbers numbers;
        for (const int32_t number : c.inserted) {
            numbers.insert(number);
        }
        EXPECT_EQ(numbers.runCount(), c.runs);
        const std::set<int32_t> inserted(c.inserted.begin(), c.inserted.end());
        for (const int32_t probe : {kLowest, kLowest + 1, kLowest + 2, -2, -1, 0, 1, 2, 3, 4, 5, 6,
                                    7, 8, 9, 10, kHighest - 2, kHighest - 1, kHighest}) {
            EXPECT_EQ(numbers.contains(probe), inserted.count(probe) == 1) << probe;
        }
    }
}

TEST(MessageNumbers, AgreesWithASetOfTheSameNumbers)
{
    std::mt19937 random(4711);
    std::uniform_int_distribution<int32_t> near(-40, 40);
    MessageNumbers numbers;
    std::set<int32_t> model;
    for (int i = 0; i < 2000; ++i) {
        const int32_t number = near(random);
        numbers.insert(number);
        model.insert(number);
        for (int32_t probe = -42; probe <= 42; ++probe) {
            ASSERT_EQ(numbers.contains(probe), model.count(probe) == 1) << i << " " << probe;
        }
    }
    // After 2000 draws from the 81 values between -40 and 40 every value has come up, so all runs
    // have grown together into one.
    EXPECT_EQ(numbers.runCount(), 1u);
}
