/*
 * Loads the XML reader as a separate module from a folder and checks that it reports elements,
 * turns a malformed document into a failure with its position, and explains a module that cannot
 * be loaded. The engine creates the reader, which sends its events to the handler set on it.
 */
#include "xml/XmlEngine.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;

namespace {

// Counts the elements the reader reports.
class ElementCounter : public xercesc::DefaultHandler {
public:
    int elements = 0;
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override
    {
        ++elements;
    }
};

} // namespace

// The module the host loads at its first XML use reads documents as the
// linked engine does, and reports the reader's failures as its failures.
TEST(XmlEngineModule, TheModuleReadsDocuments)
{
    XmlEngine& engine = XmlEngine::loadModule(ZS_XML_MODULE_DIR "/");
    const std::unique_ptr<XmlReader> reader = engine.createReader(XmlReaderOptions());
    ElementCounter counter;
    reader->setContentHandler(&counter);
    const std::string document = "<a><b/><c x='1'/></a>";
    XmlInput input;
    input.bytes = document;
    reader->parse(input);
    // Checked before the second parse, because the counter is never set back to zero.
    EXPECT_EQ(counter.elements, 3);

    const std::string broken = "<a><b></a>";
    // The same reader takes a second document, whose b element is never closed.
    input.bytes = broken;
    try {
        reader->parse(input);
        ADD_FAILURE() << "a broken document was read";
    } catch (const XmlEngineFailure& failure) {
        EXPECT_EQ(failure.kind, XmlEngineFailure::Kind::Parse);
        EXPECT_EQ(failure.line, 1u);
        EXPECT_FALSE(failure.message.empty());
    }
    // The counter is declared after the reader and so destroyed first; detaching it leaves the
    // reader no pointer to a dead object.
    reader->setContentHandler(nullptr);
}

TEST(XmlEngineModule, AMissingModuleIsAClearFailure)
{
    try {
        XmlEngine::loadModule("/nonexistent/folder/");
        ADD_FAILURE() << "a missing module was loaded";
    } catch (const XmlEngineFailure& failure) {
        EXPECT_EQ(failure.kind, XmlEngineFailure::Kind::Unavailable);
        EXPECT_NE(failure.detail.find("The XML reader module libzs_xmlengine.so cannot be loaded"),
                  std::string::npos)
            << failure.detail;
        // The path in the detail is the given folder directly followed by the file name, so the
        // folder brings its own closing slash.
        EXPECT_NE(failure.detail.find("/nonexistent/folder/libzs_xmlengine.so"), std::string::npos)
            << failure.detail;
    }
}
