/*
 * Drives the grammar walk with a small made-up document and checks which rules run, with which
 * text and path, and which error a misplaced element causes. Xerces events enter the handler,
 * which matches each element against the current children table and calls the demo document's
 * dispatch for rows with a rule. That dispatch records the call and pushes the children table for
 * the next level down. Its two record lists grow together, so one index finds both a call and its
 * path. A handler that has failed must be reset before it takes another document.
 */
#include "xml/StructuredSaxHandler.h"
#include "base/SepaParseException.h"
#include "xml/SaxContentHandler.h"
#include "xml/XercesInitializer.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Paymorph;

namespace {

// Children tables of a small payment-like document.
constexpr GrammarRow kRoot[] = {{ComplexWithEnd, 1, 1, "Document", 2},
                                {EndOfList, 0, 0, nullptr, 0}};
// A row holds the kind, the minimum and maximum count, the element name and the rule id. A maximum
// of -1 sets no upper limit, id 0 means that no rule is called, and the EndOfList row closes the
// table.
constexpr GrammarRow kDocument[] = {{Complex, 1, 1, "Msg", 3}, {EndOfList, 0, 0, nullptr, 0}};
constexpr GrammarRow kMsg[] = {
    {Complex, 1, 1, "GrpHdr", 4}, {Complex, 1, -1, "PmtInf", 5}, {EndOfList, 0, 0, nullptr, 0}};
// Nm and Skip carry id 0, so they leave no trace in the recorded calls. MsgId is the only required
// child.
constexpr GrammarRow kGrpHdr[] = {{Text, 1, 1, "MsgId", 6},
                                  {Text, 0, 1, "Nm", 0},
                                  {Complex, 0, 1, "Skip", 0},
                                  {TextWithAttributes, 0, 1, "Amt", 7},
                                  {EndOfList, 0, 0, nullptr, 0}};
// The required PmtMtd sits between two optional rows, so the tests can pass over a row in front of
// it and stop short of it.
constexpr GrammarRow kPmtInf[] = {{Text, 0, 1, "PmtInfId", 8},
                                  {Text, 1, 1, "PmtMtd", 9},
                                  {Complex, 0, -1, "Tx", 10},
                                  {EndOfList, 0, 0, nullptr, 0}};
// The range of two to three lets one table show both a count that is too low and one that is too
// high.
constexpr GrammarRow kTx[] = {{Text, 2, 3, "Dbtr", 11}, {EndOfList, 0, 0, nullptr, 0}};

// Unrelated to SepaParseException in the code shown, so a catch clause can tell which side raised
// the error.
class DemoException {
public:
    explicit DemoException(std::string m) : message(std::move(m)) {}
    std::string message;
};

// Records every rule call as "id:start" or "id:end=<text>" plus the path
// the walk reports at that moment.
struct DemoDocument {
    std::vector<std::string> calls;
    std::vector<std::string> paths;
    // Decides whether the document throws its own exception or lets the walk report the error.
    bool ownErrors = false;

    const GrammarRow* getRootGrammar() const { return kRoot; }

    // Called at the start, at the end or at both, depending on the row's kind: Complex rows report
    // a start, Text rows an end, and ComplexWithEnd and TextWithAttributes both. The walk's start
    // flag tells the two apart.
    void dispatchElement(StructuredSaxHandler<DemoDocument>& walk, SaxElement& element)
    {
        const int32_t id = walk.currentElementId();
        std::string call = std::to_string(id) + (walk.startFlag ? ":start" : ":end=");
        // The collected text is complete only at the end of the element, so it is read there.
        if (!walk.startFlag) {
            call += walk.getText().c_str();
        }
        // Attributes belong to the start event, and only the row with id 7 is declared with them.
        if (id == 7 && walk.startFlag) {
            call += "(" + std::string(element.getAttributeValue(0).c_str()) + ")";
        }
        calls.push_back(call);
        paths.push_back(walk.getElementPath(0).c_str());
        // Only a start may push a table. Pushing at the end would open a level for an element that
        // is already closing.
        if (!walk.startFlag) {
            return;
        }
        // These ids are the last column of the tables above. Each pushed table describes the
        // children of the element just started; ids of text rows fall to the default and push
        // nothing.
        switch (id) {
        case 2:
            walk.pushGrammar(kDocument);
            break;
        case 3:
            walk.pushGrammar(kMsg);
            break;
        case 4:
            walk.pushGrammar(kGrpHdr);
            break;
        case 5:
            walk.pushGrammar(kPmtInf);
            break;
        case 10:
            walk.pushGrammar(kTx);
            break;
        default:
            break;
        }
    }

