/*
 * Tests the container reader in its two modes. The pre-parse tests hand a document to XmlParser
 * and look at what it reports, often with broken input behind the point where reading must stop.
 * The full mode tests run a real SAX reader over the document: a Router passes the events of the
 * frame to the container reader and those inside each Document to a NestedRecorder, which notes
 * the hash texts the container holds at that moment. Variant and nested handler are set before the
 * parse; header, type and state are read after it.
 */
#include "xml/SepaContainerSaxHandler.h"
#include "PaymorphTestFiles.h"
#include "base/SepaParseException.h"
#include "xml/XercesContentHandler.h"
#include "xml/XercesInitializer.h"
#include "xml/XmlParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Paymorph;

namespace {

// Leaves the root open on purpose. A case that needs a complete document adds the end tag itself.
const std::string kOpen = "<conxml xmlns='urn:conxml:xsd:container.nnn.001.02'>";

// The type is 0 for MsgPain001, 1 for MsgPain008, 2 for MsgPain002 and 9 as long as no message
// element has been seen.
struct PreParseCase {
    std::string document;
    bool container;
    const char* rootPath;
    int32_t containerType;
};

TEST(SepaContainerPreParse, TellsTheKindOfTheFirstMessageAndStopsThere)
{
    // Past the first message element the input is not read: the broken
    // rest never matters.
    const std::string brokenRest = "<Document><</MsgPain008>";
    // Contains an element inside Any and a second CreDtTm with a child of its own. The pre-parse
    // has to pass over all this and still find the message behind it.
    const std::string header = "<ContainerId><Any><Thing/></Any><SenderId>S</SenderId>"
                               "</ContainerId><CreDtTm>1</CreDtTm><CreDtTm><x/></CreDtTm>";
    // The third row has no header at all and is recognized just the same. In the last row the
    // reading stops at MsgPain001, so Foo, which ruins the row before it, is not reached.
    const PreParseCase cases[] = {
        {kOpen + header + "<MsgPain001>" + brokenRest, true, "/conxml", 0},
        {kOpen + header + "<MsgPain002>" + brokenRest, true, "/conxml", 2},
        {kOpen + "<MsgPain008>" + brokenRest, true, "/conxml", 1},
        // No message element: the whole input is read.
        {kOpen + header + "</conxml>", true, "/conxml", 9},
        // A container the reader refuses is no container; the first two
        // elements are all that is read.
        {kOpen + "<Foo/>" + brokenRest, false, "/conxml/Foo", 9},
        {kOpen + "<CreDtTm/><MsgPain001/><Foo/>" + brokenRest, true, "/conxml", 0},
    };
    for (const PreParseCase& c : cases) {
        SCOPED_TRACE(c.document);
        const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
        parser->setInputData(PaymorphTest::bytes(c.document));
        // Reading takes place in this call. If it went on past the stopping point, it would run
        // into the doubled angle bracket, which is not well-formed.
        const SepaDocumentInfo info = parser->getDocumentInfo();
        EXPECT_EQ(info.container, c.container);
        EXPECT_EQ(std::string(info.rootPath.view()), c.rootPath);
        EXPECT_EQ(info.containerType, c.containerType);
        EXPECT_EQ(std::string(info.nameSpace.view()), "urn:conxml:xsd:container.nnn.001.02");
    }
}

// Records what reaches it as a message's nested handler, and the hash texts
// the container reader holds when each Document starts.
class NestedRecorder : public XercesContentHandler {
public:
    // Holds only a reference, so the container reader has to outlive the recorder.
    explicit NestedRecorder(SepaContainerSaxHandler& container) : container_(container) {}

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override
    {
        // The base class sees the event first, so whatever it keeps for itself stays correct while
        // this class merely records.
        XercesContentHandler::startElement(uri, localname, qname, attrs);
        if (std::u16string(localname) == u"Document") {
            // The texts are copied, because the container drops them when the next message begins.
            // They are complete by now, as the hash elements stand before the Document.
            hashes.emplace_back(std::string(container_.getHashValue().view()),
                                std::string(container_.getHashAlgorithm().view()));
        }
        ++starts;
    }
    // Records the variant that the container reader passes on to its nested handler.
    void setVariant(SepaVariant v) override { variant = v; }

