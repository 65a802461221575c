#include "reader/DirectDebitXmlHandler.h"

#include "base/SepaParseException.h"
#include "reader/ElementRules.h"
#include "reader/VariantGroups.h"
#include "xml/StructuredSaxHandler.h"

#include <iterator>
#include <vector>

namespace Paymorph {

using namespace Catalogue;

namespace {

constexpr GrammarRow kRootGrammar[] = {{ComplexWithEnd, 1, 1, "Document", 2},
                                       {EndOfList, 0, 0, nullptr, 0}};

// clang-format off
constexpr auto kNewRoot = numbered(G1, {3});
constexpr auto kOldRoot = numbered(G2, {3});
constexpr auto kMessage = numbered(G3, {GroupHeaderRules::kGroupHeader, 59});
constexpr auto kPaymentInformation =
    numbered(G17, {60, 61, 62, 63, 64, 65, 74, 75, 80, 84, 89, 137, 138, 148});
constexpr auto kPaymentTypeNew = numbered(G18, {66, 68, 70, 72});
constexpr auto kPaymentTypeZka002 = numbered(G19, {66, 68, 70, 71});
constexpr auto kPaymentTypeShort = numbered(G20, {66, 70});
constexpr auto kPaymentTypeUnifi = numbered(G21, {66, 68, 70, 71});
constexpr auto kServiceLevel = numbered(G22, {67});
constexpr auto kLocalInstrument = numbered(G22, {69});
constexpr auto kCategoryPurpose = numbered(G23, {71});
constexpr auto kCreditor = numbered(G24, {76, 77});
constexpr auto kCreditorAddressNew = numbered(G6, {78, 79});
constexpr auto kCreditorAddressOld = numbered(G7, {79, 78});
constexpr auto kCreditorAddressUnifi = numbered(G8, {79, 78});
constexpr auto kCreditorAccount = numbered(G25, {81, 83});
constexpr auto kCreditorAccountId = numbered(G26, {82});
constexpr auto kCreditorAgent = numbered(G27, {85});
constexpr auto kCreditorAgentInstitution = numbered(G28, {86, 87});
constexpr auto kCreditorAgentOther = numbered(G29, {88});
constexpr auto kSchemeId = numbered(G30, {139});
constexpr auto kSchemeIdId = numbered(G31, {140});
constexpr auto kSchemePrivateNew = numbered(G32, {141});
constexpr auto kSchemePrivateOld = numbered(G33, {145});
constexpr auto kSchemePrivateUnifi = numbered(G34, {145});
constexpr auto kSchemeOther = numbered(G35, {142, 143});
constexpr auto kSchemeName = numbered(G36, {144});
constexpr auto kSchemeOtherOld = numbered(G61, {146, 147});

constexpr auto kTransaction =
    numbered(G37, {149, 152, 161, 162, 163, 204, 252, 257, 305, 308, 353, 355});
constexpr auto kPaymentId = numbered(G38, {150, 151});
constexpr auto kTxPaymentTypeNew = numbered(G18, {153, 155, 157, 159});
constexpr auto kTxPaymentTypeZka002 = numbered(G19, {153, 155, 157, 158});
constexpr auto kTxPaymentTypeShort = numbered(G20, {153, 157});
constexpr auto kTxPaymentTypeUnifi = numbered(G21, {153, 155, 157, 158});
constexpr auto kTxServiceLevel = numbered(G22, {154});
constexpr auto kTxLocalInstrument = numbered(G22, {156});
constexpr auto kTxCategoryPurpose = numbered(G23, {158});
constexpr auto kDirectDebit = numbered(G39, {164, 194});
constexpr auto kMandate = numbered(G40, {165, 166, 167, 168, 193});
constexpr auto kAmendment = numbered(G41, {169, 170, 181, 186});
constexpr auto kOriginalScheme = numbered(G42, {171, 172});
constexpr auto kOriginalSchemeId = numbered(G31, {173});
constexpr auto kOriginalSchemePrivateNew = numbered(G32, {174});
constexpr auto kOriginalSchemePrivateOld = numbered(G33, {178});
constexpr auto kOriginalSchemePrivateUnifi = numbered(G34, {178});
constexpr auto kOriginalSchemeOther = numbered(G35, {175, 176});
constexpr auto kOriginalSchemeName = numbered(G36, {177});
constexpr auto kOriginalSchemeOtherOld = numbered(G61, {179, 180});
constexpr auto kOriginalDebtorAccount = numbered(G43, {182});
constexpr auto kOriginalDebtorAccountId = numbered(G44, {183, 184});
constexpr auto kOriginalDebtorAccountOther = numbered(G29, {185});
constexpr auto kOriginalDebtorAgent = numbered(G27, {187});
constexpr auto kOriginalAgentBic = numbered(G45, {188});
constexpr auto kOriginalAgentOther = numbered(G32, {189});
constexpr auto kOriginalAgentProprietary = numbered(G46, {191});
constexpr auto kOriginalAgentUnifi = numbered(G47, {188, 191});
constexpr auto kOriginalAgentOtherId = numbered(G29, {190});
constexpr auto kOriginalAgentProprietaryId = numbered(G29, {192});
constexpr auto kTxScheme = numbered(G30, {195});
constexpr auto kTxSchemeId = numbered(G31, {196});
constexpr auto kTxSchemePrivateNew = numbered(G32, {197});
constexpr auto kTxSchemePrivateOld = numbered(G33, {201});
constexpr auto kTxSchemePrivateUnifi = numbered(G34, {201});
constexpr auto kTxSchemeOther = numbered(G35, {198, 199});
constexpr auto kTxSchemeName = numbered(G36, {200});
constexpr auto kTxSchemeOtherOld = numbered(G61, {202, 203});
constexpr auto kDebtorAgent = numbered(G27, {253});
constexpr auto kDebtorAgentInstitution = numbered(G28, {254, 255});
constexpr auto kDebtorAgentOther = numbered(G29, {256});
constexpr auto kDebtorAccount = numbered(G43, {306});
constexpr auto kDebtorAccountId = numbered(G26, {307});
constexpr auto kPurpose = numbered(G22, {354});
constexpr auto kRemittance = numbered(G48, {356, 357});
constexpr auto kStructured = numbered(G49, {358, 364, 365, 371, 379, 436, 493});
constexpr auto kReferredDocument = numbered(G50, {359, 363});
constexpr auto kReferredDocumentType = numbered(G51, {360, 361, 362});
constexpr auto kCreditorReferenceNew = numbered(G54, {372, 378});
constexpr auto kCreditorReferenceOld = numbered(G55, {372, 378});
constexpr auto kCreditorReferenceType = numbered(G56, {373, 374, 375, 377});
constexpr auto kCodeOrProprietary = numbered(G22, {376});
// clang-format on

// Chooses among a grammar of the new-format variants, one of ZKA002, DSGV
// and ZKA, and one of UNIFI.
const GrammarRow* chooseByFormat(SepaVariant variant, const GrammarRow* newFormat,
                                 const GrammarRow* oldFormat, const GrammarRow* unifi)
{
    if (isNewFormatDirectDebit(variant)) {
        return newFormat;
    }
    if (variant == VARIANT_UNIFI) {
        return unifi;
    }
    if (isOldFormat(variant)) {
        return oldFormat;
    }
    ElementRules::raiseUnknownVariant(variant);
}

struct PaymentTypeGrammars {
    const GrammarRow* newFormat;
    const GrammarRow* zka002;
    const GrammarRow* shortForm;
    const GrammarRow* unifi;
};

const GrammarRow* paymentTypeGrammar(SepaVariant variant, const PaymentTypeGrammars& grammars)
{
    if (isNewFormatDirectDebit(variant)) {
        return grammars.newFormat;
    }
    switch (variant) {
    case VARIANT_ZKA002:
        return grammars.zka002;
    case VARIANT_DSGV:
    case VARIANT_ZKA:
        return grammars.shortForm;
    case VARIANT_UNIFI:
        return grammars.unifi;
    default:
        ElementRules::raiseUnknownVariant(variant);
    }
}

// The complex form of `CtgyPurp` exists only in the new-format variants.
void pushCategoryPurpose(DirectDebitXmlHandler::Walk& walk, const GrammarRow* grammar)
{
    if (!isNewFormatDirectDebit(walk.variant)) {
        throw SepaParseException(walk.variant, "SEPA variant cannot be parsed.");
    }
    walk.pushGrammar(grammar);
}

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
    default:
        ElementRules::raiseUnknownVariant(variant);
    }
}

