#include "Core/Substitutor.h"

#include "Common/HeapObjectPtr.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

TEST(Substitutor, Templates)
{
    auto substitutor = SecurityApi::makeHeapObject<Substitutor>();
    substitutor->setVariable("a", "0");
    substitutor->setVariable("a", "1");
    substitutor->setVariable("", "empty-name");
    substitutor->setVariable("x{y", "brace");
    substitutor->setVariable("loop", "${a}$$");

    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"${a}-${b}", "1-"},
        {"$$", "$"},
        {"$$$", "$$"},
        {"$${a}", "${a}"},
        {"$a", "$a"},
        {"x$", "x$"},
        {"pre ${a", "pre 1"},
        {"${}", "empty-name"},
        {"${x{y}", "brace"},
        {"${A}", ""},
        {"${loop}", "${a}$$"},
        {"plain text", "plain text"},
        {"", ""},
        {"\xC3\xA4${a}\xC3\xB6", "\xC3\xA4"
                                 "1\xC3\xB6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substitutor->substitute(c.in), c.out) << c.in;
    }
    EXPECT_EQ(substitutor->getVariable("a", "d"), "1");
    EXPECT_EQ(substitutor->getVariable("b", "d"), "d");
}
