/*
 * Checks the parser from the outside in: the pre-parse that finds namespace, root path and
 * document type, the parse with a caller's handler, the full parse that tries schema variants, and
 * the binding of schemas. An input is set first and parsed later, and setting another one discards
 * what the pre-parse had found. The pre-parse also supplies the candidate variants that
 * parseDocument() works through when the caller has set none. Failures are judged mainly by the
 * message, path and variant that the SepaParseException carries, so the exact wording of messages
 * is part of what is fixed here.
 */
#include "PaymorphTestFiles.h"
#include "base/EncodingException.h"
#include "base/FileAccessException.h"
#include "base/OutOfMemoryException.h"
#include "base/SepaParseException.h"
#include "support/TestPaths.h"
#include "xml/XmlParserImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

using namespace Paymorph;
using PaymorphTest::bytes;
using PaymorphTest::readFile;
using PaymorphTest::sampleFile;

namespace {

// The document is set but not yet parsed, so a test can still choose variants or add schemas
// before the first parse.
PaymorphObjectPtr<XmlParserImpl> parserFor(const std::string& document)
{
    PaymorphObjectPtr<XmlParserImpl> parser(new XmlParserImpl());
    parser->setInputData(bytes(document));
    return parser;
}

// Copies the characters, so the result does not depend on how long the string passed in lives.
std::string text(const PaymorphString& s)
{
    return std::string(s.view());
}

// The size test has to come first: for a tail longer than s the subtraction would wrap round to a
// huge position.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char kPain001[] = "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03";
const char kPain008[] = "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02";

// One sample and what the pre-parse must report about it. Of the candidate variants only the first
// is compared. In the table documentType is 0 for credit transfers, 1 for the direct debit and 9
// where the root path is not recognised.
struct PreParseCase {
    const char* sample;
    const char* nameSpace;
    const char* rootPath;
    int32_t documentType;
    SepaVariant firstCandidate;
};

// Type and candidates come from different parts of the input. Rows sharing the path
// /Document/CstmrCdtTrfInitn all have type 0, yet their first candidate is ZKA007, ZKA003, ZKA004
// or unknown depending on the namespace. An unknown or absent namespace therefore does not prevent
// the type from being found.
const PreParseCase kPreParseCases[] = {
    {"hbci4java-test-pain-parse-00100102.xml", "urn:sepade:xsd:pain.001.001.02",
     "/Document/pain.001.001.02", 0, VARIANT_ZKA},
    {"hbci4java-test-pain-parse-00100103.xml", kPain001, "/Document/CstmrCdtTrfInitn", 0,
     VARIANT_ZKA007},
    {"hbci4java-test-pain-parse-00100202.xml", "urn:swift:xsd:$pain.001.002.02",
     "/Document/pain.001.001.02", 0, VARIANT_ZKA002},
    {"hbci4java-test-pain-parse-00100203.xml", "urn:iso:std:iso:20022:tech:xsd:pain.001.002.03",
     "/Document/CstmrCdtTrfInitn", 0, VARIANT_ZKA003},
    {"hbci4java-test-pain-parse-00100303.xml", "urn:iso:std:iso:20022:tech:xsd:pain.001.003.03",
     "/Document/CstmrCdtTrfInitn", 0, VARIANT_ZKA004},
    {"hbci4java-test-pain-parse-00100109.xml", "urn:sepade:xsd:pain.001.001.09",
     "/Document/pain.001.001.09", 9, VARIANT_UNKNOWN},
    {"hbci4java-test-pain-parse-invalid.xml", "urn:iso:std:iso:20022:tech:xsd:pain",
     "/Document/CstmrCdtTrfInitn", 0, VARIANT_UNKNOWN},
    {"hbci4java-test-pain-parse-none.xml", "", "/Document/CstmrCdtTrfInitn", 0, VARIANT_UNKNOWN},
    {"sepa_king-pain.008.001.02.xml", kPain008, "/Document/CstmrDrctDbtInitn", 1, VARIANT_ZKA006},
};

TEST(XmlParserPreParse, TellsNamespaceRootPathTypeAndCandidates)
{
    for (const PreParseCase& c : kPreParseCases) {
        SCOPED_TRACE(c.sample);
        const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
        parser->setInputFile(PaymorphString(sampleFile(c.sample).c_str()));
        const SepaDocumentInfo info = parser->getDocumentInfo();
        EXPECT_EQ(text(info.nameSpace), c.nameSpace);
        EXPECT_EQ(text(info.rootPath), c.rootPath);
        // None of the samples is wrapped in a container. The container type is then 9, the same
        // number getDocumentType() gives for an unrecognised document.
        EXPECT_FALSE(info.container);
        EXPECT_EQ(info.containerType, 9);
        EXPECT_EQ(info.getDocumentType(), c.documentType);
        EXPECT_EQ(info.getCandidateVariants().get(0), c.firstCandidate);
    }
}

TEST(XmlParserPreParse, RootWithoutChildIsUnknown)
{
    // An input that ends before a second start tag is no error for the pre-parse: the path stays
    // at the root, and a root alone matches no document type.
    const auto parser = parserFor("<Document xmlns='urn:x'/>");
    const SepaDocumentInfo info = parser->getDocumentInfo();
    EXPECT_EQ(text(info.rootPath), "/Document");
    EXPECT_EQ(info.getDocumentType(), 9);
}

TEST(XmlParserPreParse, ReadsOnlyTheFirstTwoElements)
{
    // Whatever follows the second start tag is not read.
    const auto parser = parserFor("<Document xmlns='" + std::string(kPain001) +
                                  "'><CstmrCdtTrfInitn><GrpHdr></Wrong>");
    // </Wrong> does not close GrpHdr, so a reader that went on would throw. The path comes back
    // because reading stops at CstmrCdtTrfInitn.
    EXPECT_EQ(text(parser->getDocumentInfo().rootPath), "/Document/CstmrCdtTrfInitn");
}

TEST(XmlParserPreParse, CachesUntilTheInputChanges)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path file = dir.path() / "payment.xml";
    PaymorphTest::writeFile(file, "<Document><CstmrDrctDbtInitn/></Document>");
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputFile(PaymorphString(file.c_str()));
    EXPECT_EQ(parser->getDocumentInfo().getDocumentType(), 1);

