/*
 * Builds a synthetic direct debit for each variant, reads it and compares the members with the
 * texts that were put in. Builders and checks come in pairs that share a place string: a builder
 * writes the place as the element's text, and its check expects the same place back, so a value
 * that lands in the wrong member shows where it came from. Elements filled with x or another fixed
 * value are extras around the checked ones. A second test sends the same documents through the
 * writer and the reader again.
 */
#include "DirectDebitTestDocuments.h"
#include "FullFixtureParts.h"
#include "model/DirectDebitDocument.h"
#include "reader/VariantGroups.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;
using namespace PaymorphTest::FullFixture;

// One document per variant with every element that the variant's reader
// takes into the model, each text naming its place; read back member by
// member.
namespace {

// Writes the payment type in the form of the given variant, with p as the prefix of its texts. The
// choice of elements must stay in step with checkPaymentType, which expects local instrument and
// category purpose to be absent for the short form.
std::string paymentTypeXml(const std::string& p, SepaVariant variant)
{
    // The Prtry beside the code is a decoy: the service level read back must be the Cd text alone,
    // without the x.
    const std::string serviceLevel = el("SvcLvl", tx("Cd", p + "/SvcLvl") + "<Prtry>x</Prtry>");
    const std::string local = el("LclInstrm", tx("Cd", p + "/LclInstrm"));
    const std::string sequence = tx("SeqTp", p + "/SeqTp");
    // The new variants wrap the category purpose in a Cd element, as in
    // <CtgyPurp><Cd>Tx/PmtTpInf/CtgyPurp</Cd></CtgyPurp>. The older ones that have it write the
    // text directly into CtgyPurp.
    if (isNew(variant)) {
        return el("PmtTpInf",
                  serviceLevel + local + sequence + el("CtgyPurp", tx("Cd", p + "/CtgyPurp")));
    }
    switch (variant) {
    case VARIANT_ZKA002:
        return el("PmtTpInf", serviceLevel + local + sequence + tx("CtgyPurp", p + "/CtgyPurp"));
    // Adds InstrPrty and ClrChanl around the service level. They have fixed values and no check,
    // so they only show that the reader gets past them.
    case VARIANT_UNIFI:
        return el("PmtTpInf", "<InstrPrty>HIGH</InstrPrty>" + serviceLevel +
                                  "<ClrChanl>RTGS</ClrChanl>" + local + sequence +
                                  tx("CtgyPurp", p + "/CtgyPurp"));
    default:
        // The local instrument is built above but left out here, matching the short form that the
        // checks expect of DSGV and ZKA.
        return el("PmtTpInf", serviceLevel + sequence);
    }
}

void checkPaymentType(Checks& check, const std::string& p, SepaVariant variant,
                      const PaymorphObjectPtr<PaymentTypeInformation001>& type)
{
    // A failed ASSERT in a helper returns from that helper only; the calling test goes on with its
    // next check.
    ASSERT_TRUE(type);
    check(p + "/SvcLvl", type->getServiceLevel());
    check(p + "/SeqTp", type->getSequenceType());
    // The two variants for which both members must be reported as absent. Asking has first
    // matters, since there is no text in the document to compare them with.
    const bool shortForm = variant == VARIANT_DSGV || variant == VARIANT_ZKA;
    EXPECT_EQ(type->hasLocalInstrument(), !shortForm);
    EXPECT_EQ(type->hasCategoryPurpose(), !shortForm);
    if (!shortForm) {
        check(p + "/LclInstrm", type->getLocalInstrument());
        check(p + "/CtgyPurp", type->getCategoryPurpose());
    }
}

// A creditor scheme identification reduced to its identifier.
std::string schemeXml(const std::string& tag, const std::string& p, SepaVariant variant,
                      const std::string& name)
{
    // New variants hold the identifier in Othr with a scheme name and issuer, older ones in OthrId
    // with an IdTp. In both forms only Id carries the place.
    const std::string id =
        isNew(variant) ? el("Othr", tx("Id", p) + el("SchmeNm", "<Cd>x</Cd><Prtry>SEPA</Prtry>") +
                                        "<Issr>x</Issr>")
                       : el("OthrId", tx("Id", p) + "<IdTp>SEPA</IdTp>");
    // The address and the OrgId branch are there to be passed over. For p = "Tx/CdtrSchmeId" the
    // reader must give back exactly that text, taken from the PrvtId branch.
    return el(tag, name + "<PstlAdr><Ctry>DE</Ctry></PstlAdr>" +
                       el("Id", "<OrgId><BIC>x</BIC></OrgId>" + el("PrvtId", id)));
}

// Writes the original debtor agent with a BIC, another identifier or both, depending on the
// variant. checkTransaction derives the expected presence from its own list of variants, so a
// change to this switch needs the same change there.
std::string originalAgentXml(SepaVariant variant)
{
    // This place has no "Tx/" in front, unlike the other texts of the transaction, and the checks
    // use the same bare names.
    const std::string p = "OrgnlDbtrAgt";
    switch (variant) {
    case VARIANT_ZKA004:
    case VARIANT_ZKA003:
        return el("FinInstnId", el("Othr", tx("Id", p + "/Other")));
    case VARIANT_ZKA002:
    case VARIANT_DSGV:
    case VARIANT_ZKA:
        return el("FinInstnId", el("PrtryId", tx("Id", p + "/Other")));
    case VARIANT_UNIFI:
        // The one form with both members, so the reader must keep BIC and identifier apart.
        return el("FinInstnId", tx("BIC", p + "/BIC") + el("PrtryId", tx("Id", p + "/Other")));
    default:
        return el("FinInstnId", tx("BIC", p + "/BIC"));
    }
}

// Builds the single transaction of the document. Its texts start with the same t that
// checkTransaction uses, so a renamed place has to change in both functions.
std::string transactionXml(SepaVariant variant)
{
    const std::string t = "Tx";
    // The mandate is built first and placed inside DrctDbtTx below. OrgnlCdtrAgt, the account's
    // Ccy and FrstColltnDt hold fixed texts that no check looks for.
    const std::string mandate =
        el("MndtRltdInf",
           tx("MndtId", t + "/MndtId") + tx("DtOfSgntr", t + "/DtOfSgntr") +
               tx("AmdmntInd", t + "/AmdmntInd") +
               el("AmdmntInfDtls",
                  tx("OrgnlMndtId", t + "/OrgnlMndtId") +
                      schemeXml("OrgnlCdtrSchmeId", t + "/OrgnlCdtrSchmeId", variant,
                                tx("Nm", t + "/OrgnlCdtrSchmeId/Nm")) +
                      "<OrgnlCdtrAgt><FinInstnId><BIC>x</BIC></FinInstnId></OrgnlCdtrAgt>" +
                      el("OrgnlDbtrAcct",
                         el("Id", tx("IBAN", t + "/OrgnlDbtrAcct/IBAN") +
                                      el("Othr", tx("Id", t + "/OrgnlDbtrAcct/Other"))) +
                             "<Ccy>EUR</Ccy>") +
                      el("OrgnlDbtrAgt", originalAgentXml(variant))) +
               tx("ElctrncSgntr", t + "/ElctrncSgntr") + "<FrstColltnDt>x</FrstColltnDt>");
    // InstdAmt is put together by hand because it needs a Ccy attribute; its text becomes
    // "Tx/InstdAmt". The ultimate debtor has OrgId and PrvtId side by side, so one read covers
    // both kinds of identification.
    return el("DrctDbtTxInf",
              el("PmtId", tx("InstrId", t + "/InstrId") + tx("EndToEndId", t + "/EndToEndId")) +
                  paymentTypeXml(t + "/PmtTpInf", variant) + "<InstdAmt Ccy=\"EUR\">" + t +
                  "/InstdAmt</InstdAmt>" + tx("ChrgBr", t + "/ChrgBr") +
                  el("DrctDbtTx", mandate +
                                      schemeXml("CdtrSchmeId", t + "/CdtrSchmeId", variant, "") +
                                      "<PreNtfctnId>x</PreNtfctnId>") +
                  partyXml("UltmtCdtr", t + "/UltmtCdtr", variant) +
                  el("DbtrAgt", el("FinInstnId", tx("BIC", t + "/DbtrAgt/BIC") +
                                                     el("Othr", tx("Id", t + "/DbtrAgt/Other")))) +
                  partyXml("Dbtr", t + "/Dbtr", variant) +
                  el("DbtrAcct", el("Id", tx("IBAN", t + "/DbtrAcct")) + "<Ccy>EUR</Ccy>") +
                  el("UltmtDbtr",
                     tx("Nm", t + "/UltmtDbtr/Nm") + "<PstlAdr><Ctry>DE</Ctry></PstlAdr>" +
                         el("Id", el("OrgId", organisationXml(t + "/UltmtDbtr/OrgId")) +
                                      el("PrvtId", privateXml(t + "/UltmtDbtr/PrvtId", variant)))) +
                  "<InstrForCdtrAgt>x</InstrForCdtrAgt>" + el("Purp", tx("Cd", t + "/Purp")) +
                  "<RgltryRptg>x</RgltryRptg>" +
                  el("RmtInf", tx("Ustrd", t + "/Ustrd") + structuredXml(variant)));
}

// Reads back what transactionXml wrote, place by place. The parameter tx hides the builder
// function of the same name, which therefore can't be called in this body.
void checkTransaction(Checks& check, SepaVariant variant,
                      const PaymorphObjectPtr<DirectDebitTransactionInformation>& tx)
{
    const std::string t = "Tx";
    check(t + "/InstrId", tx->getPaymentIdentification()->getInstructionIdentification());
    check(t + "/EndToEndId", tx->getPaymentIdentification()->getEndToEndIdentification());
    checkPaymentType(check, t + "/PmtTpInf", variant, tx->getPaymentTypeInformation());
    check(t + "/InstdAmt", tx->getInstructedAmount());
    check(t + "/ChrgBr", tx->getChargeBearer());
    const auto debit = tx->getDirectDebitTransaction();
    check(t + "/CdtrSchmeId", debit->getCreditorSchemeIdentification());
    const auto mandate = debit->getMandateRelatedInformation();
    check(t + "/MndtId", mandate->getMandateIdentification());
    check(t + "/DtOfSgntr", mandate->getDateOfSignature());
    check(t + "/AmdmntInd", mandate->getAmendmentIndicator());
    check(t + "/ElctrncSgntr", mandate->getElectronicSignature());
    const auto amendment = mandate->getAmendmentInformationDetails();
    // The amendment is used through its pointer from here on, so its absence must end the helper.
    ASSERT_TRUE(amendment);
    check(t + "/OrgnlMndtId", amendment->getOriginalMandateIdentification());
    const auto original = amendment->getOriginalCreditorSchemeIdentification();
    check(t + "/OrgnlCdtrSchmeId/Nm", original->getName());
    check(t + "/OrgnlCdtrSchmeId", original->getIdentification());
    check(t + "/OrgnlDbtrAcct/IBAN", amendment->getOriginalDebtorAccount()->getIBAN());
    check(t + "/OrgnlDbtrAcct/Other", amendment->getOriginalDebtorAccount()->getOther());
    const auto agent = amendment->getOriginalDebtorAgent();
    // The variants whose form in originalAgentXml contains a BIC.
    const bool bic = variant == VARIANT_ZKA006 || variant == VARIANT_ZKA005 ||
                     variant == VARIANT_UNKNOWN || variant == VARIANT_UNIFI;
    EXPECT_EQ(agent->hasBIC(), bic);
    // The other identifier is expected where there is no BIC, and for UNIFI in addition to it:
    // ZKA004 has only Other, ZKA006 only the BIC, UNIFI both.
    EXPECT_EQ(agent->hasOther(), !bic || variant == VARIANT_UNIFI);
    // Guarded by what the agent reports, not by the expected flag, so a wrong presence fails above
    // without a missing text being compared as well.
    if (agent->hasBIC()) {
        check("OrgnlDbtrAgt/BIC", agent->getBIC());
    }
    if (agent->hasOther()) {
        check("OrgnlDbtrAgt/Other", agent->getOther());
    }
    checkParty(check, t + "/UltmtCdtr", variant, tx->getUltimateCreditor());
    check(t + "/DbtrAgt/BIC", tx->getDebtorAgent()->getBIC());
    check(t + "/DbtrAgt/Other", tx->getDebtorAgent()->getOther());
    checkParty(check, t + "/Dbtr", variant, tx->getDebtor());
    check(t + "/DbtrAcct", tx->getDebtorAccount());
    const auto ultimateDebtor = tx->getUltimateDebtor();
    ASSERT_TRUE(ultimateDebtor);
    check(t + "/UltmtDbtr/Nm", ultimateDebtor->getName());
    checkOrganisation(check, t + "/UltmtDbtr/OrgId",
                      ultimateDebtor->getIdentification()->getOrganisationIdentification());
    checkPrivate(check, t + "/UltmtDbtr/PrvtId", variant,
                 ultimateDebtor->getIdentification()->getPrivateIdentification());
    check(t + "/Purp", tx->getPurpose());
    check(t + "/Ustrd", tx->getRemittanceInformation()->getUnstructured());
    checkStructured(check, variant, tx->getRemittanceInformation()->getStructured());
}

// Puts header and block together under the root element of the variant. The texts are place names
// instead of dates, amounts or counts, so the result suits reading by element structure and not
// validation of values.
std::string fullDocument(SepaVariant variant)
{
    // The header's texts have no prefix while the block's start with "PmtInf/". BtchBookg, NbOfTxs
    // and CtrlSum occur in both, so "CtrlSum" and "PmtInf/CtrlSum" tell at once if the two were
    // swapped.
    const std::string header =
        el("GrpHdr", tx("MsgId", "MsgId") + tx("CreDtTm", "CreDtTm") +
                         "<Authstn>x</Authstn><Authstn>y</Authstn>" + tx("BtchBookg", "BtchBookg") +
                         tx("NbOfTxs", "NbOfTxs") + tx("CtrlSum", "CtrlSum") + tx("Grpg", "Grpg") +
                         partyXml("InitgPty", "InitgPty", variant) +
                         "<FwdgAgt><FinInstnId><BIC>x</BIC></FinInstnId></FwdgAgt>");
    const std::string p = "PmtInf";
    // PmtMtd, CdtrAgtAcct, the creditor's Id and the Nm in its scheme identification are extras
    // without a check. The creditor's address is the short one, so it is checked with
    // checkShortAddress and not as part of a party.
    const std::string block =
        el("PmtInf",
           tx("PmtInfId", p + "/PmtInfId") + "<PmtMtd>DD</PmtMtd>" +
               tx("BtchBookg", p + "/BtchBookg") + tx("NbOfTxs", p + "/NbOfTxs") +
               tx("CtrlSum", p + "/CtrlSum") + paymentTypeXml(p + "/PmtTpInf", variant) +
               tx("ReqdColltnDt", p + "/ReqdColltnDt") +
               el("Cdtr", tx("Nm", p + "/Cdtr/Nm") + shortAddressXml(p + "/Cdtr/PstlAdr", variant) +
                              "<Id><OrgId><BIC>x</BIC></OrgId></Id>") +
               el("CdtrAcct",
                  el("Id", tx("IBAN", p + "/CdtrAcct/IBAN")) + tx("Ccy", p + "/CdtrAcct/Ccy")) +
               el("CdtrAgt", el("FinInstnId", tx("BIC", p + "/CdtrAgt/BIC") +
                                                  el("Othr", tx("Id", p + "/CdtrAgt/Other")))) +
               "<CdtrAgtAcct><Id><IBAN>x</IBAN></Id></CdtrAgtAcct>" +
               partyXml("UltmtCdtr", p + "/UltmtCdtr", variant) + tx("ChrgBr", p + "/ChrgBr") +
               schemeXml("CdtrSchmeId", p + "/CdtrSchmeId", variant, "<Nm>x</Nm>") +
               transactionXml(variant));
    // The element below Document is named differently in the new and the older variants, and the
    // reader's grammar has to match it.
    const std::string root = isNew(variant) ? "CstmrDrctDbtInitn" : "pain.008.001.01";
    // The namespace belongs to no SEPA variant, so the caller must name the variant in the read
    // options.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:test:full\">" +
           el(root, header + block) + "</Document>";
}

TEST(DirectDebitFullFixture, EveryVariantReadsEveryMemberItsGrammarsTake)
{
    for (const SepaVariant variant :
         {VARIANT_ZKA006, VARIANT_ZKA005, VARIANT_ZKA004, VARIANT_ZKA003, VARIANT_ZKA002,
          VARIANT_DSGV, VARIANT_ZKA, VARIANT_UNIFI, VARIANT_UNKNOWN}) {
        SCOPED_TRACE(text(getVariantName(variant)));
        const auto document = readDirectDebit(fullDocument(variant), {.variant = variant});
        ASSERT_TRUE(document);
        EXPECT_EQ(document->getVariant(), variant);
        // A fresh object for each variant, so the count at the end of the loop body covers this
        // variant alone.
        Checks check;
        const auto header = document->getGroupHeader();
        // The first entry fixes the pair type and the others are converted to it, so the loop
        // works only for members whose getters return the same type.
        for (const auto& [place, value] : {std::pair{"MsgId", header->getMessageIdentification()},
                                           {"CreDtTm", header->getCreationDateTime()},
                                           {"BtchBookg", header->getBatchBooking()},
                                           {"NbOfTxs", header->getNumberOfTransactions()},
                                           {"CtrlSum", header->getControlSum()},
                                           {"Grpg", header->getGrouping()}}) {
            check(place, value);
        }
        checkParty(check, "InitgPty", variant, header->getInitiatingParty());
        ASSERT_EQ(document->getPaymentInformationCount(), 1);
        const auto block = document->getPaymentInformation(0);
        const std::string p = "PmtInf";
        check(p + "/PmtInfId", block->getPaymentInformationIdentification());
        check(p + "/BtchBookg", block->getBatchBooking());
        check(p + "/NbOfTxs", block->getNumberOfTransactions());
        check(p + "/CtrlSum", block->getControlSum());
        checkPaymentType(check, p + "/PmtTpInf", variant, block->getPaymentTypeInformation());
        check(p + "/ReqdColltnDt", block->getRequestedCollectionDate());
        check(p + "/Cdtr/Nm", block->getCreditor()->getName());
        checkShortAddress(check, p + "/Cdtr/PstlAdr", block->getCreditor()->getPostalAddress());
        check(p + "/CdtrAcct/IBAN", block->getCreditorAccount()->getIBAN());
        check(p + "/CdtrAcct/Ccy", block->getCreditorAccount()->getCurrency());
        check(p + "/CdtrAgt/BIC", block->getCreditorAgent()->getBIC());
        check(p + "/CdtrAgt/Other", block->getCreditorAgent()->getOther());
        checkParty(check, p + "/UltmtCdtr", variant, block->getUltimateCreditor());
        check(p + "/ChrgBr", block->getChargeBearer());
        check(p + "/CdtrSchmeId", block->getCreditorSchemeIdentification());
        // Asserted before index 0 is used. Failing here leaves the test, so the variants after
        // this one are not tried.
        ASSERT_EQ(block->getTransactionInformationCount(), 1);
        checkTransaction(check, variant, block->getTransactionInformation(0));
        // A lower bound on the checks made, against a helper that returned early or a loop over a
        // list that came back too short.
        EXPECT_GT(check.count(), 250);
    }
}

// The writer writes every member the model holds in the forms of its
// variant, and the reader takes them back: written again, the same bytes.
TEST(DirectDebitFullFixture, WrittenInItsVariantReadsBackTheSame)
{
    // Takes the variants of the test above except VARIANT_UNKNOWN.
    for (const SepaVariant variant :
         {VARIANT_ZKA006, VARIANT_ZKA005, VARIANT_ZKA004, VARIANT_ZKA003, VARIANT_ZKA002,
          VARIANT_DSGV, VARIANT_ZKA, VARIANT_UNIFI}) {
        SCOPED_TRACE(text(getVariantName(variant)));
        // The first written text is the reference, not fullDocument itself: elements that the
        // model does not hold, such as the x extras, are already gone after this step.
        const std::string written =
            text(readDirectDebit(fullDocument(variant), {.variant = variant})->toXml());
        // A member that the writer puts where the reader does not look for it is lost on this
        // second pass, and the two texts then differ.
        EXPECT_EQ(text(readDirectDebit(written, {.variant = variant})->toXml()), written);
    }
}

} // namespace
