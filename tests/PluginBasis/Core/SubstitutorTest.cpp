/*
 * Checks that "${name}" is replaced by the variable of that name, "$$" by one dollar sign, and a
 * placeholder without a variable by nothing. The first test passes whole templates to substitute.
 * The second feeds templates to a Stream in pieces, gathers what the receiver is given and expects
 * the text of substitute. finish has to follow the last add, because an open end such as a lone
 * "$" can be settled only then.
 */
#include "Core/Substitutor.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace ZeroradaRudazazUdozar;

TEST(Substitutor, Templates)
{
    auto substitutor = SecurityApi::makeHeapObject<Substitutor>();
    substitutor->setVariable("a", "0");
    // Setting a name again replaces its value: "${a}" gives 1, not 0.
    substitutor->setVariable("a", "1");
    substitutor->setVariable("", "empty-name");
    substitutor->setVariable("x{y", "brace");
    // Values go in as they stand and are not scanned again, so a variable cannot pull in another
    // or loop.
    substitutor->setVariable("loop", "${a}$$");

    // Pairs are taken from the left: in "$${a}" the "$$" is used up first and "{a}" stays plain
    // text. A placeholder left open at the end still counts.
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

// Order data reach the substitutor in slices: every cut of a template gives
// the text of substitute, also inside a placeholder, between "$" and "{" or
// "$", and in a name longer than every variable's.
TEST(Substitutor, StreamGivesTheSameTextWhereverTheTemplateIsCut)
{
    Substitutor substitutor;
    substitutor.setVariable("a", "1");
    substitutor.setVariable("key", "MODULUS");
    substitutor.setVariable("", "empty-name");
    substitutor.setVariable("empty", "");
    // "keyy" and "ke" are one letter off "key", so deciding on part of a name would show.
    const std::string templates[] = {
        "<k>${key}</k>${a}$$ $a ${b}${}${empty}x$",
        "${keyy} ${ke}y ${a",
        "$${key}$$$",
        "pre ${a name far longer than any variable",
        "${a name far longer than any variable} ${key}",
    };
    for (const std::string& text : templates) {
        const std::string expected = substitutor.substitute(text);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            std::string filled;
            const Substitutor::Receiver receive = [&filled](std::string_view piece) {
                EXPECT_FALSE(piece.empty());
                filled.append(piece);
            };
            Substitutor::Stream stream(substitutor);
            stream.add(std::string_view(text).substr(0, cut), receive);
            stream.add(std::string_view(text).substr(cut), receive);
            stream.finish(receive);
            EXPECT_EQ(filled, expected) << text << " cut at " << cut;
        }
        // One character at a time.
        std::string filled;
        const Substitutor::Receiver receive = [&filled](std::string_view piece) {
            filled.append(piece);
        };
        Substitutor::Stream stream(substitutor);
        for (const char c : text) {
            // The view points at the loop's own copy of the character, so the stream must copy
            // whatever it holds back beyond this call.
            stream.add(std::string_view(&c, 1), receive);
        }
        stream.finish(receive);
        EXPECT_EQ(filled, expected) << text;
    }
}
