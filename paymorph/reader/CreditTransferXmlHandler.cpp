/*
 * Turns the elements of a credit-transfer message into model objects, driven by numeric element
 * ids. Each container's rule creates its model object, keeps it as the current one and pushes the
 * grammar that numbers its children; the rules of those children then write into the current
 * object. dispatchElement() splits the ids into message, payment information and transaction, and
 * rule sets for parties, accounts and agents take their own ranges. The ids in the grammars and in
 * the switches must therefore agree. The variant chooses among grammars where the formats differ.
 */
#include "reader/CreditTransferXmlHandler.h"

#include "reader/ElementRules.h"
#include "reader/RuleDispatch.h"
#include "reader/TransactionRules.h"
#include "reader/VariantGroups.h"
#include "xml/StructuredSaxHandler.h"

#include <iterator>
#include <vector>

namespace Paymorph {

using namespace Catalogue;

namespace {

// clang-format off
constexpr auto kNewRoot = numbered<3>(G62);
// Both roots give their child the same id, 3, so the message rules need no second set of cases for
// the old format.
constexpr auto kOldRoot = numbered<3>(G63);
// The gaps belong to nested elements: 65 is followed by 74 because the payment-type grammars below
// use 66, 67, 69, 71 and 72 for its children.
constexpr auto kPaymentInformation =
    numbered<60, 61, 62, 63, 64, 65, 74, 75, 123, 127, 132, 180, 181>(G64);
constexpr auto kPaymentTypeFull = numbered<66, 67, 69, 72>(G65);
constexpr auto kPaymentTypeNew = numbered<66, 67, 72>(G66);
constexpr auto kPaymentTypeZka002 = numbered<66, 67, 71>(G67);
// Id 66 is missing here, so the instruction priority rule is not reached through this grammar.
constexpr auto kPaymentTypeShort = numbered<67>(G68);
constexpr auto kPaymentTypeUnifi = numbered<66, 67, 69, 71>(G69);

constexpr auto kTransaction =
    numbered<182, 185, 193, 195, 196, 244, 247, 295, 298, 346, 348>(G70);
constexpr auto kTxPaymentTypeFull = numbered<186, 188, 191>(G71);
constexpr auto kTxPaymentTypeNew = numbered<186, 191>(G72);
constexpr auto kTxPaymentTypeZka002 = numbered<186, 190>(G73);
// Uses the same shape as kPaymentTypeShort but numbers it 186 instead of 67, so the id alone tells
// a transaction's payment type from that of the block.
constexpr auto kTxPaymentTypeShort = numbered<186>(G68);
constexpr auto kTxPaymentTypeNone = fixed(G52);
constexpr auto kTxPaymentTypeUnifi = numbered<186, 188, 190>(G74);
constexpr auto kAmount = numbered<194>(G75);
constexpr auto kCreditorAgent = numbered<245>(G27);
constexpr auto kCreditorAgentInstitution = numbered<246>(G76);
// clang-format on

using CreditorAccount = CounterpartyAccountRules<295>;
using Purpose = PurposeRules<346>;

// Only ZKA007 and the variant of an unknown namespace, which is read by the
// newest rules, carry a local instrument in their payment types; the payment
// type of a ZKA transaction takes no children.
constexpr PaymentTypeGrammars kPaymentTypes{.newest = kPaymentTypeFull.data(),
                                            .newFormat = kPaymentTypeNew.data(),
                                            .zka002 = kPaymentTypeZka002.data(),
                                            .dsgv = kPaymentTypeShort.data(),
                                            .zka = kPaymentTypeShort.data(),
                                            .unifi = kPaymentTypeUnifi.data()};
constexpr PaymentTypeGrammars kTxPaymentTypes{.newest = kTxPaymentTypeFull.data(),
                                              .newFormat = kTxPaymentTypeNew.data(),
                                              .zka002 = kTxPaymentTypeZka002.data(),
                                              .dsgv = kTxPaymentTypeShort.data(),
                                              .zka = kTxPaymentTypeNone.data(),
                                              .unifi = kTxPaymentTypeUnifi.data()};

} // namespace

void CreditTransferXmlHandler::dispatchElement(Walk& walk, SaxElement& element)
{
    // The id decides everything from here on. Id 194, for example, misses the range 59 to 180,
    // falls into 181 to 486 and ends at the instructed amount.
    const int32_t id = walk.currentElementId();
    if (MessageRules::covers(id)) {
        // Both root grammars are passed along with the two format flags, since the root to push
        // depends on the variant.
        dispatchMessage(walk, id, element,
                        {isNewFormat(walk.variant), isOldFormat(walk.variant), kNewRoot.data(),
                         kOldRoot.data()});
        return;
    }
    // The result is dropped here and below: an id without a rule of its own changes nothing in the
    // model.
    if (id >= 59 && id <= 180) {
        dispatchPaymentInformation(walk, id);
        return;
    }
    if (id >= 181 && id <= 486) {
        dispatchTransaction(walk, id, element);
    }
}

bool CreditTransferXmlHandler::dispatchPaymentInformation(Walk& walk, int32_t id)
{
    // Id 75 itself must fall through to the switch, where begin() gives the rules a new debtor.
    // Without the lower bound the party rules could take the start element and write into the
    // party of an earlier block. Id 132 is held back below for the same reason.
    if (id > 75 && debtor.covers(id)) {
        debtor.dispatch(walk, id);
        return true;
    }
    if (id > 132 && ultimateDebtor.covers(id)) {
        ultimateDebtor.dispatch(walk, id);
        return true;
    }
    // The chain stops at the first rule set that takes the id. The create calls are passed as
    // lambdas so that a child comes into being when its rule asks for it, not on each element that
    // passes through here.
    if (dispatchPaymentInformationText(walk, id, paymentInformation) ||
        dispatchCovered(debtorAccount, walk, id,
                        [this] { return paymentInformation->createDebtorAccount(); }) ||
        dispatchCovered(debtorAgent, walk, id,
                        [this] { return paymentInformation->createDebtorAgent(); }) ||
        dispatchCovered(paymentType, walk, id)) {
        return true;
    }
    switch (id) {
    case 59:
        // Becomes the target of the following ids up to 180, and transactions are added to it,
        // until the next block replaces it.
        paymentInformation = document->addPaymentInformation();
        walk.pushGrammar(kPaymentInformation.data());
        break;
    case 61:
        // The method is checked against the expected content but not stored in the model.
        ElementRules::checkContent(walk.variant, walk.getText(),
                                   ElementRules::kCreditTransferMethod);
        break;
    case 65:
        // The object must be in place before any child arrives, because the rule for id 66 writes
        // through this pointer.
        paymentType.information = paymentInformation->createPaymentTypeInformation();
        walk.pushGrammar(paymentTypeGrammar(walk.variant, kPaymentTypes));
        break;
    case 66:
        paymentType.information->setInstructionPriority(walk.getText());
        break;
    case 74:
        paymentInformation->setRequestedExecutionDate(walk.getText());
        break;
    case 75:
        debtor.begin(walk, paymentInformation->createDebtor());
        break;
    case 132:
        ultimateDebtor.begin(walk, paymentInformation->createUltimateDebtor());
        break;
    case 180:
        paymentInformation->setChargeBearer(walk.getText());
        break;
    default:
        // Tells the caller that no rule matched.
        return false;
    }
    return true;
}

bool CreditTransferXmlHandler::dispatchTransaction(Walk& walk, int32_t id, SaxElement& element)
{
    // As with the debtor above, the start ids 196, 247 and 298 are left to the switch, which
    // begins a new party for the current transaction.
    if (id > 196 && transactionUltimateDebtor.covers(id)) {
        transactionUltimateDebtor.dispatch(walk, id);
        return true;
    }
    if (id > 247 && creditor.covers(id)) {
        creditor.dispatch(walk, id);
        return true;
    }
    if (id > 298 && ultimateCreditor.covers(id)) {
        ultimateCreditor.dispatch(walk, id);
        return true;
    }
    // The ids from 348 on belong to the remittance, so this range must be split off before the
    // switch, which has no cases for it.
    if (id >= 348) {
        return dispatchRemittance(walk, id, element, transaction, isNewFormat(walk.variant));
    }
    // The creditor account and the purpose use temporary rule objects, since they carry nothing
    // from one element to the next: the IBAN goes straight into the transaction. The debtor
    // account is a member because its object must last from the start element to its children.
    if (dispatchCovered(paymentIdentification, walk, id, transaction) ||
        dispatchCovered(transactionPaymentType, walk, id) ||
        dispatchCovered(
            CreditorAccount{}, walk, id,
            [this](const PaymorphString& iban) { transaction->setCreditorAccount(iban); }) ||
        dispatchCovered(Purpose{}, walk, id, transaction)) {
        return true;
    }
    switch (id) {
    case 181:
        // Id 181 is a child in the payment information grammar, so the block it is added to
        // already exists.
        transaction = paymentInformation->addTransactionInformation();
        walk.pushGrammar(kTransaction.data());
        break;
    case 185:
        transactionPaymentType.information = transaction->createPaymentTypeInformation();
        walk.pushGrammar(paymentTypeGrammar(walk.variant, kTxPaymentTypes));
        break;
    case 193:
        walk.pushGrammar(kAmount.data());
        break;
    case 194:
        dispatchInstructedAmount(walk, element, transaction);
        break;
    case 195:
        transaction->setChargeBearer(walk.getText());
        break;
    case 196:
        transactionUltimateDebtor.begin(walk, transaction->createUltimateDebtor());
        break;
    case 244:
        // Ids 244 and 245 merely open the next level; the text at 246 is stored directly in the
        // transaction, without an agent object like the debtor's.
        walk.pushGrammar(kCreditorAgent.data());
        break;
    case 245:
        walk.pushGrammar(kCreditorAgentInstitution.data());
        break;
    case 246:
        transaction->setCreditorAgent(walk.getText());
        break;
    case 247:
        creditor.begin(walk, transaction->createCreditor());
        break;
    case 298:
        ultimateCreditor.begin(walk, transaction->createUltimateCreditor());
        break;
    default:
        return false;
    }
    return true;
}

// Lists each grammar with the element path it serves. A path may appear more than once:
// PmtInf/PmtTpInf has five entries, one for each distinct grammar that a variant can select. A new
// grammar constant has to be added here by hand. The stored pointers stay valid because the
// grammars have static storage.
std::vector<ReaderGrammar> CreditTransferXmlHandler::grammars()
{
    using DebtorAccount = decltype(CreditTransferXmlHandler::debtorAccount);
    using DebtorAgent = decltype(CreditTransferXmlHandler::debtorAgent);
    using PaymentType = decltype(CreditTransferXmlHandler::paymentType);
    using PaymentId = decltype(CreditTransferXmlHandler::paymentIdentification);
    using TxPaymentType = decltype(CreditTransferXmlHandler::transactionPaymentType);
    // clang-format off
    const ReaderGrammar own[] = {
        {"PmtInf", kPaymentInformation.data()},
        {"PmtInf/PmtTpInf", kPaymentTypeFull.data()}, {"PmtInf/PmtTpInf", kPaymentTypeNew.data()},
        {"PmtInf/PmtTpInf", kPaymentTypeZka002.data()}, {"PmtInf/PmtTpInf", kPaymentTypeShort.data()},
        {"PmtInf/PmtTpInf", kPaymentTypeUnifi.data()},
        {"PmtInf/PmtTpInf/SvcLvl", PaymentType::kServiceLevel.data()},
        {"PmtInf/PmtTpInf/LclInstrm", PaymentType::kLocalInstrument.data()},
        {"PmtInf/PmtTpInf/CtgyPurp", PaymentType::kCategoryPurpose.data()},
        {"PmtInf/DbtrAcct", DebtorAccount::kAccount.data()}, {"PmtInf/DbtrAcct/Id", DebtorAccount::kAccountId.data()},
        {"PmtInf/DbtrAgt", DebtorAgent::kAgent.data()}, {"PmtInf/DbtrAgt/FinInstnId", DebtorAgent::kInstitution.data()},
        {"PmtInf/DbtrAgt/FinInstnId/Othr", DebtorAgent::kOther.data()},
        {"CdtTrfTxInf", kTransaction.data()}, {"CdtTrfTxInf/PmtId", PaymentId::kGrammar.data()},
        {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeFull.data()}, {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeNew.data()},
        {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeZka002.data()}, {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeShort.data()},
        {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeNone.data()}, {"CdtTrfTxInf/PmtTpInf", kTxPaymentTypeUnifi.data()},
        {"CdtTrfTxInf/PmtTpInf/SvcLvl", TxPaymentType::kServiceLevel.data()},
        {"CdtTrfTxInf/PmtTpInf/LclInstrm", TxPaymentType::kLocalInstrument.data()},
        {"CdtTrfTxInf/PmtTpInf/CtgyPurp", TxPaymentType::kCategoryPurpose.data()},
        {"CdtTrfTxInf/Amt", kAmount.data()}, {"CdtTrfTxInf/CdtrAgt", kCreditorAgent.data()},
        {"CdtTrfTxInf/CdtrAgt/FinInstnId", kCreditorAgentInstitution.data()},
        {"CdtTrfTxInf/CdtrAcct", CreditorAccount::kAccount.data()},
        {"CdtTrfTxInf/CdtrAcct/Id", CreditorAccount::kAccountId.data()}, {"Purp", Purpose::kGrammar.data()},
    };
    // clang-format on
    std::vector<ReaderGrammar> out;
    addMessageGrammars(out, kNewRoot.data(), kOldRoot.data());
    // Copies the entries, since the local table ends with this call.
    out.insert(out.end(), std::begin(own), std::end(own));
    // The party rules are shared templates, so each of the five parties adds its own numbering
    // under its own path.
    addPartyGrammars<decltype(CreditTransferXmlHandler::debtor)>(out, "PmtInf/Dbtr");
    addPartyGrammars<decltype(CreditTransferXmlHandler::ultimateDebtor)>(out, "PmtInf/UltmtDbtr");
    addPartyGrammars<decltype(CreditTransferXmlHandler::transactionUltimateDebtor)>(
        out, "CdtTrfTxInf/UltmtDbtr");
    addPartyGrammars<decltype(CreditTransferXmlHandler::creditor)>(out, "CdtTrfTxInf/Cdtr");
    addPartyGrammars<decltype(CreditTransferXmlHandler::ultimateCreditor)>(out,
                                                                           "CdtTrfTxInf/UltmtCdtr");
    addRemittanceGrammars(out);
    return out;
}

} // namespace Paymorph
