/*
 * Feeds credit-transfer files to the SAX reader through a parser, under a variant that each test
 * names itself, and checks what comes out and what stays behind. The document waits inside the
 * reader until takeDocument hands it over, and that call also readies the reader for more input.
 * Two tests cast to the implementation class to look at the element stack, the follow-on delegate
 * and the objects being filled.
 */
#include "../xml/PaymorphTestFiles.h"
#include "CreditTransferTestDocuments.h"
#include "base/SepaParseException.h"
#include "reader/CreditTransferSaxHandlerImpl.h"
#include "xml/XmlParserImpl.h"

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

TEST(CreditTransferSaxHandler, HandsOutItsDocumentOnceWithTheReadersVariant)
{
    const PaymorphObjectPtr<CreditTransferSaxHandler> reader = CreditTransferSaxHandler::create();
    EXPECT_FALSE(reader->takeDocument());
    parserOf(creditTransferFile("pain.001.001.03.xml"))
        ->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA006);
    const auto document = reader->takeDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getVariant(), VARIANT_ZKA006);
    EXPECT_EQ(document->getDocumentType(), 0);
    EXPECT_FALSE(reader->takeDocument());
}

TEST(CreditTransferSaxHandler, StopsAfterTheDocumentAndPassesOnToTheFollowOnHandler)
{
    const PaymorphObjectPtr<CreditTransferSaxHandler> reader = CreditTransferSaxHandler::create();
    const PaymorphObjectPtr<CreditTransferSaxHandler> next = CreditTransferSaxHandler::create();
    reader->setFollowOnHandler(next->getContentHandler());
    parserOf(creditTransferFile("pain.001.001.02.xml"))
        ->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA);
    // The cast holds because create returned a CreditTransferSaxHandlerImpl. walk is a reference,
    // so the checks after takeDocument see the changed state, not a snapshot.
    const auto& walk = static_cast<CreditTransferSaxHandlerImpl&>(*reader).state().structured;
    EXPECT_FALSE(reader->getContentHandler()->getContinueFlag());
    EXPECT_EQ(walk.delegate, next->getContentHandler());
    // Two levels are still on the stack when parsing has ended. The count is asserted because the
    // next line indexes entry 1.
    ASSERT_EQ(walk.stack.getCount(), 2);
    EXPECT_STREQ(walk.stack[1].grammar[0].name, "Document");

    // Taking the document is what sets the continue flag again and drops the delegate, so the
    // checks on both sides of this line must keep their order.
    ASSERT_TRUE(reader->takeDocument());
    EXPECT_TRUE(reader->getContentHandler()->getContinueFlag());
    EXPECT_EQ(walk.delegate, nullptr);
}

TEST(CreditTransferSaxHandler, Unifi002IsRefusedBeforeAnyModelObject)
{
    const PaymorphObjectPtr<CreditTransferSaxHandler> reader = CreditTransferSaxHandler::create();
    try {
        parserOf(creditTransferFile("pain.001.001.02.xml"))
            ->parseWithHandler(*reader->getContentHandler(), VARIANT_UNIFI002);
        ADD_FAILURE() << "read";
    } catch (const SepaParseException& e) {
        EXPECT_EQ(e.getVariant(), VARIANT_UNIFI002);
        // Searching backwards from position 0 can match only at index 0, so this is a prefix test:
        // a result of 0 means the message starts with the text, whatever the parser appends after
        // it.
        EXPECT_EQ(text(e.getMessage())
                      .rfind("Namespace 'urn:sepade:xsd:pain.001.001.02' cannot be "
                             "mapped to any known SEPA variant.",
                             0),
                  0u);
    }
    EXPECT_FALSE(reader->takeDocument());
}

TEST(CreditTransferSaxHandler, CurrentObjectsStayUntilTheNextOneStarts)
{
    const std::string xml = creditTransferFile("pain.001.003.03.xml");
    const size_t from = xml.find("<PmtInf>");
    const size_t to = xml.find("</PmtInf>") + std::string("</PmtInf>").size();
    // Joins everything up to the end of the first block, a second copy of that block, and the rest
    // of the file. The copy has the same texts as the original, so only object identity can tell
    // the two blocks apart.
    const std::string twoBlocks = xml.substr(0, to) + xml.substr(from, to - from) + xml.substr(to);
    const PaymorphObjectPtr<CreditTransferSaxHandler> reader = CreditTransferSaxHandler::create();
    parserOf(twoBlocks)->parseWithHandler(*reader->getContentHandler(), VARIANT_ZKA004);
    const auto& state =
        static_cast<CreditTransferSaxHandlerImpl&>(*reader).state().structured.handler;
    const auto document = reader->takeDocument();
    ASSERT_EQ(document->getPaymentInformationCount(), 2);
    const auto second = document->getPaymentInformation(1);
    // Compares addresses, not contents: the reader must still point at the very object that the
    // document holds, even after the document was taken.
    EXPECT_EQ(state.paymentInformation.get(), second.get());
    EXPECT_EQ(state.transaction.get(), second->getTransactionInformation(1).get());
    EXPECT_EQ(state.creditor.party.get(),
              second->getTransactionInformation(1)->getCreditor().get());
    // Only the first transaction of each block has a remittance.
    EXPECT_EQ(state.remittance.get(),
              second->getTransactionInformation(0)->getRemittanceInformation().get());
}

} // namespace
