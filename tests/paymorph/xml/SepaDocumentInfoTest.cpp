/*
 * Table-driven checks of how a document's header facts turn into an ordered list of candidate
 * variants and a document type number, plus the value semantics of the variant list and the bounds
 * of the name table. Each table row fills the fields of a fresh info object and compares one
 * getter with the expected number or list. The order inside a list matters, because the lists are
 * compared element by element. The last two tests need no document info and work on the list and
 * the names directly.
 */
#include "xml/SepaDocumentInfo.h"
#include "xml/SepaVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Paymorph;

namespace {

// Flattens the list through its count and index access into a vector, which compares by order and
// length and which gtest can print when a check fails.
std::vector<int> numbers(const SepaVariants& variants)
{
    std::vector<int> result;
    for (int32_t i = 0; i < variants.getCount(); ++i) {
        result.push_back(variants.get(i));
    }
    return result;
}

struct CandidateCase {
    const char* nameSpace;
    bool container;
    std::vector<int> expected;
};

// The namespace and the container flag must both match a row. For example pain.001.001.03 gives 0,
// 1, 2 without the flag, but with it falls to the single entry 10. An unrecognised namespace
// therefore yields a list of one entry, not an empty list.
const CandidateCase kCandidateCases[] = {
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", false, {0, 1, 2}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.003.03", false, {3}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03", false, {4}},
    {"urn:swift:xsd:$pain.001.002.02", false, {5}},
    {"urn:sepade:xsd:pain.001.001.02.grp", false, {6}},
    {"urn:sepade:xsd:pain.001.001.02", false, {7}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", false, {1, 2}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.003.02", false, {3}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02", false, {4}},
    {"urn:swift:xsd:$pain.008.002.01", false, {5}},
    {"urn:sepade:xsd:pain.008.001.01.grp", false, {6}},
    {"urn:sepade:xsd:pain.008.001.01", false, {7}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03", false, {1, 2}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.002.003.03", false, {3}},
    {"urn:iso:std:iso:20022:tech:xsd:camt.052.001.02", false, {4}},
    {"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02", false, {4}},
    {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02", false, {4}},
    {"urn:conxml:xsd:container.nnn.001.02", true, {1, 2}},
    {"urn:conxml:xsd:container.nnn.003.02", true, {3}},
    {"urn:conxml:xsd:container.nnn.002.02", true, {4}},
    {"urn:conxml:xsd:container.nnn.002", true, {5}},
    // Unknown: a container namespace without the container flag, a message
    // namespace with it, a later version, a misspelling, a prefix, none.
    {"urn:conxml:xsd:container.nnn.001.02", false, {10}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", true, {10}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09", false, {10}},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.3", false, {10}},
    {"urn:iso:std:iso:20022:tech:xsd:pain", false, {10}},
    {"", false, {10}},
};

TEST(SepaDocumentInfo, CandidatesFollowTheNamespaceNewestFirst)
{
    for (const CandidateCase& c : kCandidateCases) {
        // A new object for each row keeps fields of the previous row from leaking into the next
        // result.
        SepaDocumentInfo info;
        info.nameSpace = PaymorphString(c.nameSpace);
        info.container = c.container;
        EXPECT_EQ(numbers(info.getCandidateVariants()), c.expected)
            << c.nameSpace << " container " << c.container;
    }
}

struct TypeCase {
    const char* rootPath;
    bool container;
    int32_t containerType;
    int32_t expected;
};

// Without the container flag the whole root path must match, case included, so a deeper path such
// as the one ending in GrpHdr gives 9. With the flag, container types 0, 1 and 2 map to 6, 7 and
// 8, and the type 9 used here maps to 9.
const TypeCase kTypeCases[] = {
    {"/Document/CstmrCdtTrfInitn", false, 9, 0},
    {"/Document/pain.001.001.02", false, 9, 0},
    {"/Document/pain.008.001.01", false, 9, 1},
    {"/Document/CstmrDrctDbtInitn", false, 9, 1},
    {"/Document/CstmrPmtStsRpt", false, 9, 2},
    {"/Document/BkToCstmrAcctRpt", false, 9, 3},
    {"/Document/BkToCstmrStmt", false, 9, 4},
    {"/Document/BkToCstmrDbtCdtNtfctn", false, 9, 5},
    {"/conxml", true, 0, 6},
    {"/conxml", true, 1, 7},
    {"/conxml", true, 2, 8},
    {"/conxml", true, 9, 9},
    {"/Document", false, 9, 9},
    {"/Document/CstmrCdtTrfInitn/GrpHdr", false, 9, 9},
    {"/document/CstmrCdtTrfInitn", false, 9, 9},
    // The container flag decides, not the path.
    {"/Document/CstmrCdtTrfInitn", true, 9, 9},
};

TEST(SepaDocumentInfo, DocumentTypeFollowsRootPathOrContainerType)
{
    for (const TypeCase& c : kTypeCases) {
        SepaDocumentInfo info;
        info.rootPath = PaymorphString(c.rootPath);
        info.container = c.container;
        info.containerType = c.containerType;
        EXPECT_EQ(info.getDocumentType(), c.expected) << c.rootPath << " " << c.containerType;
    }
}

TEST(SepaVariants, CopiesAndAssignmentsNeverShareTheList)
{
    PaymorphArray<int32_t> numbersIn;
    numbersIn.add(VARIANT_ZKA006);
    numbersIn.add(VARIANT_ZKA005);
    SepaVariants original(numbersIn);
    // This entry is added after the list was built from the array, so it must not show up in the
    // original or in the copies taken below.
    numbersIn.add(VARIANT_ZKA);
    SepaVariants copy(original);
    SepaVariants assigned;
    assigned = original;
    // Replacing the source last proves independence: the copy and the assigned list must still
    // hold 1 and 2 in the order they were added, while the original is empty.
    original = SepaVariants();

    EXPECT_EQ(numbers(original), std::vector<int>{});
    EXPECT_EQ(numbers(copy), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbers(assigned), (std::vector<int>{1, 2}));
}

TEST(SepaVariant, NamesOutsideTheTableAreQuestionMarks)
{
    EXPECT_STREQ(getVariantName(VARIANT_ZKA007).c_str(), "VARIANT_ZKA007");
    EXPECT_STREQ(getVariantName(VARIANT_UNKNOWN).c_str(), "VARIANT_UNKNOWN");
    // 11 is one past the highest number named here and -1 lies below the first, so both ends of
    // the table are probed.
    EXPECT_STREQ(getVariantName(11).c_str(), "?");
    EXPECT_STREQ(getVariantName(-1).c_str(), "?");
}

} // namespace
