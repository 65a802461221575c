/*
 * Maps schema names to embedded texts through one constant table. A lookup compares the wanted
 * name with the first column of the rows, then asks the embedded file store for the second column,
 * so two names can lead to one text. Both lookup forms share this path and differ only in whether
 * the caller gets a view or a string.
 */
#include "xml/EmbeddedSchemas.h"

#include "xml/EmbeddedSchemaFiles.h"

namespace Paymorph {

namespace {

struct SchemaRow {
    const char* name;
    const char* storedAs; // the file of paymorph/xml/schemas that holds the text
};

// Both annex 3 version 3.0 container names share one text.
constexpr SchemaRow kSchemas[EmbeddedSchemas::kCount] = {
    {"Document_CreditTransfer_zka7.xsd", "Document_CreditTransfer_zka7.xsd"},
    {"Document_CreditTransfer_zka6.xsd", "Document_CreditTransfer_zka6.xsd"},
    {"Document_CreditTransfer_zka5.xsd", "Document_CreditTransfer_zka5.xsd"},
    {"Document_CreditTransfer_zka4.xsd", "Document_CreditTransfer_zka4.xsd"},
    {"Document_CreditTransfer_zka3.xsd", "Document_CreditTransfer_zka3.xsd"},
    {"Document_CreditTransfer_zka2.xsd", "Document_CreditTransfer_zka2.xsd"},
    {"Document_CreditTransfer_dsgv.xsd", "Document_CreditTransfer_dsgv.xsd"},
    {"Document_CreditTransfer_zka.xsd", "Document_CreditTransfer_zka.xsd"},
    {"Document_DirectDebit_zka6.xsd", "Document_DirectDebit_zka6.xsd"},
    {"Document_DirectDebit_zka5.xsd", "Document_DirectDebit_zka5.xsd"},
    {"Document_DirectDebit_zka4.xsd", "Document_DirectDebit_zka4.xsd"},
    {"Document_DirectDebit_zka3.xsd", "Document_DirectDebit_zka3.xsd"},
    {"Document_DirectDebit_zka2.xsd", "Document_DirectDebit_zka2.xsd"},
    {"Document_DirectDebit_dsgv.xsd", "Document_DirectDebit_dsgv.xsd"},
    {"Document_DirectDebit_zka.xsd", "Document_DirectDebit_zka.xsd"},
    {"Document_CustomerPaymentStatusReport_zka6.xsd",
     "Document_CustomerPaymentStatusReport_zka6.xsd"},
    {"Document_CustomerPaymentStatusReport_zka5.xsd",
     "Document_CustomerPaymentStatusReport_zka5.xsd"},
    {"Document_CustomerPaymentStatusReport_zka4.xsd",
     "Document_CustomerPaymentStatusReport_zka4.xsd"},
    {"Document_BankToCustomerAccountReport_zka3.xsd",
     "Document_BankToCustomerAccountReport_zka3.xsd"},
    {"Document_BankToCustomerStatement_zka3.xsd", "Document_BankToCustomerStatement_zka3.xsd"},
    {"Document_BankToCustomerDebitCreditNotification_zka3.xsd",
     "Document_BankToCustomerDebitCreditNotification_zka3.xsd"},
    {"Container_Container1_zka6.xsd", "Container_Container1_zka6.xsd"},
    {"Container_Container1_zka5.xsd", "Container_Container1_zka6.xsd"},
    {"Container_Container1_zka4.xsd", "Container_Container1_zka4.xsd"},
    {"Container_Container1_zka3.xsd", "Container_Container1_zka3.xsd"},
    {"Container_Container1_zka2.xsd", "Container_Container1_zka2.xsd"},
};

} // namespace

const char* EmbeddedSchemas::getName(int32_t index) noexcept
{
    // Indexes follow the row order, 0 to 25; -1 and 26 give null, so a caller must check before
    // using the result as text.
    return index >= 0 && index < kCount ? kSchemas[index].name : nullptr;
}

PaymorphString EmbeddedSchemas::find(std::string_view fileName)
{
    const std::optional<std::string_view> bytes = findText(fileName);
    // An unknown name and an empty text look the same here; findText() tells them apart.
    return bytes ? PaymorphString::create(*bytes) : PaymorphString();
}

std::optional<std::string_view> EmbeddedSchemas::findText(std::string_view fileName)
{
    // The array size is kCount, so an extra row does not compile, but a missing one leaves a row
    // with a null name, which the comparison below must not meet. Change kCount together with the
    // rows.
    for (const SchemaRow& row : kSchemas) {
        if (fileName == row.name) {
            // Asking for "Container_Container1_zka5.xsd" fetches the file stored as
            // "Container_Container1_zka6.xsd".
            return findEmbeddedSchemaFile(row.storedAs);
        }
    }
    return std::nullopt;
}

} // namespace Paymorph
