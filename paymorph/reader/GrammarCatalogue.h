/*
 * Holds the row lists that tell a reader which child elements may stand below an element and how
 * often. Small row builders fill the lists at compile time; a reader passes a list to numbered,
 * keeps the result as a static constant and pushes its data pointer when the parent element
 * starts. The id placed in a row is what later selects a case in a dispatch method, so the ids
 * given to numbered and the case labels have to agree.
 */
#pragma once

#include "xml/GrammarRow.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The child grammars of the SEPA document readers. Each grammar is a row list
// whose element ids are left open (kNumbered); one list serves many element
// positions, and each position numbers it with its own ids through
// `numbered`. Skipped rows keep id 0 and are never numbered.
namespace Paymorph::Catalogue {

// Marks a row that takes the id of its position.
inline constexpr int32_t kNumbered = -1;
// A maxOccurs value for elements that may repeat without limit. It is the same number as
// kNumbered, but the two never mix, because numbered looks at elementId alone.
inline constexpr int32_t kUnbounded = -1;

// N counts the closing kEnd row too, so a grammar of one element has N = 2.
template <size_t N> using Grammar = std::array<GrammarRow, N>;

// The readers push a grammar as a bare pointer without a length, so this row is what marks the end
// of a list. Every grammar has to finish with it.
inline constexpr GrammarRow kEnd{EndOfList, 0, 0, nullptr, 0};

// The rule of an open complex row has to push a grammar for the children of the element. The
// defaults 0 and 1 describe an optional element that does not repeat.
constexpr GrammarRow complex(const char* name, int32_t minOccurs = 0, int32_t maxOccurs = 1)
{
    return GrammarRow{Complex, minOccurs, maxOccurs, name, kNumbered};
}

// The rule of a text row reads the content with walk.getText() and pushes no grammar, as the cases
// 5 to 10 of GroupHeaderRules show.
constexpr GrammarRow text(const char* name, int32_t minOccurs = 0, int32_t maxOccurs = 1)
{
    return GrammarRow{Text, minOccurs, maxOccurs, name, kNumbered};
}

// For text elements that also carry attributes. The row has no field for the attribute itself, so
// the grammar cannot demand a currency; requireCurrency and requireEuro in ElementRules do that.
constexpr GrammarRow amount(const char* name, int32_t minOccurs = 0, int32_t maxOccurs = 1)
{
    return GrammarRow{TextWithAttributes, minOccurs, maxOccurs, name, kNumbered};
}

// An element accepted in its place and ignored with its whole content.
constexpr GrammarRow skipped(const char* name, int32_t maxOccurs = 1)
{
    // The minimum is fixed at 0, so a skipped element is never demanded. Its id 0 lies below 2,
    // the first id of the message frame, and differs from kNumbered, so the row uses up none of
    // the ids passed to numbered.
    return GrammarRow{Complex, 0, maxOccurs, name, 0};
}

// The grammar of one position: the open rows of `shape` numbered with Ids
// in row order. A count of ids that does not match the open rows stops the
// compilation.
template <int32_t... Ids, size_t N> consteval Grammar<N> numbered(const Grammar<N>& shape)
{
    // At least one id is needed, since an array cannot be empty; a list without open rows goes
    // through fixed instead.
    constexpr int32_t ids[] = {Ids...};
    // The ids go into a copy, which leaves the shape open for the next position.
    Grammar<N> grammar = shape;
    size_t next = 0;
    for (GrammarRow& row : grammar) {
        // Open rows take the ids in row order, not in ascending order. For a party at 11, G7 gets
        // the ids 15 and 14: AdrLine becomes 15 and Ctry 14, the same ids that G6 gives them in
        // its opposite order.
        if (row.elementId == kNumbered) {
            // Tested before the read below, so that ids is never indexed past its end. Reaching a
            // throw in a consteval function is not a constant expression, which is what turns the
            // mismatch into a compile error.
            if (next == sizeof...(Ids)) {
                throw "fewer ids than open rows";
            }
            row.elementId = ids[next++];
        }
    }
    // Left-over ids mean that a row was removed or became skipped while the caller's id list
    // stayed as it was.
    if (next != sizeof...(Ids)) {
        throw "more ids than open rows";
    }
    return grammar;
}

// A grammar without open rows.
template <size_t N> consteval Grammar<N> fixed(const Grammar<N>& shape)
{
    // Proves at compile time that no row still holds the kNumbered marker, which no dispatch case
    // would match.
    for (const GrammarRow& row : shape) {
        if (row.elementId == kNumbered) {
            throw "a fixed grammar has no open rows";
        }
    }
    return shape;
}

// clang-format off
inline constexpr Grammar<2> G1{{complex("CstmrDrctDbtInitn", 1, 1), kEnd}};
// The root element of the older message form, named after the message itself; G1 is the newer
// counterpart.
inline constexpr Grammar<2> G2{{complex("pain.008.001.01", 1, 1), kEnd}};
// Both children are mandatory and only PmtInf repeats. MessageRules numbers them 4 and 59, which
// leaves 5 to 58 for the content of the group header.
inline constexpr Grammar<3> G3{{complex("GrpHdr", 1, 1), complex("PmtInf", 1, kUnbounded), kEnd}};
// Seven of the nine elements are open, so GroupHeaderRules passes seven ids, 5 to 11. The skipped
// Authstn takes none, and BtchBookg therefore follows CreDtTm with id 7.
inline constexpr Grammar<10> G4{{text("MsgId", 1, 1), text("CreDtTm", 1, 1), skipped("Authstn", 2),
    text("BtchBookg"), text("NbOfTxs", 1, 1), text("CtrlSum"), text("Grpg"),
    complex("InitgPty", 1, 1), skipped("FwdgAgt"), kEnd}};
// Only Nm, PstlAdr and Id are open, and none is mandatory, so a party object may stay without a
// name, an address or an identification.
inline constexpr Grammar<6> G5{{text("Nm"), complex("PstlAdr"), complex("Id"), skipped("CtryOfRes"),
    skipped("CtctDtls"), kEnd}};
// G6, G7 and G8 describe the same short address for different variants. They differ in the place
// of Ctry and in what they skip, so the ids must be passed in the order of each list for country
// and line to keep their ids.
inline constexpr Grammar<3> G6{{text("Ctry"), text("AdrLine", 0, 7), kEnd}};
inline constexpr Grammar<3> G7{{text("AdrLine", 0, 7), text("Ctry"), kEnd}};
inline constexpr Grammar<9> G8{{skipped("AdrTp"), text("AdrLine", 0, 7), skipped("StrtNm"),
    skipped("BldgNb"), skipped("PstCd"), skipped("TwnNm"), skipped("CtrySubDvsn"), text("Ctry"),
    kEnd}};
// Must keep the same number of rows as G60, because IdentificationSubtree picks one of the two in
// a conditional expression that needs a single type.
inline constexpr Grammar<3> G9{{complex("OrgId"), complex("PrvtId"), kEnd}};
// Joins the tags of several variants in one list: PrtryId and BICOrBEI with Othr stand side by
// side, all optional, so the grammar alone does not tell the variants apart.
inline constexpr Grammar<12> G10{{text("BIC"), text("IBEI"), text("BEI"), text("EANGLN"),
    text("USCHU"), text("DUNS"), text("BkPtyId"), text("TaxIdNb"), complex("PrtryId"),
    text("BICOrBEI"), complex("Othr"), kEnd}};
inline constexpr Grammar<3> G11{{text("Id", 1, 1), text("Issr"), kEnd}};
// Serves both Othr and OthrId. IdTp and SchmeNm are both optional here, so either way of naming
// the type is accepted.
inline constexpr Grammar<5> G12{{text("Id", 1, 1), text("IdTp"), complex("SchmeNm"), text("Issr"),
    kEnd}};
// Neither row is mandatory, so a rule that uses the code or the proprietary text has to cope with
// its absence.
inline constexpr Grammar<3> G13{{text("Cd"), text("Prtry"), kEnd}};
inline constexpr Grammar<3> G14{{complex("DtAndPlcOfBirth"), complex("Othr"), kEnd}};
inline constexpr Grammar<12> G15{{text("DrvrsLicNb"), text("CstmrNb"), text("SclSctyNb"),
    text("AlnRegnNb"), text("PsptNb"), text("TaxIdNb"), text("IdntyCardNb"), text("MplyrIdNb"),
    complex("DtAndPlcOfBirth"), complex("OthrId"), text("Issr"), kEnd}};
inline constexpr Grammar<5> G16{{text("BirthDt", 1, 1), text("PrvcOfBirth"),
    text("CityOfBirth", 1, 1), text("CtryOfBirth", 1, 1), kEnd}};
// The first five rows match those of G64. dispatchPaymentInformationText stores the ids 60, 62, 63
// and 64 for both readers, so these must stay with PmtInfId, BtchBookg, NbOfTxs and CtrlSum; for
// any other id, such as 61, it returns false.
inline constexpr Grammar<18> G17{{text("PmtInfId"), text("PmtMtd", 1, 1), text("BtchBookg"),
    text("NbOfTxs"), text("CtrlSum"), complex("PmtTpInf"), text("ReqdColltnDt", 1, 1),
    complex("Cdtr", 1, 1), complex("CdtrAcct", 1, 1), complex("CdtrAgt", 1, 1),
    skipped("CdtrAgtAcct"), complex("UltmtCdtr"), text("ChrgBr"), skipped("ChrgsAcct"),
    skipped("ChrgsAcctAgt"), complex("CdtrSchmeId"), complex("DrctDbtTxInf", 1, kUnbounded),
    kEnd}};
inline constexpr Grammar<5> G18{{complex("SvcLvl"), complex("LclInstrm"), text("SeqTp"),
    complex("CtgyPurp"), kEnd}};
// Differs from G18 only in CtgyPurp, which is plain text here and has children there. A position
// that uses both lists needs a different rule for each form.
inline constexpr Grammar<5> G19{{complex("SvcLvl"), complex("LclInstrm"), text("SeqTp"),
    text("CtgyPurp"), kEnd}};
inline constexpr Grammar<3> G20{{complex("SvcLvl"), text("SeqTp"), kEnd}};
inline constexpr Grammar<7> G21{{skipped("InstrPrty"), complex("SvcLvl"), skipped("ClrChanl"),
    complex("LclInstrm"), text("SeqTp"), text("CtgyPurp"), kEnd}};
// Unlike G23, this list does not demand Cd: an element that holds only Prtry is accepted and
// yields no code.
inline constexpr Grammar<3> G22{{text("Cd"), skipped("Prtry"), kEnd}};
inline constexpr Grammar<2> G23{{text("Cd", 1, 1), kEnd}};
inline constexpr Grammar<6> G24{{text("Nm"), complex("PstlAdr"), skipped("Id"), skipped("CtryOfRes"),
    skipped("CtctDtls"), kEnd}};
inline constexpr Grammar<5> G25{{complex("Id", 1, 1), skipped("Tp"), text("Ccy"), skipped("Nm"),
    kEnd}};
// An account given through Othr is accepted but leaves no trace in the model, whereas G44 opens
// Othr and skips the rest beside IBAN.
inline constexpr Grammar<6> G26{{text("IBAN"), skipped("Othr"), skipped("BBAN"), skipped("UPIC"),
    skipped("PrtryAcct"), kEnd}};
inline constexpr Grammar<3> G27{{complex("FinInstnId", 1, 1), skipped("BrnchId"), kEnd}};
// BIC and Othr are open here; G47 opens PrtryId in place of Othr, and G76 opens BIC alone.
inline constexpr Grammar<9> G28{{text("BIC"), skipped("ClrSysMmbId"), skipped("Nm"),
    skipped("PstlAdr"), skipped("NmAndAdr"), skipped("PrtryId"), skipped("CmbndId"),
    complex("Othr"), kEnd}};
inline constexpr Grammar<4> G29{{text("Id", 1, 1), skipped("SchmeNm"), skipped("Issr"), kEnd}};
inline constexpr Grammar<6> G30{{skipped("Nm"), skipped("PstlAdr"), complex("Id"),
    skipped("CtryOfRes"), skipped("CtctDtls"), kEnd}};
inline constexpr Grammar<3> G31{{skipped("OrgId"), complex("PrvtId"), kEnd}};
inline constexpr Grammar<2> G32{{complex("Othr"), kEnd}};
inline constexpr Grammar<2> G33{{complex("OthrId"), kEnd}};
inline constexpr Grammar<12> G34{{skipped("DrvrsLicNb"), skipped("CstmrNb"), skipped("SclSctyNb"),
    skipped("AlnRegnNb"), skipped("PsptNb"), skipped("TaxIdNb"), skipped("IdntyCardNb"),
    skipped("MplyrIdNb"), skipped("DtAndPlcOfBirth"), complex("OthrId"), skipped("Issr"), kEnd}};
inline constexpr Grammar<4> G35{{text("Id", 1, 1), complex("SchmeNm"), skipped("Issr"), kEnd}};
inline constexpr Grammar<3> G36{{skipped("Cd"), text("Prtry"), kEnd}};
// Of the 17 elements 12 are open and 5 skipped, so a position has to pass exactly 12 ids. A change
// from skipped to open or back shifts every later id in that list.
inline constexpr Grammar<18> G37{{complex("PmtId", 1, 1), complex("PmtTpInf"),
    amount("InstdAmt", 1, 1), text("ChrgBr"), complex("DrctDbtTx"), complex("UltmtCdtr"),
    complex("DbtrAgt", 1, 1), skipped("DbtrAgtAcct"), complex("Dbtr", 1, 1),
    complex("DbtrAcct", 1, 1), complex("UltmtDbtr"), skipped("InstrForCdtrAgt"), complex("Purp"),
    skipped("RgltryRptg", 10), skipped("Tax"), skipped("RltdRmtInf", 10), complex("RmtInf"),
    kEnd}};
inline constexpr Grammar<3> G38{{text("InstrId"), text("EndToEndId", 1, 1), kEnd}};
inline constexpr Grammar<5> G39{{complex("MndtRltdInf"), complex("CdtrSchmeId"),
    skipped("PreNtfctnId"), skipped("PreNtfctnDt"), kEnd}};
inline constexpr Grammar<9> G40{{text("MndtId"), text("DtOfSgntr"), text("AmdmntInd"),
    complex("AmdmntInfDtls"), text("ElctrncSgntr"), skipped("FrstColltnDt"),
    skipped("FnlColltnDt"), skipped("Frqcy"), kEnd}};
inline constexpr Grammar<11> G41{{text("OrgnlMndtId"), complex("OrgnlCdtrSchmeId"),
    skipped("OrgnlCdtrAgt"), skipped("OrgnlCdtrAgtAcct"), skipped("OrgnlDbtr"),
    complex("OrgnlDbtrAcct"), complex("OrgnlDbtrAgt"), skipped("OrgnlDbtrAgtAcct"),
    skipped("OrgnlFnlColltnDt"), skipped("OrgnlFrqcy"), kEnd}};
inline constexpr Grammar<6> G42{{text("Nm"), skipped("PstlAdr"), complex("Id"), skipped("CtryOfRes"),
    skipped("CtctDtls"), kEnd}};
inline constexpr Grammar<5> G43{{complex("Id", 1, 1), skipped("Tp"), skipped("Ccy"), skipped("Nm"),
    kEnd}};
inline constexpr Grammar<6> G44{{text("IBAN"), skipped("BBAN"), skipped("UPIC"),
    skipped("PrtryAcct"), complex("Othr"), kEnd}};
inline constexpr Grammar<2> G45{{text("BIC"), kEnd}};
inline constexpr Grammar<2> G46{{complex("PrtryId"), kEnd}};
inline constexpr Grammar<6> G47{{text("BIC"), skipped("ClrSysMmbId"), skipped("NmAndAdr"),
    complex("PrtryId"), skipped("CmbndId"), kEnd}};
// Both children are optional, so an RmtInf may hold neither of them.
inline constexpr Grammar<3> G48{{text("Ustrd"), complex("Strd"), kEnd}};
inline constexpr Grammar<8> G49{{complex("RfrdDocInf"), text("RfrdDocRltdDt"),
    complex("RfrdDocAmt", 0, kUnbounded), complex("CdtrRefInf"), complex("Invcr"),
    complex("Invcee"), text("AddtlRmtInf"), kEnd}};
inline constexpr Grammar<6> G50{{skipped("Tp"), skipped("Nb"), skipped("RltdDt"),
    complex("RfrdDocTp"), text("RfrdDocNb"), kEnd}};
inline constexpr Grammar<4> G51{{text("Cd"), text("Prtry"), text("Issr"), kEnd}};
// Holds the end row alone, for an element that has no child elements in a variant. It has no open
// row and so has to go through fixed.
inline constexpr Grammar<1> G52{{kEnd}};
inline constexpr Grammar<6> G53{{amount("DuePyblAmt"), amount("DscntApldAmt"), amount("RmtdAmt"),
    amount("CdtNoteAmt"), amount("TaxAmt"), kEnd}};
inline constexpr Grammar<3> G54{{complex("Tp"), text("Ref"), kEnd}};
inline constexpr Grammar<3> G55{{complex("CdtrRefTp"), text("CdtrRef"), kEnd}};
// Takes Cd and Prtry either directly or inside CdOrPrtry, so both layouts fit one list.
inline constexpr Grammar<5> G56{{text("Cd"), text("Prtry"), complex("CdOrPrtry"), text("Issr"),
    kEnd}};
inline constexpr Grammar<6> G57{{text("Nm"), complex("PstlAdr"), complex("Id"), text("CtryOfRes"),
    skipped("CtctDtls"), kEnd}};
// G58 and G59 hold the structured address. G59 lacks Dept and SubDept and moves AdrLine from the
// end to the second place, so its ids are passed out of ascending order.
inline constexpr Grammar<11> G58{{text("AdrTp"), text("Dept"), text("SubDept"), text("StrtNm"),
    text("BldgNb"), text("PstCd"), text("TwnNm"), text("CtrySubDvsn"), text("Ctry"),
    text("AdrLine", 0, 7), kEnd}};
inline constexpr Grammar<9> G59{{text("AdrTp"), text("AdrLine", 0, 7), text("StrtNm"),
    text("BldgNb"), text("PstCd"), text("TwnNm"), text("CtrySubDvsn"), text("Ctry"), kEnd}};
// G9 with up to four PrvtId elements, for parties whose model keeps a list of private
// identifications.
inline constexpr Grammar<3> G60{{complex("OrgId"), complex("PrvtId", 0, 4), kEnd}};
inline constexpr Grammar<3> G61{{text("Id", 1, 1), text("IdTp", 1, 1), kEnd}};
inline constexpr Grammar<2> G62{{complex("CstmrCdtTrfInitn", 1, 1), kEnd}};
inline constexpr Grammar<2> G63{{complex("pain.001.001.02", 1, 1), kEnd}};
inline constexpr Grammar<18> G64{{text("PmtInfId"), text("PmtMtd", 1, 1), text("BtchBookg"),
    text("NbOfTxs"), text("CtrlSum"), complex("PmtTpInf"), text("ReqdExctnDt", 1, 1),
    skipped("PoolgAdjstmntDt"), complex("Dbtr", 1, 1), complex("DbtrAcct", 1, 1),
    complex("DbtrAgt", 1, 1), skipped("DbtrAgtAcct"), complex("UltmtDbtr"), text("ChrgBr"),
    skipped("ChrgsAcct"), skipped("ChrgsAcctAgt"), complex("CdtTrfTxInf", 1, kUnbounded), kEnd}};
inline constexpr Grammar<5> G65{{text("InstrPrty"), complex("SvcLvl"), complex("LclInstrm"),
    complex("CtgyPurp"), kEnd}};
inline constexpr Grammar<4> G66{{text("InstrPrty"), complex("SvcLvl"), complex("CtgyPurp"), kEnd}};
inline constexpr Grammar<4> G67{{text("InstrPrty"), complex("SvcLvl"), text("CtgyPurp"), kEnd}};
inline constexpr Grammar<2> G68{{complex("SvcLvl"), kEnd}};
inline constexpr Grammar<6> G69{{text("InstrPrty"), complex("SvcLvl"), skipped("ClrChanl"),
    complex("LclInstrm"), text("CtgyPurp"), kEnd}};
// Of the 25 elements 11 are open. Unlike the debtor side in G37, CdtrAgt, Cdtr and CdtrAcct are
// optional here, so their rules may never run for a transaction.
inline constexpr Grammar<26> G70{{complex("PmtId", 1, 1), complex("PmtTpInf"), complex("Amt", 1, 1),
    skipped("XchgRateInf"), text("ChrgBr"), skipped("ChqInstr"), complex("UltmtDbtr"),
    skipped("IntrmyAgt1"), skipped("IntrmyAgt1Acct"), skipped("IntrmyAgt2"),
    skipped("IntrmyAgt2Acct"), skipped("IntrmyAgt3"), skipped("IntrmyAgt3Acct"),
    complex("CdtrAgt"), skipped("CdtrAgtAcct"), complex("Cdtr"), complex("CdtrAcct"),
    complex("UltmtCdtr"), skipped("InstrForCdtrAgt", kUnbounded), skipped("InstrForDbtrAgt"),
    complex("Purp"), skipped("RgltryRptg", 10), skipped("Tax"), skipped("RltdRmtInf", 10),
    complex("RmtInf"), kEnd}};
inline constexpr Grammar<4> G71{{complex("SvcLvl"), complex("LclInstrm"), complex("CtgyPurp"),
    kEnd}};
inline constexpr Grammar<3> G72{{complex("SvcLvl"), complex("CtgyPurp"), kEnd}};
inline constexpr Grammar<3> G73{{complex("SvcLvl"), text("CtgyPurp"), kEnd}};
inline constexpr Grammar<6> G74{{skipped("InstrPrty"), complex("SvcLvl"), skipped("ClrChanl"),
    complex("LclInstrm"), text("CtgyPurp"), kEnd}};
// InstdAmt is optional because EqvtAmt may stand in its place, and that element is skipped.
inline constexpr Grammar<3> G75{{amount("InstdAmt"), skipped("EqvtAmt"), kEnd}};
inline constexpr Grammar<9> G76{{text("BIC"), skipped("ClrSysMmbId"), skipped("Nm"),
    skipped("PstlAdr"), skipped("Othr"), skipped("NmAndAdr"), skipped("PrtryId"),
    skipped("CmbndId"), kEnd}};
// clang-format on

} // namespace Paymorph::Catalogue
