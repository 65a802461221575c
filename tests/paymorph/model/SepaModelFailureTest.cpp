// Every getter of the model that can fail, from one table each: the getters
// of mandatory children on a fresh object, and the indexed getters below 0
// and at the count, each with the text that names its own class.
#include "base/InvalidDocumentException.h"
#include "base/ParameterException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "support/PaymorphMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Paymorph;

namespace {

// One getter of a mandatory child and the text its failure must carry. Reading a child that
// nothing has created throws instead of returning a null pointer.
struct MissingChild {
    const char* message;
    // Builds its parent itself, so rows share no state and their order does not matter.
    std::function<void()> get; // on a fresh object
};

// The text holds class and method name, so a getter that reports another class's name fails its
// row. getPaymentIdentification, for one, stands here for both direct debit and credit transfer
// transactions, with two different texts. The lambdas run only inside the test, and the temporary
// parent lives until its getter has returned or thrown.
const MissingChild kMissingChildren[] = {
    {"Paymorph::GroupHeaderSepa::getInitiatingParty(): Invalid element pointer.",
     [] { GroupHeaderSepa::create()->getInitiatingParty(); }},
    {"Paymorph::DirectDebitDocument::getGroupHeader(): Invalid element pointer.",
     [] { DirectDebitDocument::create()->getGroupHeader(); }},
    {"Paymorph::DirectDebitPaymentInformation::getCreditor(): Invalid element pointer.",
     [] { DirectDebitPaymentInformation::create()->getCreditor(); }},
    {"Paymorph::DirectDebitPaymentInformation::getCreditorAccount(): Invalid element pointer.",
     [] { DirectDebitPaymentInformation::create()->getCreditorAccount(); }},
    {"Paymorph::DirectDebitPaymentInformation::getCreditorAgent(): Invalid element pointer.",
     [] { DirectDebitPaymentInformation::create()->getCreditorAgent(); }},
    {"Paymorph::DirectDebitTransactionInformation::getPaymentIdentification(): Invalid element pointer.",
     [] { DirectDebitTransactionInformation::create()->getPaymentIdentification(); }},
    {"Paymorph::DirectDebitTransactionInformation::getDirectDebitTransaction(): Invalid element pointer.",
     [] { DirectDebitTransactionInformation::create()->getDirectDebitTransaction(); }},
    {"Paymorph::DirectDebitTransactionInformation::getDebtorAgent(): Invalid element pointer.",
     [] { DirectDebitTransactionInformation::create()->getDebtorAgent(); }},
    {"Paymorph::DirectDebitTransactionInformation::getDebtor(): Invalid element pointer.",
     [] { DirectDebitTransactionInformation::create()->getDebtor(); }},
    {"Paymorph::DirectDebitTransaction::getMandateRelatedInformation(): Invalid element pointer.",
     [] { DirectDebitTransaction::create()->getMandateRelatedInformation(); }},
    {"Paymorph::CreditTransferDocument::getGroupHeader(): Invalid element pointer.",
     [] { CreditTransferDocument::create()->getGroupHeader(); }},
    {"Paymorph::CreditTransferPaymentInformation::getDebtor(): Invalid element pointer.",
     [] { CreditTransferPaymentInformation::create()->getDebtor(); }},
    {"Paymorph::CreditTransferPaymentInformation::getDebtorAccount(): Invalid element pointer.",
     [] { CreditTransferPaymentInformation::create()->getDebtorAccount(); }},
    {"Paymorph::CreditTransferPaymentInformation::getDebtorAgent(): Invalid element pointer.",
     [] { CreditTransferPaymentInformation::create()->getDebtorAgent(); }},
    {"Paymorph::CreditTransferTransactionInformation::getPaymentIdentification(): Invalid element pointer.",
     [] { CreditTransferTransactionInformation::create()->getPaymentIdentification(); }},
    {"Paymorph::CreditTransferTransactionInformation::getCreditor(): Invalid element pointer.",
     [] { CreditTransferTransactionInformation::create()->getCreditor(); }},
};

TEST(SepaModelFailure, MandatoryChildNeverCreatedFailsWithItsOwnText)
{
    for (const MissingChild& row : kMissingChildren) {
        SCOPED_TRACE(row.message);
        // The callable goes in uncalled, so that the exception arises inside the helper and not in
        // this loop. The whole message is compared, punctuation included.
        EXPECT_EQ(ZsTest::paymorphMessageOf<InvalidDocumentException>(row.get), row.message);
    }
}

// A list of one class: `get` runs the indexed getter after `adds` elements
// were added to a fresh object.
struct IndexedList {
    const char* message;
    // Takes the number of elements to add and then the index to read, so one row serves both the
    // empty and the filled list.
    std::function<void(int adds, int index)> get;
};

// Makes a row's callable from two member pointers. Owner and Element are deduced from both, so
// adder and getter have to agree on class and element type; a mismatched pair does not compile. It
// fits only adders that take no parameter and return the same type as the getter, which is why
// address lines have their own helper.
template <class Owner, class Element>
std::function<void(int, int)> indexed(Element (Owner::*add)(), Element (Owner::*get)(int) const)
{
    // The pointers are captured by value because the callable outlives this function's parameters.
    return [add, get](int adds, int index) {
        // A new owner for each run keeps the count equal to adds; elements left from an earlier
        // run would move the upper bound.
        const auto owner = Owner::create();
        // The member pointers are applied to the dereferenced object, and the outer parentheses
        // are needed because a call binds tighter than the member pointer operator.
        for (int i = 0; i < adds; ++i) {
            ((*owner).*add)();
        }
        ((*owner).*get)(index);
    };
}

// Address lines are texts: `add` takes one and gives the new count.
template <class Owner> std::function<void(int, int)> indexedLines()
{
    // Owner appears in no parameter and cannot be deduced, so the rows name it explicitly.
    return [](int adds, int index) {
        const auto owner = Owner::create();
        for (int i = 0; i < adds; ++i) {
            owner->addAddressLine("line");
        }
        owner->getAddressLine(index);
    };
}

// Some classes differ only in the number at the end of their names and have list getters of the
// same name, so each has its own row; a message copied from its sibling shows up as a mismatch.
const IndexedList kIndexedLists[] = {
    {"Paymorph::PostalAddress001::getAddressLine(int index): Parameter 'index' out of range.",
     indexedLines<PostalAddress001>()},
    {"Paymorph::PostalAddress002::getAddressLine(int index): Parameter 'index' out of range.",
     indexedLines<PostalAddress002>()},
    {"Paymorph::PartyChoice003::getPrivateIdentification(int index): Parameter 'index' out of range.",
     indexed(&PartyChoice003::addPrivateIdentification, &PartyChoice003::getPrivateIdentification)},
    {"Paymorph::PartyChoice001::getPrivateIdentification(int index): Parameter 'index' out of range.",
     indexed(&PartyChoice001::addPrivateIdentification, &PartyChoice001::getPrivateIdentification)},
    {"Paymorph::StructuredRemittanceInformation002::getReferredDocumentAmount(int index): Parameter 'index' out of range.",
     indexed(&StructuredRemittanceInformation002::addReferredDocumentAmount,
             &StructuredRemittanceInformation002::getReferredDocumentAmount)},
    {"Paymorph::StructuredRemittanceInformation001::getReferredDocumentAmount(int index): Parameter 'index' out of range.",
     indexed(&StructuredRemittanceInformation001::addReferredDocumentAmount,
             &StructuredRemittanceInformation001::getReferredDocumentAmount)},
    {"Paymorph::DirectDebitDocument::getPaymentInformation(int index): Parameter 'index' out of range.",
     indexed(&DirectDebitDocument::addPaymentInformation,
             &DirectDebitDocument::getPaymentInformation)},
    {"Paymorph::DirectDebitPaymentInformation::getTransactionInformation(int index): Parameter 'index' out of range.",
     indexed(&DirectDebitPaymentInformation::addTransactionInformation,
             &DirectDebitPaymentInformation::getTransactionInformation)},
    {"Paymorph::CreditTransferDocument::getPaymentInformation(int index): Parameter 'index' out of range.",
     indexed(&CreditTransferDocument::addPaymentInformation,
             &CreditTransferDocument::getPaymentInformation)},
    {"Paymorph::CreditTransferPaymentInformation::getTransactionInformation(int index): Parameter 'index' out of range.",
     indexed(&CreditTransferPaymentInformation::addTransactionInformation,
             &CreditTransferPaymentInformation::getTransactionInformation)},
};

// Both ends are tried on an empty list and on one of three elements. With 0 adds the indexes -1
// and 0 must fail; with 3 adds -1 and 3 must fail while 0 and 2 succeed.
TEST(SepaModelFailure, IndexBelowZeroOrAtTheCountFailsWithItsOwnText)
{
    for (const IndexedList& row : kIndexedLists) {
        for (const int adds : {0, 3}) {
            // Both passes of a row expect the same text, so the trace adds the count to tell them
            // apart.
            SCOPED_TRACE(std::string(row.message) + " after " + std::to_string(adds) + " adds");
            EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>([&] { row.get(adds, -1); }),
                      row.message);
            EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>([&] { row.get(adds, adds); }),
                      row.message);
            // Without this half a getter that threw for every index would pass. An empty list has
            // no valid index: adds - 1 would be -1.
            if (adds > 0) {
                EXPECT_NO_THROW(row.get(adds, 0));
                EXPECT_NO_THROW(row.get(adds, adds - 1));
            }
        }
    }
}

} // namespace
