/*
 * Walks the grammar tables of both readers row by row, checks the number, kind and occurrence
 * limits of each row, and compares the numbers left over with a fixed list for each reader.
 */
#include "reader/CreditTransferXmlHandler.h"
#include "reader/DirectDebitXmlHandler.h"
#include "reader/GrammarCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Paymorph;

namespace {

// The grammars of both readers: every row numbered as its kind demands, and
// every position number given out except the two each reader never uses.
TEST(ReaderGrammars, EveryRowIsNumberedAsItsKindDemands)
{
    const struct {
        const char* reader;
        std::vector<ReaderGrammar> grammars;
        int32_t lastId;
        const char* unused;
    } cases[] = {
        {"credit transfer", CreditTransferXmlHandler::grammars(), 486, "73 192 "},
        {"direct debit", DirectDebitXmlHandler::grammars(), 493, "73 160 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        std::set<int32_t> ids;
        for (const ReaderGrammar& grammar : c.grammars) {
            SCOPED_TRACE(grammar.position);
            ASSERT_NE(grammar.rows, nullptr);
            int32_t count = 0;
            for (const GrammarRow* row = grammar.rows; row->kind != EndOfList; ++row, ++count) {
                // Stops the walk through a table that lacks its EndOfList row; up to 40 rows
                // before the end row pass.
                ASSERT_LT(count, 40) << "no end row";
                SCOPED_TRACE(row->name);
                ASSERT_NE(row->name, nullptr);
                EXPECT_NE(row->elementId, Catalogue::kNumbered);
                if (row->kind == Text || row->kind == TextWithAttributes) {
                    EXPECT_NE(row->elementId, 0);
                }
                // Zero marks a row without a number, which only Complex rows may have.
                if (row->elementId == 0) {
                    EXPECT_EQ(row->kind, Complex);
                } else {
                    EXPECT_GE(row->elementId, 2);
                    EXPECT_LE(row->elementId, c.lastId);
                    // A set, so a number shared by several rows is accepted.
                    ids.insert(row->elementId);
                }
                EXPECT_GE(row->minOccurs, 0);
                // A maxOccurs of -1 is exempt from the comparison with minOccurs.
                EXPECT_TRUE(row->maxOccurs == -1 || row->maxOccurs >= row->minOccurs);
            }
        }
        std::string missing;
        for (int32_t id = 2; id <= c.lastId; ++id) {
            if (ids.count(id) == 0) {
                // Gaps are listed in ascending order, each followed by a space, hence the trailing
                // space in "73 192 ".
                missing += std::to_string(id) + " ";
            }
        }
        EXPECT_EQ(missing, c.unused);
    }
}

} // namespace
