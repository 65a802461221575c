/*
 * Walks the row tables of all credit-transfer grammars and checks the numbers and occurrence
 * limits in them. The element ids are gathered across the tables, and the gaps in the range 2 to
 * 486 are then compared with a fixed list, so a new, dropped or renumbered row shows up here.
 */
#include "reader/CreditTransferXmlHandler.h"
#include "reader/GrammarCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Paymorph;

namespace {

TEST(CreditTransferGrammars, EveryRowIsNumberedAsItsKindDemands)
{
    std::set<int32_t> ids;
    for (const ReaderGrammar& grammar : CreditTransferXmlHandler::grammars()) {
        SCOPED_TRACE(grammar.position);
        ASSERT_NE(grammar.rows, nullptr);
        int32_t count = 0;
        for (const GrammarRow* row = grammar.rows; row->kind != EndOfList; ++row, ++count) {
            // Bounds the walk: a table without its EndOfList row would otherwise be read past its
            // end.
            ASSERT_LT(count, 40) << "no end row";
            SCOPED_TRACE(row->name);
            ASSERT_NE(row->name, nullptr);
            EXPECT_NE(row->elementId, Catalogue::kNumbered);
            if (row->kind == Text || row->kind == TextWithAttributes) {
                EXPECT_NE(row->elementId, 0);
            }
            // Zero means a row without a number, which only a Complex row may have.
            if (row->elementId == 0) {
                EXPECT_EQ(row->kind, Complex);
            } else {
                EXPECT_GE(row->elementId, 2);
                EXPECT_LE(row->elementId, 486);
                ids.insert(row->elementId);
            }
            EXPECT_GE(row->minOccurs, 0);
            // A maximum of -1 is exempt from the comparison with the minimum.
            EXPECT_TRUE(row->maxOccurs == -1 || row->maxOccurs >= row->minOccurs);
        }
    }
    std::string missing;
    for (int32_t id = 2; id <= 486; ++id) {
        if (ids.count(id) == 0) {
            missing += std::to_string(id) + " ";
        }
    }
    // Two numbers of the credit-transfer positions are never given out.
    EXPECT_EQ(missing, "73 192 ");
}

} // namespace
