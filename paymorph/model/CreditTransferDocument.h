#pragma once

#include "model/CreditTransferPaymentInformation.h"
#include "model/GroupHeaderSepa.h"
#include "model/SepaDocument.h"
#include "model/SepaMembers.h"
#include "xml/XmlParser.h"

namespace Paymorph {

// A SEPA credit-transfer initiation: a group header and the debtors' transfers. A new one holds
// variant 0; the reader sets the variant it parses, a program sets the one it wants written.
class CreditTransferDocument final : public SepaDocument {
public:
    static PaymorphObjectPtr<CreditTransferDocument> create();
    // Reads the parser's input under each variant its namespace allows (or
    // the parser's fixed variants), newest first, and returns the first
    // document that reads to its end.
    static PaymorphObjectPtr<CreditTransferDocument> parse(PaymorphObjectPtr<XmlParser> parser);
    ~CreditTransferDocument() override;

    int getDocumentType() const override { return 0; }
    int getVariant() const override { return variant_; }
    void setVariant(int variant) override { variant_ = variant; }

    PaymorphString toXml() const override;
    void writeFile(const PaymorphString& fileName) const override;

private:
    CreditTransferDocument() noexcept = default;

    int variant_ = 0;

    PAYMORPH_CHILD(GroupHeaderSepa, GroupHeader,
                   "Paymorph::CreditTransferDocument::getGroupHeader(): Invalid element pointer.")
    PAYMORPH_OBJECT_LIST(
        CreditTransferPaymentInformation, PaymentInformation,
        "Paymorph::CreditTransferDocument::getPaymentInformation(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
