/*
 * Turns credit-transfer XML into either a parsed document or the text of the error that reading
 * raised. Both ways go through parserFor, so a test of a success and a test of a failure run with
 * the same handling of validation and variant.
 */
#include "CreditTransferTestDocuments.h"

#include "../xml/PaymorphTestFiles.h"
#include "base/SepaParseException.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

using namespace Paymorph;

namespace PaymorphTest {

std::string creditTransferFile(const std::string& name)
{
    const std::string bytes = readFile(sampleFile("credittransfer/" + name));
    // A failed EXPECT does not stop the test, so a missing or empty file is reported by name here
    // and the caller goes on with an empty string.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

namespace {

PaymorphObjectPtr<XmlParser> parserFor(const std::string& xml, const ReadOptions& options)
{
    PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(xml));
    parser->setValidation(options.validation);
    if (options.variant) {
        parser->setVariant(*options.variant);
    }
    return parser;
}

} // namespace

PaymorphObjectPtr<CreditTransferDocument> readCreditTransfer(const std::string& xml,
                                                             const ReadOptions& options)
{
    return CreditTransferDocument::parse(parserFor(xml, options));
}

std::string creditTransferError(const std::string& xml, const ReadOptions& options)
{
    try {
        CreditTransferDocument::parse(parserFor(xml, options));
    } catch (const SepaParseException& e) {
        std::string message = text(e.getMessage());
        // Cuts at the first marker: "Bad value - Path: /Document" becomes "Bad value". A message
        // without the marker is returned whole.
        const size_t path = message.find(" - Path: ");
        return path == std::string::npos ? message : message.substr(0, path);
    }
    ADD_FAILURE() << "the document was read";
    return {};
}

PaymorphObjectPtr<CreditTransferTransactionInformation>
firstTransfer(const PaymorphObjectPtr<CreditTransferDocument>& document)
{
    return document->getPaymentInformation(0)->getTransactionInformation(0);
}

} // namespace PaymorphTest
