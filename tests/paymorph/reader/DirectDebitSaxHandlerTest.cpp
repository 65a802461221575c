/*
 * Runs the direct debit reader directly under XmlParserImpl::parseWithHandler, with one given
 * variant per run and without DirectDebitDocument::parse. The tests look at how takeDocument hands
 * over the result, at the state the reader holds after the end of the document, and at refusals
 * that arise in the middle of a read. For the latter, VariantSwitch stands between parser and
 * reader and passes the events on. State obtained through implOf is a live reference, so later
 * calls on the reader show up in it.
 */
#include "../xml/PaymorphTestFiles.h"
#include "DirectDebitTestDocuments.h"
#include "base/SepaParseException.h"
#include "reader/DirectDebitSaxHandlerImpl.h"
#include "xml/XmlParserImpl.h"

#include <xercesc/util/XMLString.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

PaymorphObjectPtr<XmlParserImpl> parserOf(const std::string& xml)
{
    PaymorphObjectPtr<XmlParserImpl> parser(new XmlParserImpl());
    parser->setInputData(bytes(xml));
    return parser;
}

// The cast is unchecked and relies on the reader really being a DirectDebitSaxHandlerImpl, as the
// ones from create() are here. The reference is valid only while the reader lives.
DirectDebitSaxHandlerImpl& implOf(const PaymorphObjectPtr<DirectDebitSaxHandler>& reader)
{
    return static_cast<DirectDebitSaxHandlerImpl&>(*reader);
}

TEST(DirectDebitSaxHandler, HandsOutItsDocumentOnce)
{
    const PaymorphObjectPtr<DirectDebitSaxHandler> reader = DirectDebitSaxHandler::create();
    // Before a read there is nothing to take, and the result is an empty pointer, the same as
    // after the document has been taken.
    EXPECT_FALSE(reader->takeDocument());
    parserOf(directDebitFile("pain.008.001.02.xml"))
        ->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA005);
    const auto document = reader->takeDocument();
    ASSERT_TRUE(document);
    // The namespace alone would lead to ZKA006 first; the variant handed to parseWithHandler is
    // the one that counts.
    EXPECT_EQ(document->getVariant(), VARIANT_ZKA005);
    EXPECT_FALSE(reader->takeDocument());
}

TEST(DirectDebitSaxHandler, StopsAfterTheDocumentAndPassesOnToTheFollowOnHandler)
{
    const PaymorphObjectPtr<DirectDebitSaxHandler> reader = DirectDebitSaxHandler::create();
    const PaymorphObjectPtr<DirectDebitSaxHandler> next = DirectDebitSaxHandler::create();
    reader->setFollowOnHandler(next->getContentHandler());
    parserOf(directDebitFile("pain.008.001.01.xml"))
        ->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA);
    const auto& walk = implOf(reader).state().structured;
    // The cleared flag is the reader's signal that it wants no more events, and the follow-on
    // handler has become the delegate. Two levels remain on the stack; the one whose grammar
    // starts with Document is at row -1, which is no index into that grammar.
    EXPECT_FALSE(reader->getContentHandler()->getContinueFlag());
    EXPECT_EQ(walk.delegate, next->getContentHandler());
    ASSERT_EQ(walk.stack.getCount(), 2);
    EXPECT_STREQ(walk.stack[1].grammar[0].name, "Document");
    EXPECT_EQ(walk.stack[1].row, -1);

    // Taking the document also resets the reader: the same references now show the continue flag
    // set again and the delegate gone. The order of the checks matters, since the values above are
    // lost after this call.
    ASSERT_TRUE(reader->takeDocument());
    EXPECT_TRUE(reader->getContentHandler()->getContinueFlag());
    EXPECT_EQ(walk.delegate, nullptr);
}

