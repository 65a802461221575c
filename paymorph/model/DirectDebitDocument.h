#pragma once

#include "model/DirectDebitPaymentInformation.h"
#include "model/GroupHeaderSepa.h"
#include "model/SepaDocument.h"
#include "model/SepaMembers.h"
#include "xml/XmlParser.h"

namespace Paymorph {

// A SEPA direct-debit initiation: a group header and the creditors' collections. A new one holds
// variant 1; the reader sets the variant it parses, a program sets the one it wants written.
class DirectDebitDocument final : public SepaDocument {
public:
    static PaymorphObjectPtr<DirectDebitDocument> create();
    // Reads the parser's input under each variant its namespace allows (or
    // the parser's fixed variants), newest first, and returns the first
    // document that reads to its end.
    static PaymorphObjectPtr<DirectDebitDocument> parse(PaymorphObjectPtr<XmlParser> parser);
    ~DirectDebitDocument() override;

    int getDocumentType() const override { return 1; }
    int getVariant() const override { return variant_; }
    void setVariant(int variant) override { variant_ = variant; }

    PaymorphString toXml() const override;
    void writeFile(const PaymorphString& fileName) const override;

private:
    DirectDebitDocument() noexcept = default;

    int variant_ = 1;

    PAYMORPH_CHILD(GroupHeaderSepa, GroupHeader,
                   "Paymorph::DirectDebitDocument::getGroupHeader(): Invalid element pointer.")
    PAYMORPH_OBJECT_LIST(
        DirectDebitPaymentInformation, PaymentInformation,
        "Paymorph::DirectDebitDocument::getPaymentInformation(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
