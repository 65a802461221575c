/*
 * Checks how XmlParserContentHandler walks a document along grammar tables and turns departures
 * from them into parse exceptions. The parser drives the handler, which calls handleElement on
 * AnswerHandler with the id of the matching row; that call pushes the table for the children or
 * records the text.
 */
#include "Dialog/XmlParserContentHandler.h"
#include "Signing/SecMsgToCardParseException.h"
#include "Signing/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using Paymorph::GrammarRow;

namespace {

// The last field is the id passed to handleElement. The tables are handed out as bare pointers, so
// the EndOfList row marks their end.
constexpr GrammarRow kRoot[] = {{Paymorph::Complex, 1, 1, "answer", 2},
                                {Paymorph::EndOfList, 0, 0, nullptr, 0}};
// code is required, extra and plain may be left out; the order counts too, so extra ahead of code
// is refused.
constexpr GrammarRow kAnswer[] = {{Paymorph::Text, 1, 1, "code", 3},
                                  {Paymorph::Complex, 0, 1, "extra", 0},
                                  {Paymorph::Text, 0, 1, "plain", 0},
                                  {Paymorph::EndOfList, 0, 0, nullptr, 0}};

// Element rules of a small answer document; records the texts it receives.
class AnswerHandler : public XmlElementHandler {
public:
    const GrammarRow* getRootGrammar() const override { return kRoot; }
    void handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                       Paymorph::SaxElement&) override
    {
        if (callbackId == 2) {
            walk.pushGrammar(kAnswer);
        } else if (callbackId == 3) {
            texts.emplace_back(walk.getText().view());
        }
    }
    std::vector<std::string> texts;
};

std::string run(const std::string& xml, std::vector<std::string>* texts = nullptr)
{
    auto elements = SecurityApi::makeHeapObject<AnswerHandler>();
    auto content = SecurityApi::makeHeapObject<XmlParserContentHandler>(elements);
    auto parser = XmlParser::create();
    parser->setDocument(Paymorph::PaymorphString::create(xml));
    try {
        parser->parse(*content);
    } catch (const SecMsgToCardParseException& e) {
        return e.getMessage();
    }
    // Reached only for an accepted document; after a refusal the caller's list stays as it was.
    if (texts != nullptr) {
        *texts = elements->texts;
    }
    return "accepted";
}

} // namespace

TEST(XmlParserContentHandler, ReportsWalkErrorsAsParseExceptionsOfThePlugin)
{
    struct Case {
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {"<answer/>", "No sibbling element was found instead of 'code'"},
        {"<answer><extra/></answer>", "Wrong element 'extra' was found instead of 'code'"},
        {"<answer><code/><plain>a<b/></plain></answer>",
         "Wrong child element 'b' was found for parent 'plain'"},
        {"<answer><code/><\xC3\xA4/></answer>", "Unexpected element '\xC3\xA4'"},
        {"<question/>", "Wrong element 'question' was found instead of 'answer'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.xml), c.message) << c.xml;
    }
}

TEST(XmlParserContentHandler, CollectsTextAsUtf8)
{
    std::vector<std::string> texts;
    ASSERT_EQ(run("<answer><code> \xC3\xA4<i>\xF0\x9F\x98\x80</i> "
                  "</code><extra><x>y</x></extra></answer>",
                  &texts),
              "accepted");
    // One text only: the child i adds its emoji to the text of code, blanks included, while y in
    // extra belongs to no row with id 3.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], " \xC3\xA4\xF0\x9F\x98\x80 ");
}