bool takesReferredAmounts(SepaVariant variant) noexcept
{
    return variant == VARIANT_DSGV || variant == VARIANT_ZKA || variant == VARIANT_UNIFI;
}

template <class Subtree> void addPartyGrammars(auto& out, const char* position)
{
    using G = typename Subtree::Grammars;
    using I = typename Subtree::Identification;
    out.push_back({position, G::kParty.data()});
    if constexpr (requires { G::kAddressNew; }) {
        out.push_back({position, G::kAddressNew.data()});
        out.push_back({position, G::kAddressOld.data()});
        out.push_back({position, G::kAddressUnifi.data()});
    }
    if constexpr (requires { G::kAddressFull; }) {
        out.push_back({position, G::kAddressNone.data()});
        out.push_back({position, G::kAddressFull.data()});
        out.push_back({position, G::kAddressLines.data()});
    }
    for (const GrammarRow* rows :
         {I::kIdentification.data(), I::kOrganisation.data(), I::kProprietary.data(),
          I::kOrganisationOther.data(), I::kOrganisationSchemeName.data(), I::kPrivateNew.data(),
          I::kPrivateOld.data(), I::kBirth.data(), I::kPrivateOther.data(),
          I::kPrivateSchemeName.data()}) {
        out.push_back({position, rows});
    }
}

} // namespace

