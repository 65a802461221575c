/*
 * Compares ChipTanChallenge with HBCI4Java, an independent implementation of the same challenge
 * format. One test sends random elements through both, the other a few fixed ones, and the hex
 * texts must be equal. The random elements stay within the length limits of their HHD version, so
 * both sides have something to render.
 */
#include "SeccosCard/ChipTanChallenge.h"

#include "support/HbciPeer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace SecurityApi;

namespace {

// A random element of 1 to `limit` characters: digits only, or printable
// characters the generator shows.
std::string randomElement(std::mt19937& random, size_t limit, bool digitsOnly)
{
    static const std::string kText =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+*/=()!?%&'#@`_<>\"";
    const size_t length = std::uniform_int_distribution<size_t>(1, limit)(random);
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // The conditional yields a temporary string, which the reference keeps alive until the end
        // of this pass.
        const std::string& alphabet = digitsOnly ? std::string("0123456789") : kText;
        text.push_back(
            alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)]);
    }
    return text;
}

} // namespace

// HBCI4Java's FlickerCode renders the same challenges for HHD 1.3 and 1.4
// (its reading of an empty data element differs, so none is empty here).
TEST(ChipTanChallengeHbci, RandomElementsRenderAsHbci4JavaDoes)
{
    // The fixed seed makes a failing round repeatable with the same standard library. Adding or
    // moving a draw changes the elements that follow.
    std::mt19937 random(20261219);
    for (int round = 0; round < 12; ++round) {
        const int version = round % 2 == 0 ? 3 : 4;
        const auto pick = [&](size_t limit) {
            return randomElement(random, limit, std::bernoulli_distribution(0.5)(random));
        };
        const std::string start = randomElement(random, version == 3 ? 8 : 12, true);
        // HHD 1.4 permits one data element of up to 36 characters. Rounds 1, 5 and 9 give that
        // room to the first element, and the others stay within 12.
        const std::string data1 = pick(version == 4 && round % 4 == 1 ? 36 : 12);
        const std::string data2 = pick(12);
        const std::string data3 = version == 4 ? pick(12) : "";
        SCOPED_TRACE(start + " | " + data1 + " | " + data2 + " | " + data3);
        EXPECT_EQ(ChipTanChallenge::build(version, start, data1, data2, data3).toHexString(),
                  HbciPeer::flickerCode(version == 3 ? "1.3" : "1.4", start, data1, data2, data3));
    }
}

TEST(ChipTanChallengeHbci, WorkedExamplesRenderAsHbci4JavaDoes)
{
    const struct {
        const char* version;
        const char* data1;
        const char* data2;
    } cases[] = {
        {"1.3", "12345", "150,00"},
        {"1.4", "12345", "150,00"},
        {"1.4", "ABCDEFGHIJKLMNOP", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.data1);
        // Dereferences the parsed version, so the table may hold just version texts the parser
        // knows.
        EXPECT_EQ(ChipTanChallenge::build(*ChipTanChallenge::parseHhdVersion(c.version), "1234567",
                                          c.data1, c.data2, "")
                      .toHexString(),
                  HbciPeer::flickerCode(c.version, "1234567", c.data1, c.data2, ""));
    }
}
