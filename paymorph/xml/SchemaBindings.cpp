/*
 * Finds the XML namespaces and schema files for an input in two constant tables: one for single
 * documents, keyed by variant and document type, and one for containers, keyed by variant alone.
 * SchemaBindings::of() scans the table that the container flag selects and adds each matching row
 * to two parallel arrays, so entry i of namespaces belongs to entry i of fileNames. A combination
 * without a row gives two empty arrays rather than an error. Rows are returned in table order, so
 * moving container rows changes the result.
 */
#include "xml/SchemaBindings.h"

namespace Paymorph {

namespace {

// One schema for a single document. The namespace alone could not serve as the key:
// pain.001.001.03 is shared by VARIANT_ZKA007, VARIANT_ZKA006 and VARIANT_ZKA005, with a different
// file for each.
struct DocumentSchema {
    SepaVariant variant;
    // Holds the numbers 0 to 5 of SepaDocumentInfo::getDocumentType(); its container numbers 6 to
    // 8 and the unknown 9 match no row.
    int32_t documentType;
    const char* nameSpace;
    const char* fileName;
};

// Each pair of variant and document type occurs once, so a lookup yields at most one schema.
// Coverage differs: VARIANT_ZKA007 has credit transfers only, and types 3 to 5 exist only for
// VARIANT_ZKA003, which in turn has no status report row. VARIANT_UNIFI, VARIANT_UNIFI002 and
// VARIANT_UNKNOWN have no rows.
constexpr DocumentSchema kDocumentSchemas[] = {
    {VARIANT_ZKA007, 0, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     "Document_CreditTransfer_zka7.xsd"},
    {VARIANT_ZKA006, 0, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     "Document_CreditTransfer_zka6.xsd"},
    {VARIANT_ZKA006, 1, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02",
     "Document_DirectDebit_zka6.xsd"},
    {VARIANT_ZKA006, 2, "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03",
     "Document_CustomerPaymentStatusReport_zka6.xsd"},
    {VARIANT_ZKA005, 0, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     "Document_CreditTransfer_zka5.xsd"},
    {VARIANT_ZKA005, 1, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02",
     "Document_DirectDebit_zka5.xsd"},
    {VARIANT_ZKA005, 2, "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03",
     "Document_CustomerPaymentStatusReport_zka5.xsd"},
    {VARIANT_ZKA004, 0, "urn:iso:std:iso:20022:tech:xsd:pain.001.003.03",
     "Document_CreditTransfer_zka4.xsd"},
    {VARIANT_ZKA004, 1, "urn:iso:std:iso:20022:tech:xsd:pain.008.003.02",
     "Document_DirectDebit_zka4.xsd"},
    {VARIANT_ZKA004, 2, "urn:iso:std:iso:20022:tech:xsd:pain.002.003.03",
     "Document_CustomerPaymentStatusReport_zka4.xsd"},
    {VARIANT_ZKA003, 0, "urn:iso:std:iso:20022:tech:xsd:pain.001.002.03",
     "Document_CreditTransfer_zka3.xsd"},
    {VARIANT_ZKA003, 1, "urn:iso:std:iso:20022:tech:xsd:pain.008.002.02",
     "Document_DirectDebit_zka3.xsd"},
    {VARIANT_ZKA003, 3, "urn:iso:std:iso:20022:tech:xsd:camt.052.001.02",
     "Document_BankToCustomerAccountReport_zka3.xsd"},
    {VARIANT_ZKA003, 4, "urn:iso:std:iso:20022:tech:xsd:camt.053.001.02",
     "Document_BankToCustomerStatement_zka3.xsd"},
    {VARIANT_ZKA003, 5, "urn:iso:std:iso:20022:tech:xsd:camt.054.001.02",
     "Document_BankToCustomerDebitCreditNotification_zka3.xsd"},
    {VARIANT_ZKA002, 0, "urn:swift:xsd:$pain.001.002.02", "Document_CreditTransfer_zka2.xsd"},
    {VARIANT_ZKA002, 1, "urn:swift:xsd:$pain.008.002.01", "Document_DirectDebit_zka2.xsd"},
    {VARIANT_DSGV, 0, "urn:sepade:xsd:pain.001.001.02.grp", "Document_CreditTransfer_dsgv.xsd"},
    {VARIANT_DSGV, 1, "urn:sepade:xsd:pain.008.001.01.grp", "Document_DirectDebit_dsgv.xsd"},
    {VARIANT_ZKA, 0, "urn:sepade:xsd:pain.001.001.02", "Document_CreditTransfer_zka.xsd"},
    {VARIANT_ZKA, 1, "urn:sepade:xsd:pain.008.001.01", "Document_DirectDebit_zka.xsd"},
};

// One schema needed to read a container. It has no document type, because a container gets every
// schema listed here for its variant at once.
struct ContainerSchema {
    SepaVariant variant;
    const char* nameSpace;
    const char* fileName;
};

// Only the first pair of a variant names the container; the message schemas
// reach the reader through the container schema's imports.
constexpr ContainerSchema kContainerSchemas[] = {
    {VARIANT_ZKA006, "urn:conxml:xsd:container.nnn.001.02", "Container_Container1_zka6.xsd"},
    {VARIANT_ZKA006, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     "Document_CreditTransfer_zka6.xsd"},
    {VARIANT_ZKA006, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02",
     "Document_DirectDebit_zka6.xsd"},
    {VARIANT_ZKA006, "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03",
     "Document_CustomerPaymentStatusReport_zka6.xsd"},
    {VARIANT_ZKA005, "urn:conxml:xsd:container.nnn.001.02", "Container_Container1_zka5.xsd"},
    {VARIANT_ZKA005, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03",
     "Document_CreditTransfer_zka5.xsd"},
    {VARIANT_ZKA005, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02",
     "Document_DirectDebit_zka5.xsd"},
    {VARIANT_ZKA005, "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03",
     "Document_CustomerPaymentStatusReport_zka5.xsd"},
    {VARIANT_ZKA004, "urn:conxml:xsd:container.nnn.003.02", "Container_Container1_zka4.xsd"},
    {VARIANT_ZKA004, "urn:iso:std:iso:20022:tech:xsd:pain.001.003.03",
     "Document_CreditTransfer_zka4.xsd"},
    {VARIANT_ZKA004, "urn:iso:std:iso:20022:tech:xsd:pain.008.003.02",
     "Document_DirectDebit_zka4.xsd"},
    {VARIANT_ZKA004, "urn:iso:std:iso:20022:tech:xsd:pain.002.003.03",
     "Document_CustomerPaymentStatusReport_zka4.xsd"},
    {VARIANT_ZKA003, "urn:conxml:xsd:container.nnn.002.02", "Container_Container1_zka3.xsd"},
    {VARIANT_ZKA003, "urn:iso:std:iso:20022:tech:xsd:pain.001.002.03",
     "Document_CreditTransfer_zka3.xsd"},
    {VARIANT_ZKA003, "urn:iso:std:iso:20022:tech:xsd:pain.008.002.02",
     "Document_DirectDebit_zka3.xsd"},
    {VARIANT_ZKA002, "urn:conxml:xsd:container.nnn.002", "Container_Container1_zka2.xsd"},
    {VARIANT_ZKA002, "urn:swift:xsd:$pain.001.002.02", "Document_CreditTransfer_zka2.xsd"},
    {VARIANT_ZKA002, "urn:swift:xsd:$pain.008.002.01", "Document_DirectDebit_zka2.xsd"},
};

} // namespace

// For example, of(false, 1, VARIANT_ZKA004) returns one pair, pain.008.003.02 with
// Document_DirectDebit_zka4.xsd, while of(true, 1, VARIANT_ZKA004) returns four, led by
// Container_Container1_zka4.xsd.
SchemaBindings SchemaBindings::of(bool container, int32_t documentType, SepaVariant variant)
{
    SchemaBindings bindings;
    if (container) {
        // The scan must not stop at the first match: a variant with container rows has three or
        // four, and all are needed.
        for (const ContainerSchema& row : kContainerSchemas) {
            if (row.variant == variant) {
                bindings.namespaces.add(PaymorphString(row.nameSpace));
                bindings.fileNames.add(PaymorphString(row.fileName));
            }
        }
        // Still empty for a variant without container rows, such as VARIANT_ZKA007 or VARIANT_ZKA.
        return bindings;
    }
    for (const DocumentSchema& row : kDocumentSchemas) {
        if (row.variant == variant && row.documentType == documentType) {
            bindings.namespaces.add(PaymorphString(row.nameSpace));
            bindings.fileNames.add(PaymorphString(row.fileName));
        }
    }
    return bindings;
}

} // namespace Paymorph
