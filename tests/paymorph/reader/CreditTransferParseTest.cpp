/*
 * Checks how CreditTransferDocument::parse chooses a variant and what it reports when none fits.
 * The namespace of the document decides which variants are tried, a variant fixed by the caller
 * takes its place, and a failure carries message, variant and path.
 */
#include "../xml/PaymorphTestFiles.h"
#include "CreditTransferTestDocuments.h"
#include "base/ParameterException.h"
#include "base/SepaParseException.h"
#include "model/CreditTransferDocument.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

const char kNew[] = "pain.001.001.03.xml";

// Parses directly, with no variant fixed, to get at the exception itself. The input must be set
// before the parse. The exception made at the end only serves the return type, as the test has
// failed by then.
SepaParseException parseFailure(const std::string& xml)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(xml));
    try {
        CreditTransferDocument::parse(parser);
    } catch (const SepaParseException& e) {
        return e;
    }
    ADD_FAILURE() << "the document was read";
    return SepaParseException(VARIANT_UNKNOWN, "");
}

TEST(CreditTransferParse, TakesTheFirstVariantThatReads)
{
    const auto document = readCreditTransfer(creditTransferFile(kNew));
    EXPECT_EQ(document->getVariant(), VARIANT_ZKA007);
    EXPECT_EQ(document->getDocumentType(), 0);
}

TEST(CreditTransferParse, ReportsEveryVariantTriedLineByLine)
{
    // Three variants share this namespace and all refuse DD, so the message has three lines.
    // Variant and path are those of the first attempt.
    const SepaParseException e =
        parseFailure(edited(creditTransferFile(kNew), {{"<PmtMtd>TRF", "<PmtMtd>DD"}}));
    const std::string path = "/Document/CstmrCdtTrfInitn/PmtInf[1]/PmtMtd";
    const std::string line =
        "Element content 'DD' does not match expected Content 'TRF' - Path: " + path;
    EXPECT_EQ(text(e.getMessage()), "Error parsing SepaDocument::VARIANT_ZKA007: " + line +
                                        "\nError parsing SepaDocument::VARIANT_ZKA006: " + line +
                                        "\nError parsing SepaDocument::VARIANT_ZKA005: " + line);
    EXPECT_EQ(e.getVariant(), VARIANT_ZKA007);
    EXPECT_EQ(text(e.getPath()), path);
}

TEST(CreditTransferParse, UnknownNamespaceIsTriedAsUnknownOnly)
{
    const std::string xml =
        edited(creditTransferFile(kNew), {{"pain.001.001.03", "pain.001.009.99"}});
    EXPECT_EQ(readCreditTransfer(xml)->getVariant(), VARIANT_UNKNOWN);
    // With a single candidate the message lacks the "Error parsing" prefix. Searching backwards
    // from position 0 and getting 0 means "starts with", which leaves the path open.
    const SepaParseException e = parseFailure(edited(xml, {{"Ccy=\"EUR\"", "Ccy=\"USD\""}}));
    EXPECT_EQ(text(e.getMessage())
                  .rfind("Attribute content 'USD for Attribute Ccy' does not "
                         "match expected Content 'EUR' - Path: ",
                         0),
              0u);
    EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
}

TEST(CreditTransferParse, FixedVariantDecides)
{
    // The sample's own namespace would lead to VARIANT_ZKA007, yet the fixed variant wins.
    EXPECT_EQ(
        readCreditTransfer(creditTransferFile(kNew), {.variant = VARIANT_ZKA004})->getVariant(),
        VARIANT_ZKA004);
}

TEST(CreditTransferParse, RefusesAParserNotOfTheLibrary)
{
    try {
        CreditTransferDocument::parse(PaymorphObjectPtr<XmlParser>());
        ADD_FAILURE() << "accepted";
    } catch (const ParameterException& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid XmlParser instance");
    }
}

} // namespace
