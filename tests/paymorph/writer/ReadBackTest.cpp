// What the writer writes reads back through our own reader to the model it
// came from, in every variant of both document types: the documents of a
// bank's schema and every outside file that the readers take.
#include "../xml/PaymorphTestFiles.h"
#include "base/BaseException.h"
#include "base/SepaParseException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "support/SchemaValidDocuments.h"
#include "support/SchemaValidation.h"
#include "support/TestPaths.h"
#include "xml/SepaVariant.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

std::string text(const PaymorphString& value)
{
    return std::string(value.view());
}

std::string variantName(int variant)
{
    return text(getVariantName(static_cast<SepaVariant>(variant)));
}

template <class Document>
PaymorphObjectPtr<Document> read(const std::string& xml, std::optional<SepaVariant> variant)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(xml));
    parser->setValidation(false);
    if (variant) {
        parser->setVariant(*variant);
    }
    return Document::parse(parser);
}

// Reads `xml` under the variant of `original` and checks that the model
// read is the one written: same variant, and written again, the same bytes.
// The writer writes every member the model holds, so a member that the
// reader lost, added or put elsewhere changes the bytes.
template <class Document>
void expectReadsBack(const PaymorphObjectPtr<Document>& original, const std::string& xml)
{
    const auto variant = static_cast<SepaVariant>(original->getVariant());
    PaymorphObjectPtr<Document> back;
    try {
        back = read<Document>(xml, variant);
    } catch (const BaseException& e) {
        ADD_FAILURE() << text(e.getMessage()) << "\n" << xml;
        return;
    }
    EXPECT_EQ(back->getVariant(), original->getVariant());
    EXPECT_EQ(text(back->toXml()), xml);
}

// The variant a document of `variant` is read in when the reader goes by
// its namespace alone.
SepaVariant readByNamespace(SepaVariant variant, bool directDebit)
{
    if (variant == VARIANT_UNIFI002) {
        return directDebit ? VARIANT_ZKA006 : VARIANT_ZKA007;
    }
    if (!directDebit && (variant == VARIANT_ZKA006 || variant == VARIANT_ZKA005)) {
        return VARIANT_ZKA007;
    }
    if (directDebit && variant == VARIANT_ZKA005) {
        return VARIANT_ZKA006;
    }
    return variant;
}

template <class Document>
void checkVariant(const PaymorphObjectPtr<Document>& original, bool directDebit)
{
    const auto variant = static_cast<SepaVariant>(original->getVariant());
    const std::string xml = text(original->toXml());
    const std::optional<std::string> errors =
        ZsTest::schemaErrors(xml, directDebit ? 1 : 0, variant);
    if (errors) {
        EXPECT_EQ(*errors, "") << xml;
    }
    if (variant == VARIANT_UNIFI) {
        // Its namespaces are not in the reader's table: only a fixed
        // variant reads them, the newest rules of an unknown namespace do
        // not.
        try {
            read<Document>(xml, std::nullopt);
            ADD_FAILURE() << "read by its namespace";
        } catch (const SepaParseException& e) {
            EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
        }
    } else {
        EXPECT_EQ(read<Document>(xml, std::nullopt)->getVariant(),
                  readByNamespace(variant, directDebit));
    }
    if (variant == VARIANT_UNIFI002) {
        // No reader takes UNIFI002 itself; it reads back as the variant of
        // its namespace, with the same content.
        const auto back = read<Document>(xml, std::nullopt);
        back->setVariant(VARIANT_UNIFI002);
        EXPECT_EQ(text(back->toXml()), xml);
        return;
    }
    expectReadsBack(original, xml);
}

TEST(ReadBack, SchemaValidDocumentsOfEveryVariant)
{
    for (int v = VARIANT_ZKA007; v <= VARIANT_UNIFI002; ++v) {
        const auto variant = static_cast<SepaVariant>(v);
        SCOPED_TRACE(variantName(v));
        try {
            SCOPED_TRACE("credit transfer");
            checkVariant(ZsTest::schemaValidCreditTransferDocument(variant), false);
            if (variant != VARIANT_ZKA007) {
                SCOPED_TRACE("direct debit");
                checkVariant(ZsTest::schemaValidDirectDebitDocument(variant), true);
            }
        } catch (const BaseException& e) {
            ADD_FAILURE() << text(e.getMessage());
        }
    }
}

struct OutsideFile {
    const char* name;
    bool directDebit;
};

const OutsideFile kOutsideFiles[] = {
    {"sepa_king-pain.001.001.03.xml", false},
    {"sepa_king-pain.001.002.03.xml", false},
    {"sepa_king-pain.001.003.03.xml", false},
    {"sepa_king-pain.008.001.02.xml", true},
    {"sepa_king-pain.008.002.02.xml", true},
    {"sepa_king-pain.008.003.02.xml", true},
    {"credittransfer/pain.001.001.03.xml", false},
    {"credittransfer/pain.001.003.03.xml", false},
    {"credittransfer/pain.001.002.03.xml", false},
    {"credittransfer/pain.001.002.02.xml", false},
    {"credittransfer/pain.001.001.02.grp.xml", false},
    {"credittransfer/pain.001.001.02.xml", false},
    {"directdebit/pain.008.001.02.xml", true},
    {"directdebit/pain.008.003.02.xml", true},
    {"directdebit/pain.008.002.02.xml", true},
    {"directdebit/pain.008.002.01.xml", true},
    {"directdebit/pain.008.001.01.grp.xml", true},
    {"directdebit/pain.008.001.01.xml", true},
    {"directdebit/umlauts-pain.008.001.02.xml", true},
};

template <class Document> void checkOutsideFile(const std::string& name)
{
    const auto document = read<Document>(readFile(sampleFile(name)), std::nullopt);
    const std::string xml = text(document->toXml());
    expectReadsBack(document, xml);

    const ZsTest::TempDir dir;
    const auto target = dir.path() / "read-back.xml";
    document->writeFile(PaymorphString::create(target.string()));
    EXPECT_EQ(ZsTest::readTestFile(target), xml);
}

TEST(ReadBack, EveryOutsideFileReadWrittenAndReadAgain)
{
    for (const OutsideFile& file : kOutsideFiles) {
        SCOPED_TRACE(file.name);
        if (file.directDebit) {
            checkOutsideFile<DirectDebitDocument>(file.name);
        } else {
            checkOutsideFile<CreditTransferDocument>(file.name);
        }
    }
}

} // namespace
