/*
 * Checks how parseProperties turns an XML text into a Properties object and which documents it
 * refuses. Accepted documents run through read and dump, so one string comparison covers names,
 * values and their order. Refused ones run through failure, which turns the parse exception into
 * its message. The last test fills a Properties by hand and needs no parser.
 */
#include "Dialog/Properties.h"
#include "Signing/SecMsgToCardParseException.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using Paymorph::PaymorphString;

namespace {

SecurityApi::HeapObjectPtr<Properties> read(const std::string& xml)
{
    return parseProperties(PaymorphString::create(xml));
}

// "name=text;" for every entry in order.
std::string dump(const Properties& p)
{
    std::string out;
    for (const std::string& name : p.getNames()) {
        // get is dereferenced without a test, so dump needs every name from getNames to have a
        // stored value, be it an empty one.
        out += name + "=" + *p.get(name) + ";";
    }
    return out;
}

// Catches the parse exception only; another exception type escapes and fails the test. A document
// that is wrongly taken yields "accepted", which matches none of the expected messages.
std::string failure(const std::string& xml)
{
    try {
        read(xml);
    } catch (const SecMsgToCardParseException& e) {
        return e.getMessage();
    }
    return "accepted";
}

} // namespace

TEST(Properties, ReadsEntriesInDocumentOrder)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string entries;
    };
    // Keys come back in ISO-8859-1 and values in UTF-8: in the last row the same byte \xE4 returns
    // unchanged as the key but as \xC3\xA4 in the text.
    const Case cases[] = {
        {"no children", "<properties/>", ""},
        {"Java properties form",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
         "<properties>\n<comment>texts</comment>\n<entry key=\"a\">A</entry>\n"
         "<entry key=\"b\">B</entry>\n</properties>",
         "a=A;b=B;"},
        {"empty value", "<properties><entry key=\"a\"/></properties>", "a=;"},
        {"no key or an empty key stores nothing",
         "<properties><entry>x</entry><entry key=\"\">y</entry><entry "
         "key=\"k\">z</entry></properties>",
         "k=z;"},
        {"later text wins, first place kept",
         "<properties><entry key=\"a\">1</entry><entry key=\"b\">2</entry><entry "
         "key=\"a\">3</entry></properties>",
         "a=3;b=2;"},
        {"blanks and line breaks stay",
         "<properties><entry key=\"a\">\n  x  \n</entry></properties>", "a=\n  x  \n;"},
        {"nested elements give their text",
         "<properties><entry key=\"a\">x<b>y</b>z</entry></properties>", "a=xyz;"},
        {"references and CDATA",
         "<properties><entry key=\"a\">&lt;&#x20AC;<![CDATA[<&>]]></entry></properties>",
         "a=<\xE2\x82\xAC<&>;"},
        {"prefixed names and other attributes",
         "<p:properties xmlns:p=\"urn:x\" version=\"1\"><p:entry id=\"7\" "
         "p:key=\"a\">v</p:entry></p:properties>",
         "a=v;"},
        {"characters outside the basic plane",
         "<properties><entry key=\"a\">A\xF0\x9F\x98\x80&#x1F600;</entry></properties>",
         "a=A\xF0\x9F\x98\x80\xF0\x9F\x98\x80;"},
        {"ISO-8859-1 document",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><properties><entry "
         "key=\"\xE4\">\xE4</entry></properties>",
         "\xE4=\xC3\xA4;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dump(*read(c.xml)), c.entries) << c.what;
    }
}

TEST(Properties, RefusesDocumentsOfAnotherStructure)
{
    struct Case {
        std::string xml;
        std::string message;
    };
    // Element names are matched by letter case, and comment is taken at most once and only ahead
    // of the entries.
    const Case cases[] = {
        {"<Properties/>", "Wrong element 'Properties' was found instead of 'properties'"},
        {"<properties><entry key=\"a\">1</entry><comment/></properties>",
         "Unexpected element 'comment'"},
        {"<properties><comment/><comment/></properties>", "Unexpected element 'comment'"},
        {"<properties><item/></properties>", "Unexpected element 'item'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.xml), c.message) << c.xml;
    }
}

TEST(Properties, RefusesMalformedDocumentsWithTheParserMessage)
{
    // The opening root tag takes 12 characters, the entry tag 15, the x one and the bracket with
    // its slash two, so the mismatched name starts at column 31.
    EXPECT_EQ(failure("<properties><entry key=\"a\">x</properties>"),
              "Parse error on line 1 column 31: expected end of tag 'entry'");
}

TEST(Properties, RefusesEntityExpansionBombs)
{
    std::string xml = "<!DOCTYPE properties [<!ENTITY a \"aaaaaaaaaa\">";
    std::string previous = "a";
    for (const char* name : {"b", "c", "d", "e", "f", "g", "h"}) {
        // Each entity holds ten references to the one before, one from here and nine from the
        // loop. Seven levels over the ten letters of a make 10^8 characters for h, from a document
        // of under one kilobyte.
        xml += std::string("<!ENTITY ") + name + " \"" + std::string("&") + previous + ";";
        for (int i = 0; i < 9; ++i) {
            xml += "&" + previous + ";";
        }
        xml += "\">";
        previous = name;
    }
    xml += "]><properties><entry key=\"a\">&h;</entry></properties>";
    const std::string message = failure(xml);
    EXPECT_EQ(message.rfind("Parse error on line 1 column ", 0), 0u) << message;
    EXPECT_NE(message.find("entity expansions"), std::string::npos) << message;
}

TEST(Properties, KeyOutsideIso88591IsRefusedAsAParseError)
{
    // The conversion error of the key leaves the parser as its parse error.
    const std::string message =
        failure("<properties><entry key=\"\xE2\x82\xAC\">x</entry></properties>");
    EXPECT_EQ(message.rfind("Parse error on line ", 0), 0u) << message;
    EXPECT_NE(message.find(": Error converting data. Unsupported non-ISO-8859-1 character found."),
              std::string::npos)
        << message;
}

TEST(Properties, SetReplacesInPlaceAndGetTellsAbsence)
{
    Properties p;
    p.set("x", "1");
    p.set("y", "2");
    p.set("x", "3");
    EXPECT_EQ(dump(p), "x=3;y=2;");
    // Names differ by letter case: x is stored, X is not, and get answers with a result that tests
    // false.
    EXPECT_FALSE(p.get("X"));
}
