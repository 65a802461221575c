// The model's accessors: fresh state, presence flags, replacing children,
// list growth and the documents' variants.
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "support/SepaDocumentBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Paymorph;

namespace {

// Copies the bytes by their stored length, so expectations compare content rather than objects,
// and zero bytes inside the text would survive.
std::string text(const PaymorphString& value)
{
    return std::string(value.view());
}

// What a new document of one class must report. create hands it out as a pointer to the common
// base, so one test body serves both classes; the block count goes through a function that knows
// the concrete class.
struct NewDocument {
    const char* name;
    std::function<PaymorphObjectPtr<SepaDocument>()> create;
    std::function<int(const SepaDocument&)> paymentInformationCount;
    int documentType;
    int variant;
};

// Each counting function casts to the class that create in the same row makes. The static_cast
// checks nothing at run time, so pairing functions of different rows would be undefined behaviour.
const NewDocument kNewDocuments[] = {
    {"direct debit", [] { return PaymorphObjectPtr<SepaDocument>(DirectDebitDocument::create()); },
     [](const SepaDocument& d) {
         return static_cast<const DirectDebitDocument&>(d).getPaymentInformationCount();
     },
     1, 1},
    {"credit transfer",
     [] { return PaymorphObjectPtr<SepaDocument>(CreditTransferDocument::create()); },
     [](const SepaDocument& d) {
         return static_cast<const CreditTransferDocument&>(d).getPaymentInformationCount();
     },
     0, 0},
};

TEST(SepaModel, NewDocumentHasItsTypeAndDefaultVariantAndStoresAnyVariant)
{
    for (const NewDocument& row : kNewDocuments) {
        SCOPED_TRACE(row.name);
        const PaymorphObjectPtr<SepaDocument> document = row.create();
        EXPECT_EQ(document->getDocumentType(), row.documentType);
        EXPECT_EQ(document->getVariant(), row.variant);
        EXPECT_EQ(row.paymentInformationCount(*document), 0);
        // The setter stores what it gets without a range check: -1 and 1000 must come back
        // unchanged.
        for (const int variant : {0, 8, -1, 1000}) {
            document->setVariant(variant);
            EXPECT_EQ(document->getVariant(), variant);
        }
    }
}

// Fresh objects of every member kind: optional members absent, optional
// children null, lists empty, texts empty.
const std::pair<const char*, std::function<bool()>> kFreshObjects[] = {
    {"GroupHeaderSepa",
     [] {
         // An absent optional text reads as empty without an exception, so only hasBatchBooking
         // can tell absent from empty.
         const auto o = GroupHeaderSepa::create();
         return o->getMessageIdentification().isEmpty() && !o->hasBatchBooking() &&
                o->getBatchBooking().isEmpty() && !o->hasControlSum() && !o->hasGrouping();
     }},
    {"PartyIdentification006",
     [] {
         // The getter of an optional child returns null when there is none, whereas the getters of
         // mandatory children throw InvalidDocumentException.
         const auto o = PartyIdentification006::create();
         return !o->hasName() && !o->hasPostalAddress() && !o->getPostalAddress() &&
                !o->hasIdentification() && !o->getIdentification();
     }},
    {"PartyIdentification003",
     [] {
         const auto o = PartyIdentification003::create();
         return !o->hasName() && !o->hasPostalAddress() && !o->hasIdentification();
     }},
    {"PartyIdentification002",
     [] {
         const auto o = PartyIdentification002::create();
         return o->getName().isEmpty() && !o->hasPostalAddress() && !o->hasIdentification();
     }},
    {"PostalAddress001",
     [] {
         const auto o = PostalAddress001::create();
         return !o->hasAddressType() && !o->hasCountry() && o->getAddressLineCount() == 0;
     }},
    {"PostalAddress002",
     [] {
         const auto o = PostalAddress002::create();
         return !o->hasCountry() && o->getAddressLineCount() == 0;
     }},
    {"PartyChoice003",
     [] {
         const auto o = PartyChoice003::create();
         return !o->hasOrganisationIdentification() && o->getPrivateIdentificationCount() == 0;
     }},
    {"PartyChoice001",
     [] {
         const auto o = PartyChoice001::create();
         return !o->hasOrganisationIdentification() && o->getPrivateIdentificationCount() == 0;
     }},
    {"StructuredRemittanceInformation001",
     [] {
         const auto o = StructuredRemittanceInformation001::create();
         return !o->hasInvoicer() && o->getReferredDocumentAmountCount() == 0 &&
                !o->hasAdditionalRemittanceInformation();
     }},
    {"DirectDebitTransactionInformation",
     [] {
         const auto o = DirectDebitTransactionInformation::create();
         return o->getInstructedAmount().isEmpty() && o->getDebtorAccount().isEmpty() &&
                !o->hasUltimateDebtor() && !o->hasRemittanceInformation();
     }},
    {"DirectDebitPaymentInformation",
     [] {
         const auto o = DirectDebitPaymentInformation::create();
         return !o->hasPaymentInformationIdentification() && !o->hasBatchBooking() &&
                !o->hasNumberOfTransactions() && !o->hasControlSum() &&
                o->getTransactionInformationCount() == 0;
     }},
    {"CreditTransferTransactionInformation",
     [] {
         // The creditor agent is checked both ways: the flag is clear, and the getter still gives
         // an empty text.
         const auto o = CreditTransferTransactionInformation::create();
         return !o->hasCreditorAgent() && o->getCreditorAgent().isEmpty() &&
                o->getCreditorAccount().isEmpty() && !o->hasPurpose();
     }},
};

TEST(SepaModel, FreshObjectHoldsNothing)
{
    // A failed row does not stop the loop. Each row joins its checks with &&, so a failure names
    // the class but not the member.
    for (const auto& [name, holdsNothing] : kFreshObjects) {
        EXPECT_TRUE(holdsNothing()) << name;
    }
}

TEST(SepaModel, EmptyOptionalTextStillCountsAsPresent)
{
    const auto header = GroupHeaderSepa::create();
    // Presence is tracked apart from the content: setting an empty text must raise the flag, or
    // the element could not be told from one never set.
    header->setControlSum("");
    EXPECT_TRUE(header->hasControlSum());
    EXPECT_TRUE(header->getControlSum().isEmpty());
    EXPECT_FALSE(header->hasGrouping());
}

TEST(SepaModel, SettingATextAgainKeepsItAndReplacingItDropsTheOld)
{
    const auto header = GroupHeaderSepa::create();
    header->setMessageIdentification(PaymorphString::create("first"));
    // If the getter hands out the stored string itself, source and target are the same object
    // here, and a setter that released the old value before taking the new one would lose the
    // text.
    header->setMessageIdentification(header->getMessageIdentification());
    EXPECT_EQ(text(header->getMessageIdentification()), "first");
    header->setMessageIdentification("second");
    EXPECT_EQ(text(header->getMessageIdentification()), "second");
}

TEST(SepaModel, CreatingAChildAgainReplacesItAndKeepsEarlierReferencesValid)
{
    const auto header = GroupHeaderSepa::create();
    const auto first = header->createInitiatingParty();
    first->setName("first");
    // The second call replaces the child in the parent. The former object then lives only through
    // first, so its count is 1 and its name stays readable; nothing of it is carried over to the
    // new child.
    const auto second = header->createInitiatingParty();
    EXPECT_EQ(header->getInitiatingParty().get(), second.get());
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(text(first->getName()), "first");
    EXPECT_FALSE(second->hasName());

    const auto address = second->createPostalAddress();
    address->setCountry("DE");
    EXPECT_TRUE(second->hasPostalAddress());
    // This call replaces the address once more and returns the new one, which has no country. The
    // variable address still holds the former object, hence DE at the end.
    EXPECT_FALSE(second->createPostalAddress()->hasCountry());
    EXPECT_TRUE(second->hasPostalAddress());
    EXPECT_EQ(text(address->getCountry()), "DE");
}

TEST(SepaModel, ChildOutlivesItsParent)
{
    PaymorphObjectPtr<PostalAddress002> address;
    {
        const auto party = PartyIdentification006::create();
        address = party->createPostalAddress();
        address->addAddressLine("kept");
    }
    // The party gave up its reference when it was destroyed, so address is now the sole owner. A
    // child that its parent owned alone would be gone here.
    EXPECT_EQ(address->getReferenceCount(), 1);
    EXPECT_EQ(text(address->getAddressLine(0)), "kept");
}

TEST(SepaModel, AddingAddressLinesGivesTheNewCountAndKeepsTheOrder)
{
    const auto shortAddress = PostalAddress002::create();
    const auto fullAddress = PostalAddress001::create();
    const char* const lines[] = {"one", "two", "three"};
    // The return value is the new count and not the index of the line: the first add gives 1 and
    // the third 3, while the same lines are read back at 0 to 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shortAddress->addAddressLine(lines[i]), i + 1);
        EXPECT_EQ(fullAddress->addAddressLine(lines[i]), i + 1);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(shortAddress->getAddressLine(i)), lines[i]);
        EXPECT_EQ(text(fullAddress->getAddressLine(i)), lines[i]);
    }
}

