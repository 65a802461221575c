/*
 * Checks how DirectDebitDocument::parse settles on a variant, what it reports when reading fails,
 * and which inputs it turns away with another exception type. A sample file, at times changed by
 * edited, goes into a parser as bytes, and parse either gives a document or throws. The failure
 * tests use parseFailure, which hands the caught exception back so that message, path and variant
 * can be compared afterwards.
 */
#include "../xml/PaymorphTestFiles.h"
#include "DirectDebitTestDocuments.h"
#include "base/FileAccessException.h"
#include "base/ParameterException.h"
#include "base/SepaParseException.h"
#include "model/DirectDebitDocument.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

const char kNew[] = "pain.008.001.02.xml";

PaymorphObjectPtr<XmlParser> parserOf(const std::string& xml)
{
    PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(xml));
    return parser;
}

// Gives back the caught exception by value. If parse succeeds the test is marked as failed, yet an
// exception with an empty message still comes back, so the caller's checks run on. Other exception
// types pass through uncaught.
SepaParseException parseFailure(const PaymorphObjectPtr<XmlParser>& parser)
{
    try {
        DirectDebitDocument::parse(parser);
    } catch (const SepaParseException& e) {
        return e;
    }
    ADD_FAILURE() << "the document was read";
    return SepaParseException(VARIANT_UNKNOWN, "");
}

TEST(DirectDebitParse, TakesTheFirstVariantThatReads)
{
    const auto document = readDirectDebit(directDebitFile(kNew));
    EXPECT_EQ(document->getVariant(), VARIANT_ZKA006);
    EXPECT_EQ(document->getDocumentType(), 1);
}

TEST(DirectDebitParse, ReportsEveryVariantTriedLineByLine)
{
    // The edit breaks an element that both variants check, so both attempts fail. Their messages
    // are joined by a line break in the order of the attempts, while the exception's own variant
    // is that of the first attempt.
    const SepaParseException e =
        parseFailure(parserOf(edited(directDebitFile(kNew), {{"<PmtMtd>DD", "<PmtMtd>XX"}})));
    const std::string path = "/Document/CstmrDrctDbtInitn/PmtInf[1]/PmtMtd";
    const std::string line =
        "Element content 'XX' does not match expected Content 'DD' - Path: " + path;
    EXPECT_EQ(text(e.getMessage()), "Error parsing SepaDocument::VARIANT_ZKA006: " + line +
                                        "\nError parsing SepaDocument::VARIANT_ZKA005: " + line);
    EXPECT_EQ(e.getVariant(), VARIANT_ZKA006);
    EXPECT_EQ(text(e.getPath()), path);
}

TEST(DirectDebitParse, UnknownNamespaceIsTriedAsUnknownOnly)
{
    const std::string xml = edited(directDebitFile(kNew), {{"pain.008.001.02", "pain.008.009.99"}});
    EXPECT_EQ(readDirectDebit(xml)->getVariant(), VARIANT_UNKNOWN);
    // With a single variant to try, the message stands alone, without the "Error parsing
    // SepaDocument::" lead that the two-variant case has.
    const SepaParseException e =
        parseFailure(parserOf(edited(xml, {{"Ccy=\"EUR\"", "Ccy=\"USD\""}})));
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // the path open.
    EXPECT_EQ(
        text(e.getMessage())
            .rfind(
                "Attribute content 'USD for Attribute Ccy' does not match expected Content 'EUR' - Path: ",
                0),
        0u);
    EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
}

TEST(DirectDebitParse, FixedVariantsDecide)
{
    // Left to its namespace this file reads as ZKA006; the fixed variant takes precedence over
    // that.
    EXPECT_EQ(readDirectDebit(directDebitFile(kNew), {.variant = VARIANT_ZKA004})->getVariant(),
              VARIANT_ZKA004);

    const PaymorphObjectPtr<XmlParser> parser = parserOf(directDebitFile(kNew));
    // An empty list leaves nothing to try, and parse must still throw. The expected values equal
    // the fallback of parseFailure, so only the failure recorded there would reveal a successful
    // read.
    parser->setVariants(SepaVariants());
    const SepaParseException e = parseFailure(parser);
    EXPECT_EQ(text(e.getMessage()), "");
    EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
}

// Fulfils the XmlParser interface without doing anything. It has the right static type but is not
// the library's own implementation, which is the difference parse has to notice.
class ForeignParser final : public XmlParser {
public:
    void setValidation(bool) override {}
    bool getValidation() const override { return false; }
    SepaDocumentInfo getDocumentInfo() override { return {}; }
    SepaParseResult parseDocument() override { return {}; }
    void setInputData(const PaymorphString&) override {}
    void setInputFile(const PaymorphString&) override {}
    void setVariant(SepaVariant) override {}
    void setVariants(const SepaVariants&) override {}
    bool hasVariants() const override { return false; }
    void clearVariants() override {}
    void addSchemaText(const PaymorphString&) override {}
    void addSchemaFile(const PaymorphString&) override {}
};

TEST(DirectDebitParse, RefusesAParserNotOfTheLibrary)
{
    for (const PaymorphObjectPtr<XmlParser>& parser :
         {PaymorphObjectPtr<XmlParser>(), PaymorphObjectPtr<XmlParser>(new ForeignParser())}) {
        try {
            DirectDebitDocument::parse(parser);
            ADD_FAILURE() << "accepted";
        } catch (const ParameterException& e) {
            EXPECT_EQ(text(e.getMessage()), "Invalid XmlParser instance");
        }
    }
}

TEST(DirectDebitParse, MissingFileEndsBeforeAnyVariant)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    // This call stands outside the try block, so the test passes only if the error arises in parse
    // and not when the name is set.
    parser->setInputFile("/nonexistent/direct-debit.xml");
    try {
        DirectDebitDocument::parse(parser);
        ADD_FAILURE() << "read";
    } catch (const FileAccessException& e) {
        EXPECT_EQ(text(e.getMessage()).rfind("Error opening file ", 0), 0u);
    }
}

TEST(DirectDebitParse, SameInputReadsAgain)
{
    // The input is set once and read twice. The variant set in between counts for the second read
    // only, and the first document stays a separate object with its own variant.
    const PaymorphObjectPtr<XmlParser> parser = parserOf(directDebitFile(kNew));
    const auto first = DirectDebitDocument::parse(parser);
    parser->setVariant(VARIANT_ZKA003);
    const auto second = DirectDebitDocument::parse(parser);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getVariant(), VARIANT_ZKA006);
    EXPECT_EQ(second->getVariant(), VARIANT_ZKA003);
}

} // namespace
