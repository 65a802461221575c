/*
 * Turns the numbered elements of a direct-debit message into a tree of model objects. Grammar
 * tables give the children of an open element fixed ids, and dispatchElement sends each id by
 * range to the message, payment-information or transaction rules, the last passing some on to the
 * mandate rules. A rule either creates a model object, pushes the grammar for the children, or
 * stores text in an object created earlier. Those objects stay in members, so the id that creates
 * one has to be handled before the ids that fill it. Variants differ mainly in which table is
 * pushed.
 */
#include "reader/DirectDebitXmlHandler.h"

#include "reader/ElementRules.h"
#include "reader/RuleDispatch.h"
#include "reader/SchemeIdentificationRules.h"
#include "reader/TransactionRules.h"
#include "reader/VariantGroups.h"
#include "xml/StructuredSaxHandler.h"

#include <iterator>
#include <vector>

namespace Paymorph {

using namespace Catalogue;

namespace {

// clang-format off
constexpr auto kNewRoot = numbered<3>(G1);
// Both roots give their single position the id 3, so the rules that follow need not know which of
// the two was matched.
constexpr auto kOldRoot = numbered<3>(G2);
// The gaps belong to nested positions: 66 to 73 lie under 65, 76 to 79 under 75, 90 to 136 under
// 89, and 139 to 147 under 138. A new child position needs a free id, because later ranges are
// fixed in the dispatch code and in the template arguments of the members.
constexpr auto kPaymentInformation =
    numbered<60, 61, 62, 63, 64, 65, 74, 75, 80, 84, 89, 137, 138, 148>(G17);
// All four payment-type tables share 66 and 70. The last position is 72 in the new format but 71
// in the ZKA002 and UNIFI tables, and the short table has neither of these nor 68.
constexpr auto kPaymentTypeNew = numbered<66, 68, 70, 72>(G18);
constexpr auto kPaymentTypeZka002 = numbered<66, 68, 70, 71>(G19);
constexpr auto kPaymentTypeShort = numbered<66, 70>(G20);
constexpr auto kPaymentTypeUnifi = numbered<66, 68, 70, 71>(G21);
constexpr auto kCreditor = numbered<76, 77>(G24);
constexpr auto kCreditorAddressNew = numbered<78, 79>(G6);
// The ids are swapped against the new-format table because they follow the rows: 78 has to remain
// the country and 79 the address line, whichever comes first in the variant.
constexpr auto kCreditorAddressOld = numbered<79, 78>(G7);
constexpr auto kCreditorAddressUnifi = numbered<79, 78>(G8);
constexpr auto kSchemeId = numbered<139>(G30);

// Here too the gaps are nested positions: 164 to 203 belong to the direct debit at 163, and 205 to
// 251 to the party at 204. The last entry, 355, opens the remittance ids, which run up to 493.
constexpr auto kTransaction =
    numbered<149, 152, 161, 162, 163, 204, 252, 257, 305, 308, 353, 355>(G37);
// The transaction-level tables reuse the payment-level grammars with each id raised by 87, for
// example 66 to 153, 70 to 157 and 72 to 159.
constexpr auto kTxPaymentTypeNew = numbered<153, 155, 157, 159>(G18);
constexpr auto kTxPaymentTypeZka002 = numbered<153, 155, 157, 158>(G19);
constexpr auto kTxPaymentTypeShort = numbered<153, 157>(G20);
constexpr auto kTxPaymentTypeUnifi = numbered<153, 155, 157, 158>(G21);
constexpr auto kDirectDebit = numbered<164, 194>(G39);
constexpr auto kMandate = numbered<165, 166, 167, 168, 193>(G40);
constexpr auto kAmendment = numbered<169, 170, 181, 186>(G41);
// Position 172 starts the scheme rules of OriginalCreditorScheme, so this number and that template
// argument have to change together. The same holds for 139 and 195.
constexpr auto kOriginalScheme = numbered<171, 172>(G42);
constexpr auto kOriginalDebtorAccount = numbered<182>(G43);
constexpr auto kOriginalDebtorAccountId = numbered<183, 184>(G44);
constexpr auto kOriginalDebtorAccountOther = numbered<185>(G29);
constexpr auto kOriginalDebtorAgent = numbered<187>(G27);
constexpr auto kOriginalAgentBic = numbered<188>(G45);
constexpr auto kOriginalAgentOther = numbered<189>(G32);
constexpr auto kOriginalAgentProprietary = numbered<191>(G46);
constexpr auto kOriginalAgentUnifi = numbered<188, 191>(G47);
constexpr auto kOriginalAgentOtherId = numbered<190>(G29);
constexpr auto kOriginalAgentProprietaryId = numbered<192>(G29);
constexpr auto kTxScheme = numbered<195>(G30);
// clang-format on

using CreditorScheme = SchemeIdentificationRules<139>;
using OriginalCreditorScheme = SchemeIdentificationRules<172>;
using TransactionCreditorScheme = SchemeIdentificationRules<195>;
using DebtorAccount = CounterpartyAccountRules<305>;
using Purpose = PurposeRules<353>;

// An unknown namespace is read by the new-format rules; ZKA007, the other
// variant of the newest group, never gets past the direct-debit root.
constexpr PaymentTypeGrammars kPaymentTypes{.newest = kPaymentTypeNew.data(),
                                            .newFormat = kPaymentTypeNew.data(),
                                            .zka002 = kPaymentTypeZka002.data(),
                                            .dsgv = kPaymentTypeShort.data(),
                                            .zka = kPaymentTypeShort.data(),
                                            .unifi = kPaymentTypeUnifi.data()};
// DSGV and ZKA share the short table, as they do at payment level.
constexpr PaymentTypeGrammars kTxPaymentTypes{.newest = kTxPaymentTypeNew.data(),
                                              .newFormat = kTxPaymentTypeNew.data(),
                                              .zka002 = kTxPaymentTypeZka002.data(),
                                              .dsgv = kTxPaymentTypeShort.data(),
                                              .zka = kTxPaymentTypeShort.data(),
                                              .unifi = kTxPaymentTypeUnifi.data()};

// Picks the children allowed below the original debtor agent's institution element. The variants
// differ in how the agent is identified: by BIC (188), by an element at 189 with its value at 190,
// or by one at 191 with its value at 192. UNIFI accepts both 188 and 191. An unknown namespace
// gets the BIC table instead of an error.
const GrammarRow* originalAgentGrammar(SepaVariant variant)
{
    switch (variant) {
    case VARIANT_ZKA006:
    case VARIANT_ZKA005:
    case VARIANT_UNKNOWN:
        return kOriginalAgentBic.data();
    case VARIANT_ZKA004:
    case VARIANT_ZKA003:
        return kOriginalAgentOther.data();
    case VARIANT_ZKA002:
    case VARIANT_DSGV:
    case VARIANT_ZKA:
        return kOriginalAgentProprietary.data();
    case VARIANT_UNIFI:
        return kOriginalAgentUnifi.data();
    // No grammar can be returned here, so this branch relies on raiseUnknownVariant not returning.
    // A variant added to the enumeration needs its own case above.
    default:
        ElementRules::raiseUnknownVariant(variant);
    }
}

} // namespace

// Routes the current element by id range. The message rules are asked first; of the rest, 59 to
// 147 are payment information and 148 to 493 transactions. Other ids are ignored, and the results
// of the two dispatch methods are not looked at, so an id that no rule takes passes silently.
void DirectDebitXmlHandler::dispatchElement(Walk& walk, SaxElement& element)
{
    const int32_t id = walk.currentElementId();
    if (MessageRules::covers(id)) {
        dispatchMessage(walk, id, element,
                        {isNewFormatDirectDebit(walk.variant), isOldFormat(walk.variant),
                         kNewRoot.data(), kOldRoot.data()});
        return;
    }
    if (id >= 59 && id < 148) {
        dispatchPaymentInformation(walk, id);
        return;
    }
    // Id 148 is a child in the payment-information table, yet it is handled on this side because
    // it opens a new transaction.
    if (id >= 148 && id <= 493) {
        dispatchTransaction(walk, id, element);
    }
}

// Handles one element between 59 and 147 and returns whether a rule took it. Subtrees and shared
// rules are tried before the switch, which holds the positions particular to this message. Except
// for 59, the ids rely on paymentInformation having been set by 59.
bool DirectDebitXmlHandler::dispatchPaymentInformation(Walk& walk, int32_t id)
{
    // Id 89 is held back so that it reaches its case below, where begin() hands the new party to
    // the subtree. From 90 on the subtree does the work itself, so 89 has to come first.
    if (ultimateCreditor.covers(id) && id != 89) {
        ultimateCreditor.dispatch(walk, id);
        return true;
    }
    // The chain stops at the first rule set that takes the id. The lambdas postpone creation: an
    // account or agent object is made only when the rules call for it, on whatever
    // paymentInformation is current then. CreditorScheme needs no member, since a fresh object
    // serves each call and the result leaves through the callback.
    if (dispatchPaymentInformationText(walk, id, paymentInformation) ||
        dispatchCovered(creditorAccount, walk, id,
                        [this] { return paymentInformation->createCreditorAccount(); }) ||
        dispatchCovered(creditorAgent, walk, id,
                        [this] { return paymentInformation->createCreditorAgent(); }) ||
        dispatchCovered(paymentType, walk, id) ||
        dispatchCovered(CreditorScheme{}, walk, id, [this](const PaymorphString& identification) {
            paymentInformation->setCreditorSchemeIdentification(identification);
        })) {
        return true;
    }
    switch (id) {
    case 59:
        // Each occurrence replaces the current payment information, so the ids that follow fill
        // the newest one.
        paymentInformation = document->addPaymentInformation();
        walk.pushGrammar(kPaymentInformation.data());
        break;
    case 61:
        // The payment method is compared with the expected value and not stored in the model.
        ElementRules::checkContent(walk.variant, walk.getText(), ElementRules::kDirectDebitMethod);
        break;
    case 65:
        // The shared payment-type rules write through this pointer, so it must be set before the
        // pushed grammar lets their ids 66 to 73 arrive.
        paymentType.information = paymentInformation->createPaymentTypeInformation();
        walk.pushGrammar(paymentTypeGrammar(walk.variant, kPaymentTypes));
        break;
    case 70:
        // The sequence type is handled here although its id lies between the shared ids 66 and 71;
        // it uses the object those rules hold.
        paymentType.information->setSequenceType(walk.getText());
        break;
    case 74:
        paymentInformation->setRequestedCollectionDate(walk.getText());
        break;
    case 75:
        creditor = paymentInformation->createCreditor();
        walk.pushGrammar(kCreditor.data());
        break;
    case 76:
        creditor->setName(walk.getText());
        break;
    case 77:
        creditorAddress = creditor->createPostalAddress();
        // Three address layouts exist, and all of them number their children 78 and 79, so the two
        // cases below serve every variant.
        walk.pushGrammar(chooseByFormat(walk.variant, kCreditorAddressNew.data(),
                                        kCreditorAddressOld.data(), kCreditorAddressUnifi.data()));
        break;
    case 78:
        creditorAddress->setCountry(walk.getText());
        break;
    case 79:
        // Lines are added, not set, so a repeated element extends the address.
        creditorAddress->addAddressLine(walk.getText());
        break;
    case 89:
        ultimateCreditor.begin(walk, paymentInformation->createUltimateCreditor());
        break;
    case 137:
        paymentInformation->setChargeBearer(walk.getText());
        break;
    case 138:
        // Nothing is created at this level. The identification found deeper down comes back
        // through the CreditorScheme callback above.
        walk.pushGrammar(kSchemeId.data());
        break;
    default:
        return false;
    }
    return true;
}

// Handles one element from 148 up and returns whether a rule took it. The range checks run from
// special to general: mandate ids first, then agent, parties and remittance, and last the small
// shared rules and the switch.
bool DirectDebitXmlHandler::dispatchTransaction(Walk& walk, int32_t id, SaxElement& element)
{
    // The mandate's answer is final: an id in this range that it does not take is not offered to
    // the rules below.
    if (id >= 164 && id <= 203) {
        return dispatchMandate(walk, id);
    }
    if (dispatchCovered(debtorAgent, walk, id,
                        [this] { return transaction->createDebtorAgent(); })) {
        return true;
    }
    // The strict comparison lets 204 itself through to the switch, where begin() supplies the
    // party. For example, 204 creates the ultimate creditor and 205 is then passed to its subtree.
    // Ids 257 and 308 work the same way.
    if (id > 204 && transactionUltimateCreditor.covers(id)) {
        transactionUltimateCreditor.dispatch(walk, id);
        return true;
    }
    if (id > 257 && debtor.covers(id)) {
        debtor.dispatch(walk, id);
        return true;
    }
    if (id > 308 && ultimateDebtor.covers(id)) {
        ultimateDebtor.dispatch(walk, id);
        return true;
    }
    // No upper bound is needed, as dispatchElement lets nothing above 493 through.
    if (id >= 355) {
        return dispatchRemittance(walk, id, element, transaction,
                                  isNewFormatDirectDebit(walk.variant));
    }
    // Account and purpose rules are temporaries without state of their own; the IBAN reaches the
    // current transaction through the callback.
    if (dispatchCovered(paymentIdentification, walk, id, transaction) ||
        dispatchCovered(transactionPaymentType, walk, id) ||
        dispatchCovered(
            DebtorAccount{}, walk, id,
            [this](const PaymorphString& iban) { transaction->setDebtorAccount(iban); }) ||
        dispatchCovered(Purpose{}, walk, id, transaction)) {
        return true;
    }
    switch (id) {
    case 148:
        // A new transaction becomes current here, and the rules for its children write to it until
        // the next 148.
        transaction = paymentInformation->addTransactionInformation();
        walk.pushGrammar(kTransaction.data());
        break;
    case 152:
        transactionPaymentType.information = transaction->createPaymentTypeInformation();
        walk.pushGrammar(paymentTypeGrammar(walk.variant, kTxPaymentTypes));
        break;
    case 157:
        transactionPaymentType.information->setSequenceType(walk.getText());
        break;
    case 161:
        // Unlike the plain text cases, the amount rule also receives the element itself.
        dispatchInstructedAmount(walk, element, transaction);
        break;
    case 162:
        transaction->setChargeBearer(walk.getText());
        break;
    case 163:
        // This object must exist before id 164, since the mandate is created from it.
        directDebit = transaction->createDirectDebitTransaction();
        walk.pushGrammar(kDirectDebit.data());
        break;
    case 204:
        transactionUltimateCreditor.begin(walk, transaction->createUltimateCreditor());
        break;
    case 257:
        debtor.begin(walk, transaction->createDebtor());
        break;
    case 308:
        ultimateDebtor.begin(walk, transaction->createUltimateDebtor());
        break;
    default:
        return false;
    }
    return true;
}

// Handles ids 164 to 203, everything below the direct-debit element. Objects are created down the
// chain directDebit, mandate, amendment, and each grammar is pushed together with the object its
// children fill, so a child id does not arrive before its target is set.
bool DirectDebitXmlHandler::dispatchMandate(Walk& walk, int32_t id)
{
    // Two scheme blocks of nine ids each lie in this range, 172 to 180 and 195 to 203. They are
    // read by the same rules but end in different objects: the first in the amendment's original
    // scheme, the second in the direct debit.
    if (dispatchCovered(OriginalCreditorScheme{}, walk, id,
                        [this](const PaymorphString& identification) {
                            originalCreditorScheme->setIdentification(identification);
                        }) ||
        dispatchCovered(TransactionCreditorScheme{}, walk, id,
                        [this](const PaymorphString& identification) {
                            directDebit->setCreditorSchemeIdentification(identification);
                        })) {
        return true;
    }
    switch (id) {
    case 164:
        mandate = directDebit->createMandateRelatedInformation();
        walk.pushGrammar(kMandate.data());
        break;
    case 165:
        mandate->setMandateIdentification(walk.getText());
        break;
    case 166:
        mandate->setDateOfSignature(walk.getText());
        break;
    case 167:
        mandate->setAmendmentIndicator(walk.getText());
        break;
    case 168:
        amendment = mandate->createAmendmentInformationDetails();
        walk.pushGrammar(kAmendment.data());
        break;
    case 169:
        amendment->setOriginalMandateIdentification(walk.getText());
        break;
    case 170:
        // This one object takes the name from 171 and the identification from the scheme rules
        // that begin at 172.
        originalCreditorScheme = amendment->createOriginalCreditorSchemeIdentification();
        walk.pushGrammar(kOriginalScheme.data());
        break;
    case 171:
        originalCreditorScheme->setName(walk.getText());
        break;
    case 181:
        walk.pushGrammar(kOriginalDebtorAccount.data());
        break;
    case 182:
        // The object is created at the inner element 182, not at 181, so an account element
        // without that child leaves no original account in the amendment. Ids 186 and 187 divide
        // the work for the agent in the same way.
        originalDebtorAccount = amendment->createOriginalDebtorAccount();
        walk.pushGrammar(kOriginalDebtorAccountId.data());
        break;
    case 183:
        originalDebtorAccount->setIBAN(walk.getText());
        break;
    case 184:
        walk.pushGrammar(kOriginalDebtorAccountOther.data());
        break;
    case 185:
        originalDebtorAccount->setOther(walk.getText());
        break;
    case 186:
        walk.pushGrammar(kOriginalDebtorAgent.data());
        break;
    case 187:
        originalDebtorAgent = amendment->createOriginalDebtorAgent();
        // The variant decides which of 188, 189 and 191 can follow.
        walk.pushGrammar(originalAgentGrammar(walk.variant));
        break;
    case 188:
        originalDebtorAgent->setBIC(walk.getText());
        break;
    case 189:
        walk.pushGrammar(kOriginalAgentOtherId.data());
        break;
    case 190:
    // Both ways of writing a non-BIC identification, 189 with 190 and 191 with 192, end in the
    // same model field, so the variant's spelling is not kept.
    case 192:
        originalDebtorAgent->setOther(walk.getText());
        break;
    case 191:
        walk.pushGrammar(kOriginalAgentProprietaryId.data());
        break;
    case 193:
        mandate->setElectronicSignature(walk.getText());
        break;
    case 194:
        walk.pushGrammar(kTxScheme.data());
        break;
    default:
        return false;
    }
    return true;
}

// Collects the tables with the path at which each is used. A path appears several times when
// variants have different tables for it. The list is kept by hand, so a table added to the
// dispatch code has to be entered here as well.
std::vector<ReaderGrammar> DirectDebitXmlHandler::grammars()
{
    using CreditorAccount = decltype(DirectDebitXmlHandler::creditorAccount);
    using CreditorAgent = decltype(DirectDebitXmlHandler::creditorAgent);
    using DebtorAgent = decltype(DirectDebitXmlHandler::debtorAgent);
    using PaymentType = decltype(DirectDebitXmlHandler::paymentType);
    using PaymentId = decltype(DirectDebitXmlHandler::paymentIdentification);
    using TxPaymentType = decltype(DirectDebitXmlHandler::transactionPaymentType);
    std::vector<ReaderGrammar> out;
    {
        // clang-format off
        const ReaderGrammar own[] = {
            {"PmtInf", kPaymentInformation.data()},
            {"PmtInf/PmtTpInf", kPaymentTypeNew.data()}, {"PmtInf/PmtTpInf", kPaymentTypeZka002.data()},
            {"PmtInf/PmtTpInf", kPaymentTypeShort.data()}, {"PmtInf/PmtTpInf", kPaymentTypeUnifi.data()},
            {"PmtInf/PmtTpInf/SvcLvl", PaymentType::kServiceLevel.data()},
            {"PmtInf/PmtTpInf/LclInstrm", PaymentType::kLocalInstrument.data()},
            {"PmtInf/PmtTpInf/CtgyPurp", PaymentType::kCategoryPurpose.data()}, {"PmtInf/Cdtr", kCreditor.data()},
            {"PmtInf/Cdtr/PstlAdr", kCreditorAddressNew.data()}, {"PmtInf/Cdtr/PstlAdr", kCreditorAddressOld.data()},
            {"PmtInf/Cdtr/PstlAdr", kCreditorAddressUnifi.data()}, {"PmtInf/CdtrAcct", CreditorAccount::kAccount.data()},
            {"PmtInf/CdtrAcct/Id", CreditorAccount::kAccountId.data()}, {"PmtInf/CdtrAgt", CreditorAgent::kAgent.data()},
            {"PmtInf/CdtrAgt/FinInstnId", CreditorAgent::kInstitution.data()},
            {"PmtInf/CdtrAgt/FinInstnId/Othr", CreditorAgent::kOther.data()},
            {"PmtInf/CdtrSchmeId", kSchemeId.data()},
            {"DrctDbtTxInf", kTransaction.data()}, {"DrctDbtTxInf/PmtId", PaymentId::kGrammar.data()},
            {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeNew.data()}, {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeZka002.data()},
            {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeShort.data()}, {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeUnifi.data()},
            {"DrctDbtTxInf/PmtTpInf/SvcLvl", TxPaymentType::kServiceLevel.data()},
            {"DrctDbtTxInf/PmtTpInf/LclInstrm", TxPaymentType::kLocalInstrument.data()},
            {"DrctDbtTxInf/PmtTpInf/CtgyPurp", TxPaymentType::kCategoryPurpose.data()},
            {"DrctDbtTx", kDirectDebit.data()}, {"MndtRltdInf", kMandate.data()}, {"AmdmntInfDtls", kAmendment.data()},
            {"OrgnlCdtrSchmeId", kOriginalScheme.data()},
            {"OrgnlDbtrAcct", kOriginalDebtorAccount.data()}, {"OrgnlDbtrAcct/Id", kOriginalDebtorAccountId.data()},
            {"OrgnlDbtrAcct/Id/Othr", kOriginalDebtorAccountOther.data()},
            {"OrgnlDbtrAgt", kOriginalDebtorAgent.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentBic.data()}, {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentOther.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentProprietary.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentUnifi.data()},
            {"OrgnlDbtrAgt/FinInstnId/Othr", kOriginalAgentOtherId.data()},
            {"OrgnlDbtrAgt/FinInstnId/PrtryId", kOriginalAgentProprietaryId.data()},
            {"DrctDbtTx/CdtrSchmeId", kTxScheme.data()},
            {"DbtrAgt", DebtorAgent::kAgent.data()}, {"DbtrAgt/FinInstnId", DebtorAgent::kInstitution.data()},
            {"DbtrAgt/FinInstnId/Othr", DebtorAgent::kOther.data()}, {"DbtrAcct", DebtorAccount::kAccount.data()},
            {"DbtrAcct/Id", DebtorAccount::kAccountId.data()}, {"Purp", Purpose::kGrammar.data()},
        };
        // clang-format on
        addMessageGrammars(out, kNewRoot.data(), kOldRoot.data());
        // The local array is copied, but its row pointers remain valid because the tables have
        // static storage.
        out.insert(out.end(), std::begin(own), std::end(own));
        // Taking the type from the member keeps the subtree's start id and layout in one place, so
        // these entries follow a change to the member's declaration.
        addPartyGrammars<decltype(DirectDebitXmlHandler::ultimateCreditor)>(out,
                                                                            "PmtInf/UltmtCdtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::transactionUltimateCreditor)>(
            out, "DrctDbtTxInf/UltmtCdtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::debtor)>(out, "DrctDbtTxInf/Dbtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::ultimateDebtor)>(out,
                                                                          "DrctDbtTxInf/UltmtDbtr");
        // The three scheme blocks use one rule template with different start ids, so each is
        // listed under its own path.
        CreditorScheme::addSchemeGrammars(out, "PmtInf/CdtrSchmeId/Id");
        OriginalCreditorScheme::addSchemeGrammars(out, "OrgnlCdtrSchmeId/Id");
        TransactionCreditorScheme::addSchemeGrammars(out, "DrctDbtTx/CdtrSchmeId/Id");
        addRemittanceGrammars(out);
    }
    return out;
}

} // namespace Paymorph