    std::vector<std::pair<std::string, std::string>> hashes;
    int starts = 0;
    SepaVariant variant = VARIANT_UNKNOWN;

private:
    SepaContainerSaxHandler& container_;
};

// Routes the events as a caller of the full mode does: the container reader
// sees the frame, the nested handler everything inside each Document.
class Router : public XercesContentHandler {
public:
    Router(XercesContentHandlerBase& container, XercesContentHandlerBase& nested)
        : container_(container), nested_(nested)
    {
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override
    {
        // A depth above 0 means inside a Document. For a Document with one child A the depth goes
        // 1 at its start, 2 at A, 1 at the end of A and 0 at its own end.
        if (depth_ > 0) {
            ++depth_;
            nested_.startElement(uri, localname, qname, attrs);
            return;
        }
        // The reader hands the Document's own start to the nested handler.
        container_.startElement(uri, localname, qname, attrs);
        // Comes after the call, so the depth stays 0 if the container reader refuses the element
        // with an exception.
        if (std::u16string(localname) == u"Document") {
            depth_ = 1;
        }
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (depth_ > 0) {
            nested_.characters(chars, length);
        } else {
            container_.characters(chars, length);
        }
    }
    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const qname) override
    {
        // The end of the Document brings the depth to 0 and still goes to the nested handler,
        // matching its start. The container reader does not see it; its next event is the end of
        // the message element.
        if (depth_ > 0) {
            --depth_;
            nested_.endElement(uri, localname, qname);
            return;
        }
        container_.endElement(uri, localname, qname);
    }

private:
    XercesContentHandlerBase& container_;
    XercesContentHandlerBase& nested_;
    int depth_ = 0;
};

void parseFully(const std::string& document, SepaContainerSaxHandler& container,
                NestedRecorder& nested)
{
    // Must come before the factory call, since Xerces objects cannot be created earlier.
    XercesInitializer::ensureInitialized();
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader());
    Router router(*container.getContentHandler(), nested);
    reader->setContentHandler(&router);
    // The source refers to the bytes of the document without copying them, so the string has to
    // live until parse returns. The last argument is just an id for messages.
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()),
                                            document.size(), "container");
    // An exception from a handler leaves parse unchanged, which the test of the refused frames
    // relies on.
    reader->parse(source);
}

// A complete header in the order the frame asks for. Its values come back in the checks on the
// header object.
const std::string kHeader = "<ContainerId><SenderId>SENDER</SenderId><IdType>EBIC</IdType>"
                            "<TimeStamp>093047000</TimeStamp></ContainerId>"
                            "<CreDtTm>2010-11-11T09:30:47.000Z</CreDtTm>";

