/*
 * Tests XmlParser, a wrapper round the Xerces SAX reader that parses a document from memory and
 * reports failures as SecMsgToCardParseException with line and column. A document is set first and
 * then parsed into a handler, here TextCollector, which gathers text and counts elements. Most
 * tests go through parseError, which turns either outcome into one string to compare. The later
 * tests cover reuse of one parser, external references and the limit on entity expansion.
 */
#include "Signing/XmlParser.h"
#include "Signing/SecMsgToCardParseException.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace ZeroradaRudazazUdozar;
using Paymorph::PaymorphString;

namespace {

// Collects the character data the parser delivers.
class TextCollector : public xercesc::DefaultHandler {
public:
    // SAX may deliver the text of one element in several calls, so each call appends. Characters
    // from 0x80 up become '?', which keeps the text plain ASCII for comparison.
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        for (XMLSize_t i = 0; i < length; ++i) {
            text += static_cast<char>(chars[i] < 0x80 ? chars[i] : '?');
        }
    }
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override
    {
        ++elements;
    }
    std::string text;
    int elements = 0;
};

// Returns the message of a failed parse, or "parsed: " and the text if there was no failure; the
// prefix keeps a success from looking like an error message. On failure it also checks the
// exception's name and source file.
std::string parseError(const std::string& xml)
{
    auto parser = XmlParser::create();
    parser->setDocument(PaymorphString::create(xml));
    TextCollector collector;
    try {
        parser->parse(collector);
    } catch (const SecMsgToCardParseException& e) {
        EXPECT_EQ(e.getName(), "SecMsgToCardParseException");
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/XmlParser");
        return e.getMessage();
    }
    return "parsed: " + collector.text;
}

std::string billionLaughs()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            // The first level refers to "lol" without a number; level i refers to level i - 1.
            xml += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        }
        xml += "\">\n";
    }
    return xml + "]>\n<lolz>&lol9;</lolz>";
}

} // namespace

// In "<b></a>" the wrong name begins at column 6, after "<b>" and "</". An empty document is an
// error at the very start, not an empty result.
TEST(XmlParser, ReportsLineAndColumnOfSyntaxErrors)
{
    EXPECT_EQ(parseError("<a>\n<b></a>"),
              "Parse error on line 2 column 6: expected end of tag 'b'");
    EXPECT_EQ(parseError(""), "Parse error on line 1 column 1: invalid document structure");
}

TEST(XmlParser, ReportsThePositionOfBytesThatAreNoText)
{
    // Xerces quotes the offending byte in its message as a character beyond
    // ISO-8859-1; it decodes ahead of parsing, hence the position of the
    // block that holds the byte.
    for (const std::string xml : {"\xC4\xE0", "<a>\n\xC4\xE0</a>"}) {
        EXPECT_EQ(
            parseError(xml),
            "Parse error on line 1 column 1: invalid byte '?' at position 2 of a 2-byte sequence");
    }
}

TEST(XmlParser, ParsesFromMemoryAndCanParseAgain)
{
    auto parser = XmlParser::create();
    parser->setDocument(PaymorphString("<a>x<b>y</b>&amp;&#65;</a>"));
    TextCollector first;
    parser->parse(first);
    EXPECT_EQ(first.text, "xy&A");
    EXPECT_EQ(first.elements, 2);
    TextCollector second;
    // No new setDocument: the parser keeps its document and reads it again from the beginning.
    parser->parse(second);
    EXPECT_EQ(second.text, "xy&A");
}

// One thread prepares the reader and another uses it. The join comes first, so the two do not
// touch the parser at the same time.
TEST(XmlParser, AReaderReadiedOnAnotherThreadServesDocumentAfterDocument)
{
    auto parser = XmlParser::create();
    std::thread preparation([&parser] { parser->prepare(); });
    preparation.join();

    // A failed parse leaves the reader fit for the next document.
    struct Step {
        std::string xml;
        std::string result;
    };
    const Step steps[] = {
        {"<a>one</a>", "one"},
        {"<a>\n<b></a>", "Parse error on line 2 column 6: expected end of tag 'b'"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>t<b>w</b>o</a>", "two"},
        {"", "Parse error on line 1 column 1: invalid document structure"},
        {"<a>three</a>", "three"},
    };
    // Failing and succeeding documents alternate on one parser, so state left over from a failure
    // would spoil the next step. The third document also changes the encoding to ISO-8859-1.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.xml);
        parser->setDocument(PaymorphString::create(step.xml));
        TextCollector collector;
        try {
            parser->parse(collector);
            // Text and message are compared with the same expected string, so a step with the
            // wrong outcome fails in either branch.
            EXPECT_EQ(collector.text, step.result);
        } catch (const SecMsgToCardParseException& e) {
            EXPECT_EQ(e.getMessage(), step.result);
        }
    }
}

TEST(XmlParser, LoadsNothingFromOutsideTheDocument)
{
    // The external DTD is not read; an external entity is not resolved.
    EXPECT_EQ(parseError("<!DOCTYPE a SYSTEM \"file:///nonexistent/x.dtd\"><a>x</a>"), "parsed: x");
    const std::string external =
        parseError("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>x&e;y</a>");
    // rfind with start 0 tests for a prefix. The column is left open, and the message is searched
    // for separately.
    EXPECT_EQ(external.rfind("Parse error on line 1 column ", 0), 0u) << external;
    EXPECT_NE(external.find("unable to open external entity"), std::string::npos) << external;
}

// The limit counts expansions, not the size of the result: it stops nested entities as well as
// many references to a single long one.
TEST(XmlParser, RefusesEntityExpansionBombs)
{
    const std::string laughs = parseError(billionLaughs());
    EXPECT_EQ(laughs.rfind("Parse error on line 14 column ", 0), 0u) << laughs;
    EXPECT_NE(laughs.find("entity expansions"), std::string::npos) << laughs;

    // Many references to one large entity: refused by the same limit.
    std::string quadratic = "<!DOCTYPE a [<!ENTITY e \"" + std::string(1000, 'x') + "\">]><a>";
    // Runs to the limit inclusive, which makes one reference more than allowed, and follows the
    // constant if that changes.
    for (size_t i = 0; i <= XmlParser::kEntityExpansionLimit; ++i) {
        quadratic += "&e;";
    }
    EXPECT_NE(parseError(quadratic + "</a>").find("entity expansions"), std::string::npos);

    // A few internal entities and any number of predefined ones are fine.
    std::string amps = "<!DOCTYPE a [<!ENTITY e \"ee\">]><a>&e;&e;";
    for (int i = 0; i < 2000; ++i) {
        amps += "&amp;";
    }
    // The two &e; give "eeee"; the 2000 predefined references do not trip the limit.
    EXPECT_EQ(parseError(amps + "</a>"), "parsed: eeee" + std::string(2000, '&'));
}
