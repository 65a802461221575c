/*
 * Builds a payment document as text for a given variant, reads it and compares the model with what
 * was put in. The helpers work in pairs: an Xml function writes one part and a check function
 * reads that part back, both given the same path prefix and variant, so the expected value is the
 * path itself and a value that lands in the wrong member is reported by name. fullDocument joins
 * the parts, and two tests run it through a list of variants, once against the getters and once
 * through the writer and back. A change to one half of a pair needs the matching change in the
 * other.
 */
#include "CreditTransferTestDocuments.h"
#include "FullFixtureParts.h"
#include "model/CreditTransferDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;
using namespace PaymorphTest::FullFixture;

// One credit transfer per variant with every element that the variant's
// reader takes into the model, each text naming its place, and the skipped
// elements around them; read back member by member.
namespace {

// VARIANT_UNKNOWN gets the same payment types as VARIANT_ZKA007, so both must yield a local
// instrument in the block and in the transaction.
bool newest(SepaVariant variant)
{
    return variant == VARIANT_ZKA007 || variant == VARIANT_UNKNOWN;
}

// Neither variant gets an instruction priority or a category purpose in its payment types. In a
// transaction VARIANT_ZKA goes further and drops the service level too, which transactionTypeXml
// handles as a case of its own.
bool shortForm(SepaVariant variant)
{
    return variant == VARIANT_DSGV || variant == VARIANT_ZKA;
}

std::string serviceLevelXml(const std::string& p)
{
    // The proprietary sibling stands next to the code on purpose: the check expects exactly p +
    // "/SvcLvl", so a reader that let the "x" into the member would fail.
    return el("SvcLvl", tx("Cd", p + "/SvcLvl") + "<Prtry>x</Prtry>");
}

std::string categoryPurposeXml(const std::string& p, SepaVariant variant)
{
    // The code sits in a Cd child in the new format and directly in CtgyPurp in the old one. Both
    // carry the same text, because the model has one getter for both and the check need not know
    // the form.
    return isNew(variant) ? el("CtgyPurp", tx("Cd", p + "/CtgyPurp"))
                          : tx("CtgyPurp", p + "/CtgyPurp");
}

std::string blockTypeXml(const std::string& p, SepaVariant variant)
{
    const std::string priority = tx("InstrPrty", p + "/InstrPrty");
    const std::string local = el("LclInstrm", tx("Cd", p + "/LclInstrm"));
    const std::string purpose = categoryPurposeXml(p, variant);
    if (newest(variant)) {
        return el("PmtTpInf", priority + serviceLevelXml(p) + local + purpose);
    }
    if (shortForm(variant)) {
        return el("PmtTpInf", serviceLevelXml(p));
    }
    if (variant == VARIANT_UNIFI) {
        // The clearing channel is an element to be skipped here: it stands between two that are
        // read, so the reader must find its way back to LclInstrm after it.
        return el("PmtTpInf",
                  priority + serviceLevelXml(p) + "<ClrChanl>RTGS</ClrChanl>" + local + purpose);
    }
    // Reached by VARIANT_ZKA002 up to VARIANT_ZKA006. A local instrument must stay out of this
    // form: the reader refuses one in a VARIANT_ZKA006 block with an error, so adding it would
    // lose the whole document and not just one check.
    return el("PmtTpInf", priority + serviceLevelXml(p) + purpose);
}

void checkBlockType(Checks& check, const std::string& p, SepaVariant variant,
                    const PaymorphObjectPtr<PaymentTypeInformation003>& type)
{
    // A fatal assertion in a helper leaves only the helper. It keeps the lines below from using a
    // null object, while the calling test goes on with its next member.
    ASSERT_TRUE(type);
    check(p + "/SvcLvl", type->getServiceLevel());
    // The presence flags are compared for equality, not just for truth, so a member that turns up
    // in a variant whose document never held it fails as well. For VARIANT_DSGV, for example,
    // priority and purpose must both be absent.
    EXPECT_EQ(type->hasInstructionPriority(), !shortForm(variant));
    EXPECT_EQ(type->hasCategoryPurpose(), !shortForm(variant));
    EXPECT_EQ(type->hasLocalInstrument(), newest(variant) || variant == VARIANT_UNIFI);
    if (!shortForm(variant)) {
        check(p + "/InstrPrty", type->getInstructionPriority());
        check(p + "/CtgyPurp", type->getCategoryPurpose());
    }
    // Asks the object and not the variant: a wrong flag has already been reported above, and the
    // getter is then used only on a member that is there.
    if (type->hasLocalInstrument()) {
        check(p + "/LclInstrm", type->getLocalInstrument());
    }
}

std::string transactionTypeXml(const std::string& p, SepaVariant variant)
{
    const std::string local = el("LclInstrm", tx("Cd", p + "/LclInstrm"));
    const std::string purpose = categoryPurposeXml(p, variant);
    if (newest(variant)) {
        return el("PmtTpInf", serviceLevelXml(p) + local + purpose);
    }
    switch (variant) {
    case VARIANT_ZKA:
        // An empty element is still an element. checkTransactionType demands an object for it,
        // with none of its three members set.
        return "<PmtTpInf/>";
    case VARIANT_DSGV:
        return el("PmtTpInf", serviceLevelXml(p));
    case VARIANT_UNIFI:
        // The priority has a fixed text instead of a path because checkTransactionType has no
        // member to compare it with; here it is one more element to pass over, whereas
        // blockTypeXml writes a priority that is checked.
        return el("PmtTpInf", "<InstrPrty>HIGH</InstrPrty>" + serviceLevelXml(p) +
                                  "<ClrChanl>RTGS</ClrChanl>" + local + purpose);
    default:
        return el("PmtTpInf", serviceLevelXml(p) + purpose);
    }
}

void checkTransactionType(Checks& check, const std::string& p, SepaVariant variant,
                          const PaymorphObjectPtr<PaymentTypeInformation004>& type)
{
    ASSERT_TRUE(type);
    // VARIANT_ZKA is the one variant whose transaction type is empty, so this condition is wider
    // than the !shortForm test that follows: VARIANT_DSGV has a service level but no category
    // purpose.
    EXPECT_EQ(type->hasServiceLevel(), variant != VARIANT_ZKA);
    EXPECT_EQ(type->hasCategoryPurpose(), !shortForm(variant));
    EXPECT_EQ(type->hasLocalInstrument(), newest(variant) || variant == VARIANT_UNIFI);
    if (type->hasServiceLevel()) {
        check(p + "/SvcLvl", type->getServiceLevel());
    }
    if (type->hasCategoryPurpose()) {
        check(p + "/CtgyPurp", type->getCategoryPurpose());
    }
    if (type->hasLocalInstrument()) {
        check(p + "/LclInstrm", type->getLocalInstrument());
    }
}

std::string transactionXml(SepaVariant variant)
{
    const std::string t = "Tx";
    // Only texts that start with the "Tx" prefix are expected in the model. The fillers "x", "y"
    // and "skipped" stand before, between and inside the elements that are read. InstdAmt has to
    // say EUR, since the reader refuses other currencies there, while the CHF inside EqvtAmt does
    // no harm because that element is skipped whole.
    return el("CdtTrfTxInf",
              el("PmtId", tx("InstrId", t + "/InstrId") + tx("EndToEndId", t + "/EndToEndId")) +
                  transactionTypeXml(t + "/PmtTpInf", variant) +
                  el("Amt", "<InstdAmt Ccy=\"EUR\">" + t + "/InstdAmt</InstdAmt>" +
                                "<EqvtAmt><Amt Ccy=\"CHF\">1</Amt></EqvtAmt>") +
                  "<XchgRateInf>x</XchgRateInf>" + tx("ChrgBr", t + "/ChrgBr") +
                  "<ChqInstr>x</ChqInstr>" + partyXml("UltmtDbtr", t + "/UltmtDbtr", variant) +
                  "<IntrmyAgt1><FinInstnId><BIC>x</BIC></FinInstnId></IntrmyAgt1>" +
                  el("CdtrAgt", el("FinInstnId", tx("BIC", t + "/CdtrAgt") + "<Nm>skipped</Nm>"
                                                                             "<Othr>x</Othr>") +
                                    "<BrnchId>x</BrnchId>") +
                  "<CdtrAgtAcct>x</CdtrAgtAcct>" + partyXml("Cdtr", t + "/Cdtr", variant) +
                  el("CdtrAcct", el("Id", tx("IBAN", t + "/CdtrAcct") + "<Othr>x</Othr>") +
                                     "<Tp>x</Tp><Ccy>EUR</Ccy><Nm>x</Nm>") +
                  partyXml("UltmtCdtr", t + "/UltmtCdtr", variant) +
                  "<InstrForCdtrAgt>x</InstrForCdtrAgt><InstrForCdtrAgt>y</InstrForCdtrAgt>" +
                  el("Purp", tx("Cd", t + "/Purp") + "<Prtry>x</Prtry>") +
                  "<RgltryRptg>x</RgltryRptg><Tax>x</Tax><RltdRmtInf>x</RltdRmtInf>" +
                  el("RmtInf", tx("Ustrd", t + "/Ustrd") + structuredXml(variant)));
}

// Within this function the parameter tx hides the fixture function of that name, so no element
// text can be built here. The sub-objects are used without a presence test, which relies on
// transactionXml writing each of them for every variant.
void checkTransaction(Checks& check, SepaVariant variant,
                      const PaymorphObjectPtr<CreditTransferTransactionInformation>& tx)
{
    const std::string t = "Tx";
    check(t + "/InstrId", tx->getPaymentIdentification()->getInstructionIdentification());
    check(t + "/EndToEndId", tx->getPaymentIdentification()->getEndToEndIdentification());
    checkTransactionType(check, t + "/PmtTpInf", variant, tx->getPaymentTypeInformation());
    check(t + "/InstdAmt", tx->getInstructedAmount());
    check(t + "/ChrgBr", tx->getChargeBearer());
    checkParty(check, t + "/UltmtDbtr", variant, tx->getUltimateDebtor());
    check(t + "/CdtrAgt", tx->getCreditorAgent());
    checkParty(check, t + "/Cdtr", variant, tx->getCreditor());
    check(t + "/CdtrAcct", tx->getCreditorAccount());
    checkParty(check, t + "/UltmtCdtr", variant, tx->getUltimateCreditor());
    check(t + "/Purp", tx->getPurpose());
    check(t + "/Ustrd", tx->getRemittanceInformation()->getUnstructured());
    checkStructured(check, variant, tx->getRemittanceInformation()->getStructured());
}

std::string fullDocument(SepaVariant variant)
{
    // The values are paths even where a number, a date or a boolean belongs, as in CtrlSum or
    // BtchBookg, so the test also holds the reader to storing plain text without converting it.
    // PmtMtd further down is the exception: any content but TRF is refused.
    const std::string header =
        el("GrpHdr", tx("MsgId", "MsgId") + tx("CreDtTm", "CreDtTm") +
                         "<Authstn>x</Authstn><Authstn>y</Authstn>" + tx("BtchBookg", "BtchBookg") +
                         tx("NbOfTxs", "NbOfTxs") + tx("CtrlSum", "CtrlSum") + tx("Grpg", "Grpg") +
                         partyXml("InitgPty", "InitgPty", variant) +
                         "<FwdgAgt><FinInstnId><BIC>x</BIC></FinInstnId></FwdgAgt>");
    // The prefix separates the block from the header. Both have a BtchBookg, an NbOfTxs and a
    // CtrlSum, and "CtrlSum" against "PmtInf/CtrlSum" tells at once if the two were mixed up.
    const std::string p = "PmtInf";
    const std::string block =
        el("PmtInf",
           tx("PmtInfId", p + "/PmtInfId") + "<PmtMtd>TRF</PmtMtd>" +
               tx("BtchBookg", p + "/BtchBookg") + tx("NbOfTxs", p + "/NbOfTxs") +
               tx("CtrlSum", p + "/CtrlSum") + blockTypeXml(p + "/PmtTpInf", variant) +
               tx("ReqdExctnDt", p + "/ReqdExctnDt") + "<PoolgAdjstmntDt>x</PoolgAdjstmntDt>" +
               partyXml("Dbtr", p + "/Dbtr", variant) +
               el("DbtrAcct", el("Id", tx("IBAN", p + "/DbtrAcct/IBAN") + "<Othr>x</Othr>") +
                                  "<Tp>x</Tp>" + tx("Ccy", p + "/DbtrAcct/Ccy") + "<Nm>x</Nm>") +
               el("DbtrAgt",
                  el("FinInstnId",
                     tx("BIC", p + "/DbtrAgt/BIC") + "<ClrSysMmbId>x</ClrSysMmbId>" +
                         el("Othr", tx("Id", p + "/DbtrAgt/Other") + "<SchmeNm>x</SchmeNm>")) +
                      "<BrnchId>x</BrnchId>") +
               "<DbtrAgtAcct>x</DbtrAgtAcct>" + partyXml("UltmtDbtr", p + "/UltmtDbtr", variant) +
               tx("ChrgBr", p + "/ChrgBr") + "<ChrgsAcct>x</ChrgsAcct>" + transactionXml(variant));
    // The root name has to fit the variant, or the reader stops at it with a wrong-element error.
    // The namespace below names no variant, so whoever reads this document must pass the variant
    // along.
    const std::string root = isNew(variant) ? "CstmrCdtTrfInitn" : "pain.001.001.02";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:test:full\">" +
           el(root, header + block) + "</Document>";
}

TEST(CreditTransferFullFixture, EveryVariantReadsEveryMemberItsGrammarsTake)
{
    for (const SepaVariant variant :
         {VARIANT_ZKA007, VARIANT_ZKA006, VARIANT_ZKA005, VARIANT_ZKA004, VARIANT_ZKA003,
          VARIANT_ZKA002, VARIANT_DSGV, VARIANT_ZKA, VARIANT_UNIFI, VARIANT_UNKNOWN}) {
        SCOPED_TRACE(text(getVariantName(variant)));
        const auto document = readCreditTransfer(fullDocument(variant), {.variant = variant});
        // In the test body itself a fatal assertion ends the loop too, so the variants after the
        // failing one are not tried in that run.
        ASSERT_TRUE(document);
        EXPECT_EQ(document->getVariant(), variant);
        // Created anew for each variant, so the count at the end of the loop body belongs to this
        // variant alone.
        Checks check;
        const auto header = document->getGroupHeader();
        // The first entry spells out std::pair because the element type of the list is deduced
        // from it; the other braces are then converted to that type.
        for (const auto& [place, value] : {std::pair{"MsgId", header->getMessageIdentification()},
                                           {"CreDtTm", header->getCreationDateTime()},
                                           {"BtchBookg", header->getBatchBooking()},
                                           {"NbOfTxs", header->getNumberOfTransactions()},
                                           {"CtrlSum", header->getControlSum()},
                                           {"Grpg", header->getGrouping()}}) {
            check(place, value);
        }
        checkParty(check, "InitgPty", variant, header->getInitiatingParty());
        // Has to come before the access by index, as does the transaction count further down.
        ASSERT_EQ(document->getPaymentInformationCount(), 1);
        const auto block = document->getPaymentInformation(0);
        const std::string p = "PmtInf";
        check(p + "/PmtInfId", block->getPaymentInformationIdentification());
        check(p + "/BtchBookg", block->getBatchBooking());
        check(p + "/NbOfTxs", block->getNumberOfTransactions());
        check(p + "/CtrlSum", block->getControlSum());
        checkBlockType(check, p + "/PmtTpInf", variant, block->getPaymentTypeInformation());
        check(p + "/ReqdExctnDt", block->getRequestedExecutionDate());
        checkParty(check, p + "/Dbtr", variant, block->getDebtor());
        check(p + "/DbtrAcct/IBAN", block->getDebtorAccount()->getIBAN());
        check(p + "/DbtrAcct/Ccy", block->getDebtorAccount()->getCurrency());
        check(p + "/DbtrAgt/BIC", block->getDebtorAgent()->getBIC());
        check(p + "/DbtrAgt/Other", block->getDebtorAgent()->getOther());
        checkParty(check, p + "/UltmtDbtr", variant, block->getUltimateDebtor());
        check(p + "/ChrgBr", block->getChargeBearer());
        ASSERT_EQ(block->getTransactionInformationCount(), 1);
        checkTransaction(check, variant, block->getTransactionInformation(0));
        // A floor for the number of comparisons, so that a variant cannot pass merely because a
        // helper returned early or skipped its members.
        EXPECT_GT(check.count(), 280);
    }
}

// The writer writes every member the model holds in the forms of its
// variant, and the reader takes them back: written again, the same bytes.
TEST(CreditTransferFullFixture, WrittenInItsVariantReadsBackTheSame)
{
    // VARIANT_UNKNOWN, which the reading test covers, is not part of this list.
    for (const SepaVariant variant :
         {VARIANT_ZKA007, VARIANT_ZKA006, VARIANT_ZKA005, VARIANT_ZKA004, VARIANT_ZKA003,
          VARIANT_ZKA002, VARIANT_DSGV, VARIANT_ZKA, VARIANT_UNIFI}) {
        SCOPED_TRACE(text(getVariantName(variant)));
        // The first writing is the reference, not the fixture text: the fixture also holds skipped
        // elements that the model does not keep, so the input could never match the output byte
        // for byte.
        const std::string written =
            text(readCreditTransfer(fullDocument(variant), {.variant = variant})->toXml());
        // The variant is passed again, so that writer and reader are held to the same forms on the
        // way back.
        EXPECT_EQ(text(readCreditTransfer(written, {.variant = variant})->toXml()), written);
    }
}

} // namespace