    // Returning normally hands the error back to the walk, which then throws SepaParseException
    // with the same text, as the refusal cases below expect.
    void raiseWalkError(SepaVariant, const PaymorphString& message)
    {
        if (ownErrors) {
            throw DemoException(message.c_str());
        }
    }
};

using DemoHandler = SaxContentHandler<StructuredSaxHandler<DemoDocument>>;

// A delegate that only counts the start elements it receives.
class CountingDelegate : public DemoHandler {
public:
    // Replaces the inherited walk, so the delegate checks no grammar. The prefix is stored at each
    // event because it changes as the document advances.
    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const xercesc::Attributes&) override
    {
        names.push_back(toLatin1(localname).c_str());
        prefixes.push_back(getPathPrefix().c_str());
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { ++ends; }
    std::vector<std::string> names;
    std::vector<std::string> prefixes;
    int ends = 0;
};

void parse(const std::string& xml, xercesc::ContentHandler& handler)
{
    // Must precede the reader's creation, since Xerces objects cannot be made before the platform
    // is initialised.
    XercesInitializer::ensureInitialized();
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    // With namespace processing on, the handler receives local names, which is what lets a
    // prefixed element match a plain table name.
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setContentHandler(&handler);
    // The source refers to the string's own bytes without adopting them; the caller's string
    // outlives the parse.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                      "document");
    reader->parse(source);
}

std::string msgWith(const std::string& body)
{
    return "<Document><Msg>" + body + "</Msg></Document>";
}

const std::string kHeader = "<GrpHdr><MsgId>M1</MsgId></GrpHdr>";

// Returns the walk's message, or a fixed text when the document is accepted, so a wrongly accepted
// document fails the comparison readably. It also checks that the exception carries the variant
// set on the handler.
std::string errorOf(const std::string& xml)
{
    DemoHandler handler;
    handler.setVariant(VARIANT_ZKA005);
    try {
        parse(xml, handler);
    } catch (const SepaParseException& e) {
        EXPECT_EQ(e.getVariant(), VARIANT_ZKA005);
        return e.getMessage().c_str();
    }
    return "no error";
}

} // namespace

TEST(StructuredSaxHandler, RunsRulesInDocumentOrderWithCollectedTexts)
{
    DemoHandler handler;
    parse(msgWith("<GrpHdr><MsgId> a<b>x<i>y</i></b>z </MsgId><Nm>ignored</Nm>"
                  "<Skip><Deep><Deeper>t</Deeper></Deep></Skip><Amt Ccy=\"EUR\">1.50</Amt></GrpHdr>"
                  "<PmtInf><PmtMtd>DD</PmtMtd><Tx><Dbtr/><Dbtr>B</Dbtr></Tx></PmtInf>"),
          handler);
    // Text inside nested elements is joined to that of the MsgId around it and its blanks are
    // kept, giving " axyz ". The empty Dbtr still gets its call, with an empty text, and only the
    // root among the complex elements reports an end.
    const std::vector<std::string> expected = {
        "2:start", "3:start",  "4:start",  "6:end= axyz ", "7:start(EUR)", "7:end=1.50",
        "5:start", "9:end=DD", "10:start", "11:end=",      "11:end=B",     "2:end="};
    EXPECT_EQ(handler.structured.handler.calls, expected);
}

TEST(StructuredSaxHandler, RefusesElementsOutOfOrderOrCount)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string message;
    };
    // The wording depends on what is still owed. While a required row is unmet the message names
    // it, as with a second GrpHdr before any PmtInf. Once all minimums are met, a stray element is
    // just unexpected, as is the fourth Dbtr against a maximum of three. A shortage is noticed
    // when the parent closes, as with one Dbtr where two are needed.
    const Case cases[] = {
        {"second header", msgWith(kHeader + kHeader),
         "Wrong element 'GrpHdr' was found instead of 'PmtInf'"},
        {"header missing", msgWith("<PmtInf><PmtMtd>DD</PmtMtd></PmtInf>"),
         "Wrong element 'PmtInf' was found instead of 'GrpHdr'"},
        {"unknown element", msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd></PmtInf><Foo/>"),
         "Unexpected element 'Foo'"},
        {"unknown element before a required one", msgWith(kHeader + "<Foo/>"),
         "Wrong element 'Foo' was found instead of 'PmtInf'"},
        {"child of an element without children",
         msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd>"
                           "<Tx><Dbtr/><Dbtr/><Dbtr/><Dbtr/></Tx></PmtInf>"),
         "Unexpected element 'Dbtr'"},
        {"required child never reached",
         msgWith(kHeader + "<PmtInf><PmtInfId>1</PmtInfId></PmtInf>"),
         "No sibbling element was found instead of 'PmtMtd'"},
        {"row with minimum 2 seen once",
         msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd><Tx><Dbtr/></Tx></PmtInf>"),
         "No sibbling element was found instead of 'Dbtr'"},
        {"message ends without payment", msgWith(kHeader),
         "No sibbling element was found instead of 'PmtInf'"},
        {"child of a text element without rule",
         msgWith("<GrpHdr><MsgId>M</MsgId><Nm>a<b/></Nm></GrpHdr>"),
         "Wrong child element 'b' was found for parent 'Nm'"},
        {"names are case-sensitive", msgWith("<grpHdr/>"),
         "Wrong element 'grpHdr' was found instead of 'GrpHdr'"},
        {"wrong root", "<Dokument/>", "Wrong element 'Dokument' was found instead of 'Document'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.xml), c.message) << c.what;
    }
}

