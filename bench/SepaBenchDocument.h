/*
 * Builds a pain.001.001.03 message as one string: a fixed group header and debtor, then a run of
 * transfers that differ only in three numbered texts. transferTexts derives those texts from the
 * index alone, so another builder that walks the same indexes gets the same ones. The amount and
 * the creditor's BIC and IBAN are constants that each transfer repeats.
 */
#pragma once

// The credit transfer of the SEPA benchmarks: one payment block of
// `transactions` transfers, valid under the newest credit-transfer variant.
// The parse benchmark reads it as XML; the model benchmark builds the same
// transfers as a model from the same texts.

#include <cstdio>
#include <string>

namespace SepaBench {

constexpr int kTransactions = 100000;

// Both control sums in creditTransfer are the transfer count with ".00" appended, which is right
// only while this amount is 1.00: 3 transfers give 3.00.
constexpr const char* kInstructedAmount = "1.00";
constexpr const char* kCreditorBic = "SPUEDE2UXXX";
constexpr const char* kCreditorIban = "DE21500500009876543210";

// The texts of transfer `index`.
struct TransferTexts {
    std::string endToEndId;
    std::string creditorName;
    std::string remittance;
};

inline TransferTexts transferTexts(int index)
{
    // An int prints as at most 11 characters, so 16 hold it with its terminator. Padding to eight
    // digits keeps the texts equally long up to index 99999999: index 42 gives "E2E-00000042".
    char number[16];
    std::snprintf(number, sizeof(number), "%08d", index);
    return {std::string("E2E-") + number, std::string("Creditor ") + number,
            std::string("Invoice ") + number + " of the month"};
}

inline std::string creditTransfer(int transactions)
{
    const std::string count = std::to_string(transactions);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">"
                      "<CstmrCdtTrfInitn><GrpHdr><MsgId>BENCH-1</MsgId>"
                      "<CreDtTm>2024-01-01T10:00:00</CreDtTm><NbOfTxs>" +
                      count + "</NbOfTxs><CtrlSum>" + count +
                      ".00</CtrlSum><InitgPty><Nm>Initiator</Nm></InitgPty></GrpHdr>"
                      "<PmtInf><PmtInfId>PMT-1</PmtInfId><PmtMtd>TRF</PmtMtd><NbOfTxs>" +
                      count + "</NbOfTxs><CtrlSum>" + count +
                      ".00</CtrlSum><PmtTpInf><SvcLvl><Cd>SEPA</Cd></SvcLvl></PmtTpInf>"
                      "<ReqdExctnDt>2024-01-02</ReqdExctnDt><Dbtr><Nm>Debtor</Nm></Dbtr>"
                      "<DbtrAcct><Id><IBAN>DE87200500001234567890</IBAN></Id></DbtrAcct>"
                      "<DbtrAgt><FinInstnId><BIC>BANKDEFFXXX</BIC></FinInstnId></DbtrAgt>"
                      "<ChrgBr>SLEV</ChrgBr>\n";
    // Indexes start at 0, so 100000 transfers end with "E2E-00099999"; a count of 0 leaves the
    // payment block without transfers.
    for (int i = 0; i < transactions; ++i) {
        const TransferTexts texts = transferTexts(i);
        xml += "<CdtTrfTxInf><PmtId><EndToEndId>" + texts.endToEndId +
               "</EndToEndId></PmtId><Amt><InstdAmt Ccy=\"EUR\">" + kInstructedAmount +
               "</InstdAmt></Amt><CdtrAgt><FinInstnId><BIC>" + kCreditorBic +
               "</BIC></FinInstnId></CdtrAgt><Cdtr><Nm>" + texts.creditorName +
               "</Nm></Cdtr><CdtrAcct><Id><IBAN>" + kCreditorIban +
               "</IBAN></Id></CdtrAcct><RmtInf><Ustrd>" + texts.remittance +
               "</Ustrd></RmtInf></CdtTrfTxInf>\n";
    }
    return xml + "</PmtInf></CstmrCdtTrfInitn></Document>\n";
}

} // namespace SepaBench
