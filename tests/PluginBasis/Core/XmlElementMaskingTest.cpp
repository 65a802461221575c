// Hiding an element's content in traced documents.
#include "Core/TraceMasking.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;

// The tags stay in the trace and only the content between them is replaced by its length. Without
// an end tag everything up to the end of the text is hidden, so a document that was cut off does
// not show its secret.
TEST(MaskXmlElement, HidesTheContentOfEveryElementOfTheName)
{
    struct Case {
        const char* what;
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"one element", "<a><p>token</p><m>x</m></a>",
         "<a><p>(hidden, 5 characters)</p><m>x</m></a>"},
        {"empty content", "<p></p>", "<p>(hidden, 0 characters)</p>"},
        {"two elements", "<p>1</p><p>22</p>",
         "<p>(hidden, 1 characters)</p><p>(hidden, 2 characters)</p>"},
        {"no such element", "<q>token</q>", "<q>token</q>"},
        {"no end tag", "<p>token", "<p>(hidden, 5 characters)"},
        {"an element with attributes is another name", "<p a=\"1\">x</p>", "<p a=\"1\">x</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(maskXmlElement(c.text, "p"), c.masked);
    }
}

// The name is matched in any case but written back as it stood in the document.
TEST(MaskJsonTextMember, HidesTheValueWhateverTheCaseOfTheName)
{
    struct Case {
        const char* what;
        std::string json;
        std::string masked;
    };
    // The raw strings need the delimiter j because the masked text contains a parenthesis followed
    // by a quote, which would end a plain raw string. The length counts the JSON source, not the
    // decoded value: a\"b is 4 characters with its backslash. An unterminated value is hidden to
    // the end, and no closing quote is added.
    const Case cases[] = {
        {"lower case", R"j({"a":1,"additionalpostdata":"tok","b":"x"})j",
         R"j({"a":1,"additionalpostdata":"(hidden, 3 characters)","b":"x"})j"},
        {"mixed case", R"j({"AdditionalPostData":"tok"})j",
         R"j({"AdditionalPostData":"(hidden, 3 characters)"})j"},
        {"escaped quote inside", R"j({"additionalpostdata":"a\"b"})j",
         R"j({"additionalpostdata":"(hidden, 4 characters)"})j"},
        {"not a text", R"j({"additionalpostdata":1})j", R"j({"additionalpostdata":1})j"},
        {"unterminated", R"j({"additionalpostdata":"ab)j",
         R"j({"additionalpostdata":"(hidden, 2 characters))j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(maskJsonTextMember(c.json, "AdditionalPostData"), c.masked);
    }
}