TEST(StructuredSaxHandler, OptionalRowsArePassedOverAndNamespacesIgnored)
{
    DemoHandler handler;
    parse("<p:Document xmlns:p='urn:x'><p:Msg><GrpHdr><MsgId>1</MsgId></GrpHdr>"
          "<PmtInf><PmtMtd>TRF</PmtMtd></PmtInf></p:Msg></p:Document>",
          handler);
    // No entry for id 8 appears, because the absent PmtInfId has a minimum of 0. GrpHdr has no
    // prefix while Document and Msg do, and all three match.
    const std::vector<std::string> expected = {"2:start", "3:start",   "4:start", "6:end=1",
                                               "5:start", "9:end=TRF", "2:end="};
    EXPECT_EQ(handler.structured.handler.calls, expected);
}

TEST(StructuredSaxHandler, PathNamesOpenOccurrencesOfRepeatableRows)
{
    std::string txs;
    for (int i = 0; i < 5; ++i) {
        // Two Dbtr elements satisfy the row's minimum; the second is empty so that its call can be
        // recognised below.
        txs += "<Tx><Dbtr>d" + std::to_string(i) + "</Dbtr><Dbtr/></Tx>";
    }
    DemoHandler handler;
    parse(msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd></PmtInf><PmtInf><PmtMtd>DD</PmtMtd>" +
                  txs + "</PmtInf>"),
          handler);
    const auto& paths = handler.structured.handler.paths;
    const auto& calls = handler.structured.handler.calls;
    ASSERT_EQ(paths.size(), calls.size());
    // Index 4 follows the starts of Document, Msg and GrpHdr and the end of MsgId. Msg has a
    // maximum of 1 and gets no number, while PmtInf may repeat and gets one.
    EXPECT_EQ(paths[4], "/Document/Msg/PmtInf[1]"); // the first payment's own rule
    EXPECT_EQ(calls.end()[-2], "11:end=");
    // Counting starts afresh under each parent: ten Dbtr elements were read in total, yet the last
    // is number 2 of the fifth Tx.
    EXPECT_EQ(paths.end()[-2], "/Document/Msg/PmtInf[2]/Tx[5]/Dbtr[2]");
    EXPECT_EQ(paths.back(), "/Document");
}

TEST(StructuredSaxHandler, ReaderCanReportWalkErrorsWithItsOwnException)
{
    DemoHandler handler;
    handler.structured.handler.ownErrors = true;
    try {
        parse("<Other/>", handler);
        FAIL() << "accepted";
    } catch (const DemoException& e) {
        EXPECT_EQ(e.message, "Wrong element 'Other' was found instead of 'Document'");
    }
}

TEST(StructuredSaxHandler, DelegateSeesStartElementsAfterTheRuleButNoEnds)
{
    // A delegate set by the Msg rule receives the rest of the message.
    struct Hooked : DemoHandler {
        CountingDelegate delegate;
    };
    Hooked handler;
    handler.setPathPrefix("/conxml");
    handler.structured.delegate = &handler.delegate;
    parse(msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd></PmtInf>"), handler);
    const std::vector<std::string> names = {"Document", "Msg",    "GrpHdr",
                                            "MsgId",    "PmtInf", "PmtMtd"};
    EXPECT_EQ(handler.delegate.names, names);
    // The test never sets the delegate's own prefix, so this value comes from the walk: the
    // handler's prefix stands where Document would be, followed by the open elements.
    EXPECT_EQ(handler.delegate.prefixes[2], "/conxml/Msg/GrpHdr");
    EXPECT_EQ(handler.delegate.ends, 0);
}

TEST(StructuredSaxHandler, ResetTakesAFurtherDocument)
{
    DemoHandler handler;
    const std::string doc = msgWith(kHeader + "<PmtInf><PmtMtd>DD</PmtMtd></PmtInf>");
    // The failure leaves Document and Msg open in the walk, so the next document could not start
    // at the root table without the reset.
    EXPECT_THROW(parse(msgWith("<x/>"), handler), SepaParseException);
    handler.reset();
    // Drops the calls recorded before the failure, so the list holds those of the second document
    // alone.
    handler.structured.handler.calls.clear();
    parse(doc, handler);
    EXPECT_EQ(handler.structured.handler.calls.back(), "2:end=");
    EXPECT_TRUE(handler.getContinueFlag());
}
