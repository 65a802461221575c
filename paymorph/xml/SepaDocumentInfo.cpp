/*
 * Turns what the pre-parse found into a document type and a list of variants to try. Both are
 * table lookups: the type comes from the root path, or from containerType for a container, and the
 * variants come from the namespace. The two lookups are independent, so one can succeed while the
 * other ends in unknown.
 */
#include "xml/SepaDocumentInfo.h"

#include <iterator>

namespace Paymorph {

namespace {

// Only the first count entries of variants are valid. The unused ones are zero, which equals
// VARIANT_ZKA007, so a count set too high would wrongly offer that variant.
struct CandidateRow {
    const char* nameSpace;
    SepaVariant variants[3];
    int32_t count;
};

constexpr CandidateRow kContainerCandidates[] = {
    {"urn:conxml:xsd:container.nnn.001.02", {VARIANT_ZKA006, VARIANT_ZKA005}, 2},
    {"urn:conxml:xsd:container.nnn.003.02", {VARIANT_ZKA004}, 1},
    {"urn:conxml:xsd:container.nnn.002.02", {VARIANT_ZKA003}, 1},
    {"urn:conxml:xsd:container.nnn.002", {VARIANT_ZKA002}, 1},
};

// Each variant here also has a row for the same namespace in kDocumentSchemas of
// SchemaBindings.cpp; a new entry needs its row there too, or no schema is found for it.
constexpr CandidateRow kDocumentCandidates[] = {
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     {VARIANT_ZKA007, VARIANT_ZKA006, VARIANT_ZKA005},
     3},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.003.03", {VARIANT_ZKA004}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03", {VARIANT_ZKA003}, 1},
    {"urn:swift:xsd:$pain.001.002.02", {VARIANT_ZKA002}, 1},
    {"urn:sepade:xsd:pain.001.001.02.grp", {VARIANT_DSGV}, 1},
    {"urn:sepade:xsd:pain.001.001.02", {VARIANT_ZKA}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", {VARIANT_ZKA006, VARIANT_ZKA005}, 2},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.003.02", {VARIANT_ZKA004}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02", {VARIANT_ZKA003}, 1},
    {"urn:swift:xsd:$pain.008.002.01", {VARIANT_ZKA002}, 1},
    {"urn:sepade:xsd:pain.008.001.01.grp", {VARIANT_DSGV}, 1},
    {"urn:sepade:xsd:pain.008.001.01", {VARIANT_ZKA}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03", {VARIANT_ZKA006, VARIANT_ZKA005}, 2},
    {"urn:iso:std:iso:20022:tech:xsd:pain.002.003.03", {VARIANT_ZKA004}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:camt.052.001.02", {VARIANT_ZKA003}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02", {VARIANT_ZKA003}, 1},
    {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02", {VARIANT_ZKA003}, 1},
};

struct RootPathType {
    const char* rootPath;
    int32_t documentType;
};

// A type may have several paths: credit transfers are known by CstmrCdtTrfInitn or by
// pain.001.001.02 below Document.
constexpr RootPathType kRootPathTypes[] = {
    {"/Document/CstmrCdtTrfInitn", 0}, {"/Document/pain.001.001.02", 0},
    {"/Document/pain.008.001.01", 1},  {"/Document/CstmrDrctDbtInitn", 1},
    {"/Document/CstmrPmtStsRpt", 2},   {"/Document/BkToCstmrAcctRpt", 3},
    {"/Document/BkToCstmrStmt", 4},    {"/Document/BkToCstmrDbtCdtNtfctn", 5},
};

} // namespace

int32_t SepaDocumentInfo::getDocumentType() const noexcept
{
    // Container types 0 to 2 become 6 to 8, clear of the single document types; the root path is
    // not consulted.
    if (container) {
        switch (containerType) {
        case 0:
            return 6;
        case 1:
            return 7;
        case 2:
            return 8;
        default:
            return 9;
        }
    }
    for (const RootPathType& row : kRootPathTypes) {
        if (rootPath.equals(row.rootPath)) {
            return row.documentType;
        }
    }
    return 9;
}

// For a document in pain.001.001.03 the list is VARIANT_ZKA007, VARIANT_ZKA006, VARIANT_ZKA005;
// with the container flag set, the same namespace matches nothing and gives VARIANT_UNKNOWN.
SepaVariants SepaDocumentInfo::getCandidateVariants() const
{
    PaymorphArray<int32_t> variants;
    const CandidateRow* rows = container ? kContainerCandidates : kDocumentCandidates;
    const size_t count =
        container ? std::size(kContainerCandidates) : std::size(kDocumentCandidates);
    for (size_t i = 0; i < count; ++i) {
        if (nameSpace.equals(rows[i].nameSpace)) {
            for (int32_t j = 0; j < rows[i].count; ++j) {
                variants.add(rows[i].variants[j]);
            }
        }
    }
    // Keeps the list from ever being empty.
    if (variants.getCount() == 0) {
        variants.add(VARIANT_UNKNOWN);
    }
    return SepaVariants(variants);
}

} // namespace Paymorph