    // A second call does not read the input again.
    std::filesystem::remove(file);
    // The file is gone by now, so an answer of 1 can come only from the cached result.
    EXPECT_EQ(parser->getDocumentInfo().getDocumentType(), 1);

    // New data drops the cached result: the type changes from 1 for the direct debit to 0 for the
    // credit transfer.
    parser->setInputData(bytes("<Document><CstmrCdtTrfInitn/></Document>"));
    EXPECT_EQ(parser->getDocumentInfo().getDocumentType(), 0);

    // Setting the earlier path again does not bring its old result back. The call itself succeeds
    // although the file is missing; the failure comes from getDocumentInfo(), which is where the
    // file is opened.
    parser->setInputFile(PaymorphString(file.c_str()));
    try {
        parser->getDocumentInfo();
        FAIL();
    } catch (const FileAccessException& e) {
        EXPECT_EQ(text(e.getMessage()), "Error opening file " + file.string());
    }
}

TEST(XmlParserPreParse, AnErrorNamesOnlyTheElementsOfTheCurrentInput)
{
    const auto parser = parserFor("<Document><CstmrCdtTrfInitn><GrpHdr/></CstmrCdtTrfInitn>"
                                  "</Document>");
    // Called for its side effect: it leaves the path of the first input in the parser, and none of
    // those elements may appear in the error of the second.
    parser->getDocumentInfo();
    // The entity is declared nowhere, so the reader fails while Root is open and before a second
    // element starts, which makes /Root the whole path.
    parser->setInputData(bytes("<Root>&undefined;</Root>"));
    try {
        parser->getDocumentInfo();
        FAIL();
    } catch (const SepaParseException& e) {
        // The pre-parse runs before a variant is chosen, so its errors carry VARIANT_UNKNOWN.
        EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
        EXPECT_EQ(text(e.getPath()), "/Root");
        EXPECT_TRUE(endsWith(text(e.getMessage()), " - Path: /Root")) << text(e.getMessage());
    }
}

