// Every document written in a variant that has a schema validates against
// it, when the model stays within that schema.
#include "support/SchemaValidDocuments.h"
#include "support/SchemaValidation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Paymorph;

namespace {

struct SchemaCase {
    SepaVariant variant;
    bool directDebit;
};

// DSGV has no published schema; the derived stand-in takes its place. UNIFI
// and UNIFI002 have none at all.
const SchemaCase kSchemaCases[] = {
    {VARIANT_ZKA006, true},  {VARIANT_ZKA005, true},  {VARIANT_ZKA004, true},
    {VARIANT_ZKA003, true},  {VARIANT_ZKA002, true},  {VARIANT_DSGV, true},
    {VARIANT_ZKA, true},     {VARIANT_ZKA007, false}, {VARIANT_ZKA006, false},
    {VARIANT_ZKA005, false}, {VARIANT_ZKA004, false}, {VARIANT_ZKA003, false},
    {VARIANT_ZKA002, false}, {VARIANT_DSGV, false},   {VARIANT_ZKA, false},
};

TEST(DocumentWriterSchema, EveryVariantWithASchemaValidates)
{
    for (const SchemaCase& row : kSchemaCases) {
        SCOPED_TRACE(std::string(getVariantName(row.variant).view()) +
                     (row.directDebit ? " direct debit" : " credit transfer"));
        const PaymorphString xml =
            row.directDebit ? ZsTest::schemaValidDirectDebitDocument(row.variant)->toXml()
                            : ZsTest::schemaValidCreditTransferDocument(row.variant)->toXml();
        const std::optional<std::string> errors =
            ZsTest::schemaErrors(std::string(xml.view()), row.directDebit ? 1 : 0, row.variant);
        ASSERT_TRUE(errors.has_value()) << "no schema";
        EXPECT_EQ(*errors, "") << xml.c_str();
    }
}

TEST(DocumentWriterSchema, UnifiedVariantsHaveNoSchemaButAreWritten)
{
    for (const SepaVariant variant : {VARIANT_UNIFI, VARIANT_UNIFI002}) {
        EXPECT_FALSE(ZsTest::schemaErrors("", 1, variant).has_value());
        EXPECT_FALSE(ZsTest::schemaErrors("", 0, variant).has_value());
        EXPECT_FALSE(ZsTest::schemaValidDirectDebitDocument(variant)->toXml().isEmpty());
        EXPECT_FALSE(ZsTest::schemaValidCreditTransferDocument(variant)->toXml().isEmpty());
    }
}

} // namespace