const GrammarRow* DirectDebitXmlHandler::getRootGrammar() const noexcept
{
    return kRootGrammar;
}

void DirectDebitXmlHandler::dispatchElement(Walk& walk, SaxElement& element)
{
    const int32_t id = walk.currentElementId();
    switch (id) {
    case 2:
        dispatchDocument(walk, element);
        return;
    case 3:
        document = DirectDebitDocument::create();
        document->setVariant(walk.variant);
        walk.pushGrammar(kMessage.data());
        return;
    default:
        break;
    }
    if (GroupHeaderRules::covers(id)) {
        groupHeader.dispatch(walk, id, document);
        return;
    }
    if (id >= 59 && id < 148) {
        dispatchPaymentInformation(walk, id);
        return;
    }
    if (id >= 148 && id <= 493) {
        dispatchTransaction(walk, id, element);
    }
}

void DirectDebitXmlHandler::dispatchDocument(Walk& walk, SaxElement& element)
{
    if (!walk.startFlag) {
        // The document is complete: a progressive parse stops here, and a
        // follow-on handler takes the rest of the stream.
        walk.delegate = followOnHandler;
        walk.continueFlag = false;
        walk.pushGrammar(kRootGrammar);
        return;
    }
    if (isNewFormatDirectDebit(walk.variant)) {
        walk.pushGrammar(kNewRoot.data());
    } else if (isOldFormat(walk.variant)) {
        walk.pushGrammar(kOldRoot.data());
    } else {
        PaymorphString message("Namespace '");
        message.append(element.getUri()).append("' cannot be mapped to any known SEPA variant.");
        throw SepaParseException(walk.variant, message);
    }
}