// Tracks the path and throws what the test asks for at the named element.
class ThrowingHandler : public XercesContentHandler {
public:
    ThrowingHandler(std::u16string at, std::function<void()> raise)
        : at_(std::move(at)), raise_(std::move(raise))
    {
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override
    {
        // The base class has to run first. It adds this element to the path, so that an exception
        // thrown at GrpHdr is reported with a path ending in GrpHdr and not in its parent.
        XercesContentHandler::startElement(uri, localname, qname, attrs);
        // Compares the characters of the local name, at whatever depth the element stands.
        if (at_ == localname) {
            raise_();
        }
    }

private:
    std::u16string at_;
    std::function<void()> raise_;
};

// Well-formed but without a namespace, so no variant can be told from it; the tests that use it
// pass the variant themselves.
const char kSmallTransfer[] = "<Document><CstmrCdtTrfInitn><GrpHdr><MsgId>1</MsgId></GrpHdr>"
                              "</CstmrCdtTrfInitn></Document>";

TEST(XmlParserParseWithHandler, WellFormednessErrorNamesTheOpenElements)
{
    struct Case {
        const char* document;
        const char* path;
        SepaVariant variant;
    };
    // An input without elements already fails in the pre-parse, which knows
    // no variant.
    const Case cases[] = {
        {"<Document><CstmrCdtTrfInitn><GrpHdr><MsgId>1</MsgId></GrpHdr2>",
         "/Document/CstmrCdtTrfInitn/GrpHdr", VARIANT_ZKA004},
        {"<Document><A/><A/><A><B></A>", "/Document/A[3]/B", VARIANT_ZKA004},
        {"<?xml version='1.0'?>", "/", VARIANT_UNKNOWN},
    };
    for (const Case& c : cases) {
        const auto parser = parserFor(c.document);
        XercesContentHandler handler;
        try {
            parser->parseWithHandler(handler, VARIANT_ZKA004);
            FAIL() << c.document;
        } catch (const SepaParseException& e) {
            const std::string message = text(e.getMessage());
            EXPECT_EQ(message.rfind("Parse error on line ", 0), 0u) << message;
            EXPECT_NE(message.find(" column "), std::string::npos) << message;
            EXPECT_TRUE(endsWith(message, std::string(" - Path: ") + c.path)) << message;
            EXPECT_EQ(text(e.getPath()), c.path);
            // The first two rows get as far as the handler parse and report the variant passed to
            // it, ZKA004.
            EXPECT_EQ(e.getVariant(), c.variant);
        }
    }
}

// Each block throws at GrpHdr from a new handler on a new parser. The variants differ on purpose:
// ZKA006 is what the handler puts into its own exception and ZKA005 is what the parse was asked
// for, so the variant in the result shows whether the exception was passed on or made by the
// parser.
TEST(XmlParserParseWithHandler, HandlerExceptionsAreTranslatedByKind)
{
    const std::string path = "/Document/CstmrCdtTrfInitn/GrpHdr";
    // A handler's own parse exception with a path stays as it is.
    {
        ThrowingHandler handler(
            u"GrpHdr", [] { throw SepaParseException(VARIANT_ZKA006, "own", "/own/path"); });
        try {
            parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005);
            FAIL();
        } catch (const SepaParseException& e) {
            EXPECT_EQ(text(e.getMessage()), "own");
            EXPECT_EQ(text(e.getPath()), "/own/path");
            EXPECT_EQ(e.getVariant(), VARIANT_ZKA006);
        }
    }
    // Without a path it gains the handler's.
    {
        ThrowingHandler handler(u"GrpHdr", [] { throw SepaParseException(VARIANT_ZKA006, "own"); });
        try {
            parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005);
            FAIL();
        } catch (const SepaParseException& e) {
            // The path is added in both places, to the message as a suffix and to the exception's
            // own path field.
            EXPECT_EQ(text(e.getMessage()), "own - Path: " + path);
            EXPECT_EQ(text(e.getPath()), path);
        }
    }
    // A text outside ISO-8859-1 becomes a parse error with the path.
    {
        ThrowingHandler handler(u"GrpHdr", [] { throw EncodingException("bad text"); });
        try {
            parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005);
            FAIL();
        } catch (const SepaParseException& e) {
            EXPECT_EQ(text(e.getMessage()), "bad text - Path: " + path);
            EXPECT_EQ(e.getVariant(), VARIANT_ZKA005);
        }
    }
    // Anything foreign is an unknown failure of the variant.
    {
        ThrowingHandler handler(u"GrpHdr", [] { throw std::runtime_error("foreign"); });
        try {
            parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005);
            FAIL();
        } catch (const SepaParseException& e) {
            // Neither the text "foreign" nor the handler's path reaches the caller, unlike the
            // encoding error above, which keeps its text and gains the path.
            EXPECT_EQ(text(e.getMessage()), "Unknown exception while parsing");
            EXPECT_TRUE(e.getPath().isEmpty());
            EXPECT_EQ(e.getVariant(), VARIANT_ZKA005);
        }
    }
    // Other library exceptions and lack of memory pass as they are: they are
    // no verdict on the document.
    {
        ThrowingHandler handler(u"GrpHdr", [] { throw FileAccessException("disk"); });
        EXPECT_THROW(parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005),
                     FileAccessException);
    }
    {
        ThrowingHandler handler(u"GrpHdr", [] { throw OutOfMemoryException(); });
        EXPECT_THROW(parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005),
                     OutOfMemoryException);
    }
    {
        // Of these three cases this one changes type: std::bad_alloc reaches the caller as the
        // library's OutOfMemoryException and not as the unknown failure that other foreign
        // exceptions become.
        ThrowingHandler handler(u"GrpHdr", [] { throw std::bad_alloc(); });
        EXPECT_THROW(parserFor(kSmallTransfer)->parseWithHandler(handler, VARIANT_ZKA005),
                     OutOfMemoryException);
    }
}

