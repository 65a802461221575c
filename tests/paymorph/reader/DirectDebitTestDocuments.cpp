/*
 * Helpers shared by the direct debit tests: they load a sample, change it as plain text, and read
 * it either into a document or into the message of the refusal. Both ways of reading build their
 * parser in parserFor, so the options act alike.
 */
#include "DirectDebitTestDocuments.h"

#include "../xml/PaymorphTestFiles.h"
#include "base/SepaParseException.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

using namespace Paymorph;

namespace PaymorphTest {

std::string directDebitFile(const std::string& name)
{
    const std::string bytes = readFile(sampleFile("directdebit/" + name));
    // ASSERT macros need a void function, so an empty sample is only recorded and the empty text
    // returned.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::string edited(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& replacements)
{
    // The pairs apply in order to the text as already changed, each to its first hit only. A
    // missing fragment fails the test, so that an edit without effect does not go unnoticed, but
    // the remaining pairs are still carried out.
    for (const auto& [from, to] : replacements) {
        const size_t at = text.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not in the document: " << from;
            continue;
        }
        text.replace(at, from.size(), to);
    }
    return text;
}

namespace {

PaymorphObjectPtr<XmlParser> parserFor(const std::string& xml, const ReadOptions& options)
{
    PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(xml));
    parser->setValidation(options.validation);
    // Without a variant the choice is left to the parser.
    if (options.variant) {
        parser->setVariant(*options.variant);
    }
    return parser;
}

} // namespace

PaymorphObjectPtr<DirectDebitDocument> readDirectDebit(const std::string& xml,
                                                       const ReadOptions& options)
{
    return DirectDebitDocument::parse(parserFor(xml, options));
}

std::string readError(const std::string& xml, const ReadOptions& options)
{
    try {
        DirectDebitDocument::parse(parserFor(xml, options));
    } catch (const SepaParseException& e) {
        std::string message = text(e.getMessage());
        // Cuts at the first path, so of a message with several lines only the beginning of the
        // first remains.
        const size_t path = message.find(" - Path: ");
        return path == std::string::npos ? message : message.substr(0, path);
    }
    ADD_FAILURE() << "the document was read";
    return {};
}

std::string text(const PaymorphString& s)
{
    return std::string(s.view());
}

PaymorphObjectPtr<DirectDebitTransactionInformation>
firstTransaction(const PaymorphObjectPtr<DirectDebitDocument>& document)
{
    return document->getPaymentInformation(0)->getTransactionInformation(0);
}

PaymorphObjectPtr<StructuredRemittanceInformation002>
firstStructured(const PaymorphObjectPtr<DirectDebitDocument>& document)
{
    return firstTransaction(document)->getRemittanceInformation()->getStructured();
}

} // namespace PaymorphTest