bool DirectDebitXmlHandler::dispatchPaymentInformation(Walk& walk, int32_t id)
{
    if (ultimateCreditor.covers(id) && id != 89) {
        ultimateCreditor.dispatch(walk, id);
        return true;
    }
    if (dispatchPaymentInformationText(walk, id, paymentInformation)) {
        return true;
    }
    switch (id) {
    case 59:
        paymentInformation = document->addPaymentInformation();
        walk.pushGrammar(kPaymentInformation.data());
        break;
    case 61:
        ElementRules::checkContent(walk.variant, walk.getText(), ElementRules::kDirectDebitMethod);
        break;
    case 65:
        paymentType = paymentInformation->createPaymentTypeInformation();
        walk.pushGrammar(
            paymentTypeGrammar(walk.variant, {kPaymentTypeNew.data(), kPaymentTypeZka002.data(),
                                              kPaymentTypeShort.data(), kPaymentTypeUnifi.data()}));
        break;
    case 66:
        walk.pushGrammar(kServiceLevel.data());
        break;
    case 67:
        paymentType->setServiceLevel(walk.getText());
        break;
    case 68:
        walk.pushGrammar(kLocalInstrument.data());
        break;
    case 69:
        paymentType->setLocalInstrument(walk.getText());
        break;
    case 70:
        paymentType->setSequenceType(walk.getText());
        break;
    case 71:
        paymentType->setCategoryPurpose(walk.getText());
        break;
    case 72:
        pushCategoryPurpose(walk, kCategoryPurpose.data());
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
        walk.pushGrammar(chooseByFormat(walk.variant, kCreditorAddressNew.data(),
                                        kCreditorAddressOld.data(), kCreditorAddressUnifi.data()));
        break;
    case 78:
        creditorAddress->setCountry(walk.getText());
        break;
    case 79:
        creditorAddress->addAddressLine(walk.getText());
        break;
    case 80:
        creditorAccount = paymentInformation->createCreditorAccount();
        walk.pushGrammar(kCreditorAccount.data());
        break;
    case 81:
        walk.pushGrammar(kCreditorAccountId.data());
        break;
    case 82:
        creditorAccount->setIBAN(walk.getText());
        break;
    case 83:
        creditorAccount->setCurrency(walk.getText());
        break;
    case 84:
        walk.pushGrammar(kCreditorAgent.data());
        break;
    case 85:
        creditorAgent = paymentInformation->createCreditorAgent();
        walk.pushGrammar(kCreditorAgentInstitution.data());
        break;
    case 86:
        creditorAgent->setBIC(walk.getText());
        break;
    case 87:
        walk.pushGrammar(kCreditorAgentOther.data());
        break;
    case 88:
        creditorAgent->setOther(walk.getText());
        break;
    case 89:
        ultimateCreditor.begin(walk, paymentInformation->createUltimateCreditor());
        break;
    case 137:
        paymentInformation->setChargeBearer(walk.getText());
        break;
    case 138:
        walk.pushGrammar(kSchemeId.data());
        break;
    case 139:
        walk.pushGrammar(kSchemeIdId.data());
        break;
    case 140:
        walk.pushGrammar(chooseByFormat(walk.variant, kSchemePrivateNew.data(),
                                        kSchemePrivateOld.data(), kSchemePrivateUnifi.data()));
        break;
    case 141:
        walk.pushGrammar(kSchemeOther.data());
        break;
    case 142:
    case 146:
        paymentInformation->setCreditorSchemeIdentification(walk.getText());
        break;
    case 143:
        walk.pushGrammar(kSchemeName.data());
        break;
    case 144:
    case 147:
        ElementRules::checkContent(walk.variant, walk.getText(), ElementRules::kSepaScheme);
        break;
    case 145:
        walk.pushGrammar(kSchemeOtherOld.data());
        break;
    default:
        return false;
    }
    return true;
}