// The sepa_king credit transfer, which only the oldest of its three
// candidates accepts, with its payment information repeated.
std::string transferWithPayments(int count, int brokenIndex)
{
    const std::string sample = readFile(sampleFile("sepa_king-pain.001.001.03.xml"));
    // The sample has to contain PmtInf written without prefix or attributes, since the block is
    // found by plain text search.
    const size_t begin = sample.find("<PmtInf>");
    // end lies one past the closing tag, so the block is cut out with both of its tags and can be
    // repeated without a gap.
    const size_t end = sample.find("</PmtInf>") + std::string("</PmtInf>").size();
    const std::string payment = sample.substr(begin, end - begin);
    std::string payments;
    for (int i = 1; i <= count; ++i) {
        std::string one = payment;
        if (i == brokenIndex) {
            // Inserted behind the 8 characters of the start tag, so Bogus becomes the first child
            // of that payment. The paths expected by the tests end at the payment, not at Bogus.
            one.insert(std::string("<PmtInf>").size(), "<Bogus/>");
        }
        payments += one;
    }
    return sample.substr(0, begin) + payments + sample.substr(end);
}

TEST(XmlParserParseDocument, ErrorPathNumbersARunOfSiblings)
{
    struct Case {
        int broken;
        const char* path;
    };
    // The third of three payments is reported as PmtInf[3]. The first is reported without [1]: two
    // more follow it, but they have not been read when the error is raised.
    for (const Case& c : {Case{3, "/Document/CstmrCdtTrfInitn/PmtInf[3]"},
                          Case{1, "/Document/CstmrCdtTrfInitn/PmtInf"}}) {
        const auto parser = parserFor(transferWithPayments(3, c.broken));
        // A set variant limits the parse to one try, so the exception is that variant's own error
        // and not the combined one that several failing candidates produce.
        parser->setVariant(VARIANT_ZKA005);
        try {
            parser->parseDocument();
            FAIL();
        } catch (const SepaParseException& e) {
            EXPECT_EQ(text(e.getPath()), c.path);
            EXPECT_TRUE(endsWith(text(e.getMessage()), std::string(" - Path: ") + c.path))
                << text(e.getMessage());
            EXPECT_EQ(e.getVariant(), VARIANT_ZKA005);
        }
    }
    // No variant is set here, so the candidates are tried in turn: ZKA007 and ZKA006 refuse the
    // sample and ZKA005, the last, accepts it. It also shows that repeating the payment alone
    // breaks nothing.
    const auto valid = parserFor(transferWithPayments(3, 0));
    EXPECT_EQ(valid->parseDocument().variant, VARIANT_ZKA005);
}