TEST(DirectDebitSaxHandler, KeepsCurrentObjectsUntilTheirPositionStartsAgain)
{
    const PaymorphObjectPtr<DirectDebitSaxHandler> reader = DirectDebitSaxHandler::create();
    parserOf(directDebitFile("pain.008.001.02.xml"))
        ->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA006);
    const auto& state = implOf(reader).state().structured.handler;
    const auto document = reader->takeDocument();
    const auto block = document->getPaymentInformation(0);
    // Pointers are compared, not contents: the state must still hold the very objects that hang in
    // the document. The transaction and its debtor are those at index 1, the last ones read, and
    // only the document pointer itself has been given up.
    EXPECT_EQ(state.paymentInformation.get(), block.get());
    EXPECT_EQ(state.transaction.get(), block->getTransactionInformation(1).get());
    EXPECT_EQ(state.debtor.party.get(), block->getTransactionInformation(1)->getDebtor().get());
    EXPECT_FALSE(state.document);
}

// Feeds a reader and changes its variant when an element of the given name
// starts, to reach the refusals of variants the namespace never chooses.
class VariantSwitch final : public XercesContentHandlerBase {
public:
    VariantSwitch(XercesContentHandlerBase& inner, const char16_t* element, SepaVariant variant)
        : inner_(inner), element_(element), variant_(variant)
    {
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override
    {
        // The switch comes before the event is passed on, so the inner reader already meets this
        // element under the new variant. The local name is compared, which leaves a namespace
        // prefix out of account.
        if (xercesc::XMLString::equals(localname, element_)) {
            inner_.setVariant(variant_);
        }
        inner_.startElement(uri, localname, qname, attrs);
    }
    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const qname) override
    {
        inner_.endElement(uri, localname, qname);
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        inner_.characters(chars, length);
    }
    // This and the following empty methods drop their events; of the content, the inner reader
    // gets only element starts, element ends and text.
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
    void setDocumentLocator(const xercesc::Locator* const) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startPrefixMapping(const XMLCh* const, const XMLCh* const) override {}
    void endPrefixMapping(const XMLCh* const) override {}
    void skippedEntity(const XMLCh* const) override {}
    // Passed on so that a variant set on this object takes effect in the reader, which does the
    // actual work.
    void setVariant(SepaVariant variant) override { inner_.setVariant(variant); }
    PaymorphString getElementPath(int32_t fromDepth) override
    {
        return inner_.getElementPath(fromDepth);
    }

private:
    // Neither the handler nor the name is owned, so both must outlive this object.
    XercesContentHandlerBase& inner_;
    const char16_t* element_;
    SepaVariant variant_;
};

TEST(DirectDebitSaxHandler, VariantGatesRefuseVariantsOutsideTheirGroups)
{
    struct Case {
        const char* what;
        std::string xml;
        SepaVariant start;
        const char16_t* element;
        SepaVariant variant;
        const char* message;
    };
    // Each read begins with a variant that suits the file and changes at the named element to one
    // its handling does not cover. ZKA002 has the category purpose as plain text, so the nested
    // form is refused with a message different from that of the other two cases.
    const Case cases[] = {
        {"complex category purpose",
         edited(directDebitFile("pain.008.001.02.xml"),
                {{"<SeqTp>RCUR</SeqTp>", "<SeqTp>RCUR</SeqTp><CtgyPurp><Cd>SUPP</Cd></CtgyPurp>"}}),
         VARIANT_ZKA006, u"CtgyPurp", VARIANT_ZKA002, "SEPA variant cannot be parsed."},
        {"creditor scheme private identification", directDebitFile("pain.008.001.02.xml"),
         VARIANT_ZKA005, u"PrvtId", VARIANT_ZKA007, "Unknown SEPA variant."},
        {"payment type", directDebitFile("pain.008.001.01.xml"), VARIANT_ZKA, u"PmtTpInf",
         VARIANT_UNIFI002, "Unknown SEPA variant."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case, so that nothing is left over from a read that broke off.
        const PaymorphObjectPtr<DirectDebitSaxHandler> reader = DirectDebitSaxHandler::create();
        VariantSwitch feeder(*reader->getContentHandler(), c.element, c.variant);
        try {
            parserOf(c.xml)->parseWithHandler(feeder, c.start);
            ADD_FAILURE() << "read";
        } catch (const SepaParseException& e) {
            const std::string message = text(e.getMessage());
            // Without a path in the message, find yields npos and substr keeps the whole text.
            EXPECT_EQ(message.substr(0, message.find(" - Path: ")), c.message);
        }
    }
}

} // namespace