bool DirectDebitXmlHandler::dispatchTransaction(Walk& walk, int32_t id, SaxElement& element)
{
    if (id >= 164 && id <= 203) {
        return dispatchMandate(walk, id);
    }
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
    if (id >= 355) {
        return dispatchRemittance(walk, id, element);
    }
    switch (id) {
    case 148:
        transaction = paymentInformation->addTransactionInformation();
        walk.pushGrammar(kTransaction.data());
        break;
    case 149:
        paymentIdentification = transaction->createPaymentIdentification();
        walk.pushGrammar(kPaymentId.data());
        break;
    case 150:
        paymentIdentification->setInstructionIdentification(walk.getText());
        break;
    case 151:
        paymentIdentification->setEndToEndIdentification(walk.getText());
        break;
    case 152:
        transactionPaymentType = transaction->createPaymentTypeInformation();
        walk.pushGrammar(paymentTypeGrammar(
            walk.variant, {kTxPaymentTypeNew.data(), kTxPaymentTypeZka002.data(),
                           kTxPaymentTypeShort.data(), kTxPaymentTypeUnifi.data()}));
        break;
    case 153:
        walk.pushGrammar(kTxServiceLevel.data());
        break;
    case 154:
        transactionPaymentType->setServiceLevel(walk.getText());
        break;
    case 155:
        walk.pushGrammar(kTxLocalInstrument.data());
        break;
    case 156:
        transactionPaymentType->setLocalInstrument(walk.getText());
        break;
    case 157:
        transactionPaymentType->setSequenceType(walk.getText());
        break;
    case 158:
        transactionPaymentType->setCategoryPurpose(walk.getText());
        break;
    case 159:
        pushCategoryPurpose(walk, kTxCategoryPurpose.data());
        break;
    case 161:
        if (walk.startFlag) {
            ElementRules::requireEuro(walk.variant, element);
        } else {
            transaction->setInstructedAmount(walk.getText());
        }
        break;
    case 162:
        transaction->setChargeBearer(walk.getText());
        break;
    case 163:
        directDebit = transaction->createDirectDebitTransaction();
        walk.pushGrammar(kDirectDebit.data());
        break;
    case 204:
        transactionUltimateCreditor.begin(walk, transaction->createUltimateCreditor());
        break;
    case 252:
        walk.pushGrammar(kDebtorAgent.data());
        break;
    case 253:
        debtorAgent = transaction->createDebtorAgent();
        walk.pushGrammar(kDebtorAgentInstitution.data());
        break;
    case 254:
        debtorAgent->setBIC(walk.getText());
        break;
    case 255:
        walk.pushGrammar(kDebtorAgentOther.data());
        break;
    case 256:
        debtorAgent->setOther(walk.getText());
        break;
    case 257:
        debtor.begin(walk, transaction->createDebtor());
        break;
    case 305:
        walk.pushGrammar(kDebtorAccount.data());
        break;
    case 306:
        walk.pushGrammar(kDebtorAccountId.data());
        break;
    case 307:
        transaction->setDebtorAccount(walk.getText());
        break;
    case 308:
        ultimateDebtor.begin(walk, transaction->createUltimateDebtor());
        break;
    case 353:
        walk.pushGrammar(kPurpose.data());
        break;
    case 354:
        transaction->setPurpose(walk.getText());
        break;
    default:
        return false;
    }
    return true;
}