TEST(XmlParserParseDocument, TriesEveryCandidateInOrderAndCombinesTheirErrors)
{
    // The inserted element is refused under all three candidates, so the whole list is worked
    // through.
    const auto parser = parserFor(transferWithPayments(1, 1));
    try {
        parser->parseDocument();
        FAIL();
    } catch (const SepaParseException& e) {
        const std::string message = text(e.getMessage());
        // An ASSERT, because the lines below index the three entries.
        ASSERT_EQ(e.getErrors().getCount(), 3);
        EXPECT_EQ(e.getErrors()[0].getVariant(), VARIANT_ZKA007);
        EXPECT_EQ(e.getErrors()[1].getVariant(), VARIANT_ZKA006);
        EXPECT_EQ(e.getErrors()[2].getVariant(), VARIANT_ZKA005);
        EXPECT_EQ(
            message.rfind("Error parsing SepaDocument::VARIANT_ZKA007: Parse error on line ", 0),
            0u)
            << message;
    }
    // A fixed list replaces the candidates.
    PaymorphArray<int32_t> fixed;
    // ZKA005 comes first and accepts the sample, so ZKA007 behind it is not needed. The
    // namespace's own order would have begun with ZKA007.
    fixed.add(VARIANT_ZKA005);
    fixed.add(VARIANT_ZKA007);
    const auto sample = parserFor(readFile(sampleFile("sepa_king-pain.001.001.03.xml")));
    sample->setVariants(SepaVariants(fixed));
    EXPECT_TRUE(sample->hasVariants());
    const SepaParseResult result = sample->parseDocument();
    EXPECT_EQ(result.variant, VARIANT_ZKA005);
    EXPECT_EQ(text(result.nameSpace), kPain001);
    EXPECT_EQ(text(result.rootPath), "/Document/CstmrCdtTrfInitn");
    EXPECT_FALSE(result.container);
    EXPECT_EQ(result.containerType, 9);
    // Clearing takes away the fixed list itself, so hasVariants() turns false and getVariants() is
    // empty.
    sample->clearVariants();
    EXPECT_FALSE(sample->hasVariants());
    EXPECT_EQ(sample->getVariants().getCount(), 0);
}

TEST(XmlParserParseDocument, UnknownNamespaceTriesOnlyTheUnknownVariant)
{
    const auto parser = parserFor(readFile(sampleFile("sepa_king-pain.001.001.03.ch.02.xml")));
    try {
        parser->parseDocument();
        FAIL();
    } catch (const SepaParseException& e) {
        EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
        // With a single variant tried, its error is passed on as it is: the list of errors stays
        // empty and the message lacks the "Error parsing SepaDocument::" prefix.
        EXPECT_EQ(e.getErrors().getCount(), 0);
        EXPECT_EQ(text(e.getMessage()).rfind("Parse error on line ", 0), 0u);
    }
}