TEST(SepaContainerFullMode, ReadsHeaderAndHandsEachDocumentToTheNestedHandler)
{
    const PaymorphObjectPtr<SepaContainerSaxHandler> container = SepaContainerSaxHandler::create();
    // Set ahead of the nested handler, which receives the variant at the moment it is installed,
    // before any parsing.
    container->setVariant(VARIANT_ZKA005);
    NestedRecorder nested(*container);
    container->setNestedHandler(&nested);
    EXPECT_EQ(nested.variant, VARIANT_ZKA005);

    // The first message carries both hash texts and the second none, so a value left over from the
    // first would show in the second pair.
    parseFully(kOpen + kHeader +
                   "<MsgPain001><HashValue>AB</HashValue><HashAlgorithm>SHA256</HashAlgorithm>"
                   "<Document><A/></Document></MsgPain001>"
                   "<MsgPain001><Document/></MsgPain001></conxml>",
               *container, nested);

    EXPECT_EQ(container->getContainerType(), 0);
    // Still set at the end of the input: the state lasts until nextMessage is called.
    EXPECT_TRUE(container->isAtDocument());
    EXPECT_EQ(std::string(container->getNamespace().view()), "urn:conxml:xsd:container.nnn.001.02");
    // The texts of one message do not leak into the next.
    EXPECT_EQ(nested.hashes,
              (std::vector<std::pair<std::string, std::string>>{{"AB", "SHA256"}, {"", ""}}));
    // Two Document starts and the A make at least three.
    EXPECT_GE(nested.starts, 3);

    // Taking the header moves it out of the container reader, so the second call returns nothing.
    const PaymorphObjectPtr<SepaContainerHeader> header = container->takeHeader();
    ASSERT_TRUE(header);
    EXPECT_FALSE(container->takeHeader());
    EXPECT_EQ(std::string(header->getCreationDateTime().view()), "2010-11-11T09:30:47.000Z");
    ASSERT_TRUE(header->getContainerId());
    EXPECT_EQ(std::string(header->getContainerId()->getSenderId().view()), "SENDER");
    EXPECT_EQ(std::string(header->getContainerId()->getIdType().view()), "EBIC");
    EXPECT_EQ(std::string(header->getContainerId()->getTimeStamp().view()), "093047000");

    // Puts the reader back to where a new message can begin: not at a Document, type 9 again and
    // the flag to continue set.
    container->nextMessage();
    EXPECT_FALSE(container->isAtDocument());
    EXPECT_EQ(container->getContainerType(), 9);
    EXPECT_TRUE(container->getContentHandler()->getContinueFlag());
}

TEST(SepaContainerFullMode, RefusesFrameErrorsWithTheirTexts)
{
    struct Case {
        std::string body;
        const char* message;
        int32_t containerType;
    };
    // The frame admits message elements in the order 001, 002, 008 only; the
    // rule refuses a second kind that the order would admit.
    const Case cases[] = {
        {kHeader + "<MsgPain001><Document/></MsgPain001><MsgPain008><Document/></MsgPain008>",
         "Unexpected element 'MsgPain008' was found instead of 'MsgPain001'", 0},
        {kHeader + "<MsgPain002><Document/></MsgPain002><MsgPain008><Document/></MsgPain008>",
         "Unexpected element 'MsgPain008' was found instead of 'MsgPain002'", 2},
        {kHeader + "<MsgPain008><Document/></MsgPain008><MsgPain001><Document/></MsgPain001>",
         "Unexpected element 'MsgPain001'", 1},
        {"<ContainerId><SenderId>S</SenderId><IdType>EBIC</IdType></ContainerId>",
         "No sibbling element was found instead of 'TimeStamp'", 9},
    };
    for (const Case& c : cases) {
        // New objects for each row, as a refused parse leaves the reader in the middle of a
        // document.
        const PaymorphObjectPtr<SepaContainerSaxHandler> container =
            SepaContainerSaxHandler::create();
        container->setVariant(VARIANT_ZKA004);
        NestedRecorder nested(*container);
        container->setNestedHandler(&nested);
        try {
            parseFully(kOpen + c.body + "</conxml>", *container, nested);
            // Reached only if nothing was refused. It leaves the test, so the type is not checked
            // for such a row.
            FAIL() << c.body;
        } catch (const SepaParseException& e) {
            EXPECT_EQ(std::string(e.getMessage().view()), c.message);
            // The exception carries the variant set on the reader, not one derived from the
            // namespace.
            EXPECT_EQ(e.getVariant(), VARIANT_ZKA004);
        }
        // The type is that of the first message even though a later one was refused, and 9 where
        // the error came before any message.
        EXPECT_EQ(container->getContainerType(), c.containerType);
    }
}

} // namespace