TEST(SepaModel, AddedElementIsTheOneTheListHolds)
{
    const auto document = CreditTransferDocument::create();
    const auto block = document->addPaymentInformation();
    const auto first = block->addTransactionInformation();
    const auto second = block->addTransactionInformation();
    // Comparing raw addresses shows that the list holds the very object handed out and not a copy,
    // so changes made through block reach the document.
    EXPECT_EQ(document->getPaymentInformation(0).get(), block.get());
    EXPECT_EQ(block->getTransactionInformationCount(), 2);
    EXPECT_EQ(block->getTransactionInformation(0).get(), first.get());
    EXPECT_EQ(block->getTransactionInformation(1).get(), second.get());
    // One reference is first, the other the list's. The temporary pointers of the comparisons
    // above are gone by now and do not count.
    EXPECT_EQ(first->getReferenceCount(), 2);
}

TEST(SepaModel, FullDocumentsHoldTheirDeepestMembers)
{
    // The checked texts spell out element paths such as InitgPty/Nm, so a member filled or read in
    // the wrong place can be recognised from the failure.
    const auto debit = ZsTest::fullDirectDebitDocument();
    const auto details = debit->getPaymentInformation(0)
                             ->getTransactionInformation(0)
                             ->getDirectDebitTransaction()
                             ->getMandateRelatedInformation()
                             ->getAmendmentInformationDetails();
    EXPECT_EQ(text(details->getOriginalDebtorAgent()->getOther()), "OrgnlDbtrAgt/Othr/Id");
    EXPECT_EQ(text(debit->getGroupHeader()->getInitiatingParty()->getName()), "InitgPty/Nm");

    const auto transfer = ZsTest::fullCreditTransferDocument();
    const auto invoicee = transfer->getPaymentInformation(0)
                              ->getTransactionInformation(0)
                              ->getRemittanceInformation()
                              ->getStructured()
                              ->getInvoicee();
    // Index 1 is the second private identification, matching PrvtId2 in the expected text; a
    // mix-up with the first would be noticed.
    const auto person = invoicee->getIdentification()->getPrivateIdentification(1);
    EXPECT_EQ(text(person->getOther()->getSchemeName()->getProprietary()),
              "Strd/Invcee/Id/PrvtId2/Othr/SchmeNm/Prtry");
}

} // namespace