// Follows two stores through a series of calls on one parser. The resolver holds the bindings of
// the latest call that found the variant and type known, while the external schema location only
// gains pairs. The expected values therefore depend on the order of the calls.
TEST(XmlParserBindSchemas, EachBindingAddsItsFirstPairToTheSchemaLocation)
{
    const auto parser = parserFor(kSmallTransfer);
    const std::string zka6 = std::string(kPain008) + " Document_DirectDebit_zka6.xsd";
    const std::string zka5 = std::string(kPain008) + " Document_DirectDebit_zka5.xsd";

    parser->bindSchemas(true, false, 1, 9, VARIANT_ZKA006);
    EXPECT_EQ(text(parser->getExternalSchemaLocation()), zka6);
    parser->bindSchemas(true, false, 1, 9, VARIANT_ZKA005);
    EXPECT_EQ(text(parser->getExternalSchemaLocation()), zka6 + " " + zka5);
    // Still one entry: ZKA005 has replaced ZKA006 in the resolver, although the location string
    // lists both files for the same namespace.
    ASSERT_EQ(parser->getSchemaResolver().getNamespaces().getCount(), 1);
    EXPECT_EQ(text(parser->getSchemaResolver().getNamespaces()[0]), kPain008);
    EXPECT_EQ(text(parser->getSchemaResolver().getFileNames()[0]), "Document_DirectDebit_zka5.xsd");

    // Unknown variant or document type: nothing changes.
    parser->bindSchemas(true, false, 1, 9, VARIANT_UNKNOWN);
    parser->bindSchemas(true, false, 9, 9, VARIANT_ZKA005);
    EXPECT_EQ(parser->getSchemaResolver().getNamespaces().getCount(), 1);
    EXPECT_EQ(text(parser->getExternalSchemaLocation()), zka6 + " " + zka5);

    // A direct debit has no schema under ZKA007: the resolver is emptied.
    parser->bindSchemas(true, false, 1, 9, VARIANT_ZKA007);
    EXPECT_EQ(parser->getSchemaResolver().getNamespaces().getCount(), 0);
    // Emptying the resolver takes nothing out of the schema location, which keeps both earlier
    // pairs.
    EXPECT_EQ(text(parser->getExternalSchemaLocation()), zka6 + " " + zka5);
}

TEST(XmlParserBindSchemas, AddedSchemasArePreloadedForEveryValidatingParse)
{
    // A schema of its own for a namespace no variant knows.
    const std::string schema =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:own' "
        "elementFormDefault='qualified'><xs:element name='Document' type='xs:string'/>"
        "</xs:schema>";
    const auto parser = parserFor("<Document xmlns='urn:own'>text</Document>");
    parser->setVariant(VARIANT_UNKNOWN);
    // Fails because no schema declares Document in this namespace. The same parser and input
    // succeed below, so the added schema is what makes the difference.
    EXPECT_THROW(parser->parseDocument(), SepaParseException);
    parser->addSchemaText(bytes(schema));
    EXPECT_EQ(parser->parseDocument().variant, VARIANT_UNKNOWN);

    const ZsTest::TempDir dir;
    PaymorphTest::writeFile(dir.path() / "own.xsd", schema);
    // The schema gives Document a plain string type, so a child element is invalid under it.
    const auto fromFile = parserFor("<Document xmlns='urn:own'><x/></Document>");
    fromFile->setVariant(VARIANT_UNKNOWN);
    fromFile->addSchemaFile(PaymorphString((dir.path() / "own.xsd").c_str()));
    EXPECT_THROW(fromFile->parseDocument(), SepaParseException);
    // The refusal above would also occur without any schema. Accepting text on the same parser
    // shows that the file was loaded and stays in effect when the input changes.
    fromFile->setInputData(bytes("<Document xmlns='urn:own'>x</Document>"));
    EXPECT_EQ(fromFile->parseDocument().variant, VARIANT_UNKNOWN);
}

} // namespace