bool DirectDebitXmlHandler::dispatchMandate(Walk& walk, int32_t id)
{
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
        originalCreditorScheme = amendment->createOriginalCreditorSchemeIdentification();
        walk.pushGrammar(kOriginalScheme.data());
        break;
    case 171:
        originalCreditorScheme->setName(walk.getText());
        break;
    case 172:
        walk.pushGrammar(kOriginalSchemeId.data());
        break;
    case 173:
        walk.pushGrammar(chooseByFormat(walk.variant, kOriginalSchemePrivateNew.data(),
                                        kOriginalSchemePrivateOld.data(),
                                        kOriginalSchemePrivateUnifi.data()));
        break;
    case 174:
        walk.pushGrammar(kOriginalSchemeOther.data());
        break;
    case 175:
    case 179:
        originalCreditorScheme->setIdentification(walk.getText());
        break;
    case 176:
        walk.pushGrammar(kOriginalSchemeName.data());
        break;
    case 177:
    case 180:
    case 200:
    case 203:
        ElementRules::checkContent(walk.variant, walk.getText(), ElementRules::kSepaScheme);
        break;
    case 178:
        walk.pushGrammar(kOriginalSchemeOtherOld.data());
        break;
    case 181:
        walk.pushGrammar(kOriginalDebtorAccount.data());
        break;
    case 182:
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
        walk.pushGrammar(originalAgentGrammar(walk.variant));
        break;
    case 188:
        originalDebtorAgent->setBIC(walk.getText());
        break;
    case 189:
        walk.pushGrammar(kOriginalAgentOtherId.data());
        break;
    case 190:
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
    case 195:
        walk.pushGrammar(kTxSchemeId.data());
        break;
    case 196:
        walk.pushGrammar(chooseByFormat(walk.variant, kTxSchemePrivateNew.data(),
                                        kTxSchemePrivateOld.data(), kTxSchemePrivateUnifi.data()));
        break;
    case 197:
        walk.pushGrammar(kTxSchemeOther.data());
        break;
    case 198:
    case 202:
        directDebit->setCreditorSchemeIdentification(walk.getText());
        break;
    case 199:
        walk.pushGrammar(kTxSchemeName.data());
        break;
    case 201:
        walk.pushGrammar(kTxSchemeOtherOld.data());
        break;
    default:
        return false;
    }
    return true;
}

bool DirectDebitXmlHandler::dispatchRemittance(Walk& walk, int32_t id, SaxElement& element)
{
    if (referredAmounts.covers(id)) {
        referredAmounts.dispatch(walk, id, element, structured, takesReferredAmounts(walk.variant));
        return true;
    }
    if (invoicer.covers(id)) {
        if (id == 379) {
            invoicer.begin(walk, structured->createInvoicer());
        } else {
            invoicer.dispatch(walk, id);
        }
        return true;
    }
    if (invoicee.covers(id)) {
        if (id == 436) {
            invoicee.begin(walk, structured->createInvoicee());
        } else {
            invoicee.dispatch(walk, id);
        }
        return true;
    }
    switch (id) {
    case 355:
        remittance = transaction->createRemittanceInformation();
        walk.pushGrammar(kRemittance.data());
        break;
    case 356:
        remittance->setUnstructured(walk.getText());
        break;
    case 357:
        structured = remittance->createStructured();
        walk.pushGrammar(kStructured.data());
        break;
    case 358:
        referredDocument = structured->createReferredDocumentInformation();
        walk.pushGrammar(kReferredDocument.data());
        break;
    case 359:
        referredDocumentType = referredDocument->createReferredDocumentType();
        walk.pushGrammar(kReferredDocumentType.data());
        break;
    case 360:
        referredDocumentType->setCode(walk.getText());
        break;
    case 361:
        referredDocumentType->setProprietary(walk.getText());
        break;
    case 362:
        referredDocumentType->setIssuer(walk.getText());
        break;
    case 363:
        referredDocument->setReferredDocumentNumber(walk.getText());
        break;
    case 364:
        structured->setReferredDocumentRelatedDate(walk.getText());
        break;
    case 371:
        creditorReference = structured->createCreditorReferenceInformation();
        if (isNewFormatDirectDebit(walk.variant)) {
            walk.pushGrammar(kCreditorReferenceNew.data());
        } else if (isOldFormat(walk.variant)) {
            walk.pushGrammar(kCreditorReferenceOld.data());
        } else {
            ElementRules::raiseUnknownVariant(walk.variant);
        }
        break;
    case 372:
        creditorReferenceType = creditorReference->createCreditorReferenceType();
        walk.pushGrammar(kCreditorReferenceType.data());
        break;
    case 373:
        creditorReferenceType->setCode(walk.getText());
        break;
    case 374:
        creditorReferenceType->setProprietary(walk.getText());
        break;
    case 375:
        walk.pushGrammar(kCodeOrProprietary.data());
        break;
    case 376:
        creditorReferenceType->setCodeOrProprietary(walk.getText());
        break;
    case 377:
        creditorReferenceType->setIssuer(walk.getText());
        break;
    case 378:
        creditorReference->setCreditorReference(walk.getText());
        break;
    case 493:
        structured->setAdditionalRemittanceInformation(walk.getText());
        break;
    default:
        return false;
    }
    return true;
}

std::vector<ReaderGrammar> DirectDebitXmlHandler::grammars()
{
    std::vector<ReaderGrammar> out;
    {
        // clang-format off
        const ReaderGrammar own[] = {
            {"Document", kRootGrammar}, {"Document", kNewRoot.data()}, {"Document", kOldRoot.data()},
            {"root", kMessage.data()}, {"GrpHdr", GroupHeaderRules::kGrammar.data()},
            {"PmtInf", kPaymentInformation.data()},
            {"PmtInf/PmtTpInf", kPaymentTypeNew.data()}, {"PmtInf/PmtTpInf", kPaymentTypeZka002.data()},
            {"PmtInf/PmtTpInf", kPaymentTypeShort.data()}, {"PmtInf/PmtTpInf", kPaymentTypeUnifi.data()},
            {"PmtInf/PmtTpInf/SvcLvl", kServiceLevel.data()}, {"PmtInf/PmtTpInf/LclInstrm", kLocalInstrument.data()},
            {"PmtInf/PmtTpInf/CtgyPurp", kCategoryPurpose.data()}, {"PmtInf/Cdtr", kCreditor.data()},
            {"PmtInf/Cdtr/PstlAdr", kCreditorAddressNew.data()}, {"PmtInf/Cdtr/PstlAdr", kCreditorAddressOld.data()},
            {"PmtInf/Cdtr/PstlAdr", kCreditorAddressUnifi.data()}, {"PmtInf/CdtrAcct", kCreditorAccount.data()},
            {"PmtInf/CdtrAcct/Id", kCreditorAccountId.data()}, {"PmtInf/CdtrAgt", kCreditorAgent.data()},
            {"PmtInf/CdtrAgt/FinInstnId", kCreditorAgentInstitution.data()},
            {"PmtInf/CdtrAgt/FinInstnId/Othr", kCreditorAgentOther.data()},
            {"PmtInf/CdtrSchmeId", kSchemeId.data()}, {"PmtInf/CdtrSchmeId/Id", kSchemeIdId.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId", kSchemePrivateNew.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId", kSchemePrivateOld.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId", kSchemePrivateUnifi.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId/Othr", kSchemeOther.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId/Othr/SchmeNm", kSchemeName.data()},
            {"PmtInf/CdtrSchmeId/Id/PrvtId/OthrId", kSchemeOtherOld.data()},
            {"DrctDbtTxInf", kTransaction.data()}, {"DrctDbtTxInf/PmtId", kPaymentId.data()},
            {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeNew.data()}, {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeZka002.data()},
            {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeShort.data()}, {"DrctDbtTxInf/PmtTpInf", kTxPaymentTypeUnifi.data()},
            {"DrctDbtTxInf/PmtTpInf/SvcLvl", kTxServiceLevel.data()},
            {"DrctDbtTxInf/PmtTpInf/LclInstrm", kTxLocalInstrument.data()},
            {"DrctDbtTxInf/PmtTpInf/CtgyPurp", kTxCategoryPurpose.data()},
            {"DrctDbtTx", kDirectDebit.data()}, {"MndtRltdInf", kMandate.data()}, {"AmdmntInfDtls", kAmendment.data()},
            {"OrgnlCdtrSchmeId", kOriginalScheme.data()}, {"OrgnlCdtrSchmeId/Id", kOriginalSchemeId.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId", kOriginalSchemePrivateNew.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId", kOriginalSchemePrivateOld.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId", kOriginalSchemePrivateUnifi.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId/Othr", kOriginalSchemeOther.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId/Othr/SchmeNm", kOriginalSchemeName.data()},
            {"OrgnlCdtrSchmeId/Id/PrvtId/OthrId", kOriginalSchemeOtherOld.data()},
            {"OrgnlDbtrAcct", kOriginalDebtorAccount.data()}, {"OrgnlDbtrAcct/Id", kOriginalDebtorAccountId.data()},
            {"OrgnlDbtrAcct/Id/Othr", kOriginalDebtorAccountOther.data()},
            {"OrgnlDbtrAgt", kOriginalDebtorAgent.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentBic.data()}, {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentOther.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentProprietary.data()},
            {"OrgnlDbtrAgt/FinInstnId", kOriginalAgentUnifi.data()},
            {"OrgnlDbtrAgt/FinInstnId/Othr", kOriginalAgentOtherId.data()},
            {"OrgnlDbtrAgt/FinInstnId/PrtryId", kOriginalAgentProprietaryId.data()},
            {"DrctDbtTx/CdtrSchmeId", kTxScheme.data()}, {"DrctDbtTx/CdtrSchmeId/Id", kTxSchemeId.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId", kTxSchemePrivateNew.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId", kTxSchemePrivateOld.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId", kTxSchemePrivateUnifi.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId/Othr", kTxSchemeOther.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId/Othr/SchmeNm", kTxSchemeName.data()},
            {"DrctDbtTx/CdtrSchmeId/Id/PrvtId/OthrId", kTxSchemeOtherOld.data()},
            {"DbtrAgt", kDebtorAgent.data()}, {"DbtrAgt/FinInstnId", kDebtorAgentInstitution.data()},
            {"DbtrAgt/FinInstnId/Othr", kDebtorAgentOther.data()}, {"DbtrAcct", kDebtorAccount.data()},
            {"DbtrAcct/Id", kDebtorAccountId.data()}, {"Purp", kPurpose.data()}, {"RmtInf", kRemittance.data()},
            {"Strd", kStructured.data()}, {"RfrdDocInf", kReferredDocument.data()},
            {"RfrdDocTp", kReferredDocumentType.data()},
            {"RfrdDocAmt", ReferredDocumentAmounts<365>::kAmounts.data()},
            {"RfrdDocAmt", ReferredDocumentAmounts<365>::kNoAmounts.data()},
            {"CdtrRefInf", kCreditorReferenceNew.data()}, {"CdtrRefInf", kCreditorReferenceOld.data()},
            {"CdtrRefInf/Tp", kCreditorReferenceType.data()}, {"CdtrRefInf/Tp/CdOrPrtry", kCodeOrProprietary.data()},
        };
        // clang-format on
        out.assign(std::begin(own), std::end(own));
        addPartyGrammars<GroupHeaderRules::InitiatingParty>(out, "GrpHdr/InitgPty");
        addPartyGrammars<decltype(DirectDebitXmlHandler::ultimateCreditor)>(out,
                                                                            "PmtInf/UltmtCdtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::transactionUltimateCreditor)>(
            out, "DrctDbtTxInf/UltmtCdtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::debtor)>(out, "DrctDbtTxInf/Dbtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::ultimateDebtor)>(out,
                                                                          "DrctDbtTxInf/UltmtDbtr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::invoicer)>(out, "Strd/Invcr");
        addPartyGrammars<decltype(DirectDebitXmlHandler::invoicee)>(out, "Strd/Invcee");
    }
    return out;
}

} // namespace Paymorph
