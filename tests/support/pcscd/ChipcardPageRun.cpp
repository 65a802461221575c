/*
 * Provides a chipcard image with a bank entry, the dialog parameters that go with it, and a player
 * that takes a dialog through its pages. Entry and parameters draw on the same bank key, so the
 * hash on the card fits the key given to the dialog. The player knows the dialog's pages from its
 * trace: it reads the newest page and its status there and answers with the PIN, a bare Enter or
 * nothing.
 */
#include "support/ChipcardPageRun.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/ByteArray.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <PCSC/winscard.h>

#include <algorithm>
#include <string_view>

namespace ZsTest {

namespace {

// The length is a single byte, so a value must stay below 128 bytes to be valid in BER short form.
// The largest here, the value of F0 in bankEntry(), has 5 + 61 + 20 + 29 = 115 bytes with a
// 32-byte hash.
std::string tlv(unsigned char tag, const std::string& value)
{
    return std::string(1, static_cast<char>(tag)) +
           std::string(1, static_cast<char>(value.size())) + value;
}

std::string base64(const SecurityApi::ByteArray& bytes)
{
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes. 128 bytes need 4 * 43 + 1 = 173, and the resize then cuts the text to 172.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.get(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

std::string bankKeyHash()
{
    const SecurityApi::ByteArray modulus = chipcardBankKey().publicKey.getModulus();
    const SecurityApi::ByteArray exponent = chipcardBankKey().publicKey.getExponent();
    // The exponent is padded with leading zeros to the modulus length before hashing: 3 bytes
    // beside a 128-byte modulus get 125 zeros. The exponent must not be longer than the modulus,
    // or the subtraction wraps around.
    SecurityApi::ByteArray padded(modulus.size() - exponent.size(), static_cast<unsigned char>(0));
    padded.append(exponent);
    padded.append(modulus);
    return SecurityApi::sha256(padded).toStdString();
}

CardSim::Bytes bankEntry()
{
    const std::string bank =
        tlv(0xE1, tlv(0xC2, "280") + tlv(0xC3, "12345678") +
                      tlv(0xC4, std::string("003001\x03", 7) + bankKeyHash()) + tlv(0xC5, "\x07"));
    const std::string communication = tlv(0xE2, tlv(0xC6, "\x02") + tlv(0xC7, "ebics.example"));
    const std::string user = tlv(0xE3, tlv(0xC8, "USER1") + tlv(0xCA, "009002009002009002"));
    const std::string record = tlv(0xF0, tlv(0xC0, "002") + bank + communication + user);
    return CardSim::Bytes(record.begin(), record.end());
}

} // namespace

const TestRsaKey& chipcardBankKey()
{
    return rsaTestKey(1024);
}

SeccosImage::Options chipcardWithBankEntry()
{
    SeccosImage::Options options;
    options.generation = 6;
    options.notepadContent = {{1, bankEntry()}};
    return options;
}

void addBankKeyParameters(std::map<std::string, std::string>& parameters)
{
    // Entries of these names are overwritten; other parameters in the map stay as they are.
    parameters["SecurityMethod"] = "X002/A005";
    parameters["BankSignKeyModulus"] = base64(chipcardBankKey().publicKey.getModulus());
    parameters["BankSignKeyExponent"] = base64(chipcardBankKey().publicKey.getExponent());
    parameters["BankSignKeyNumber"] = "3";
    parameters["BankSignKeyVersion"] = "1";
    parameters["TransactionDescription"] =
        base64(SecurityApi::ByteArray(std::string_view("Transfer 10.00 EUR")));
}

bool cardIsFree(const std::string& reader)
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        return false;
    }
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    // An exclusive connection fails while another connection to the card is open, so success means
    // that it is free. An empty or unknown reader also gives false.
    const LONG connected = SCardConnect(context, reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
    if (connected == SCARD_S_SUCCESS) {
        // Leaves the card as it is, without a reset, so that the check does not disturb its state.
        SCardDisconnect(handle, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context);
    return connected == SCARD_S_SUCCESS;
}

std::vector<TracedPage> pagesInTrace(const std::string& trace)
{
    std::vector<TracedPage> pages;
    const std::string message = "display message: ";
    const std::string status = "display status : ";
    size_t at = 0;
    while (at < trace.size()) {
        // Without a final newline find() gives npos, which min() turns into the trace length; `at`
        // then passes the end and the loop stops.
        const size_t end = std::min(trace.find('\n', at), trace.size());
        const std::string line = trace.substr(at, end - at);
        at = end + 1;
        const size_t messageAt = line.find(message);
        const size_t statusAt = line.find(status);
        if (messageAt != std::string::npos) {
            pages.push_back(TracedPage{line.substr(messageAt + message.size()), std::nullopt});
        } else if (statusAt != std::string::npos && !pages.empty()) {
            // A status belongs to the latest message, and a later one replaces it. "display
            // message: A" followed by "display status : B" gives one page with message A and
            // status B; a status before the first message is dropped.
            pages.back().status = line.substr(statusAt + status.size());
        }
    }
    return pages;
}

// Returns true once the dialog has posted its result, and false when a page stops the run or no
// new page comes within the timeout, which also records a test failure.
bool playChipcardRun(DialogUser& user, const std::string& cardPin,
                     const std::function<bool(const TracedPage&)>& stopAt,
                     std::chrono::milliseconds timeout)
{
    for (size_t seen = 0;;) {
        user.pumpUntil(
            [&] { return pagesInTrace(user.trace()).size() > seen || user.resultPosted(); },
            timeout);
        // Checked before the page count, so a last page that arrives together with the result gets
        // no more input.
        if (user.resultPosted()) {
            return true;
        }
        if (pagesInTrace(user.trace()).size() <= seen) {
            ADD_FAILURE() << "no page after page " << seen;
            return false;
        }
        // Let the page be drawn (and its status written) before the user
        // acts on the page the dialog shows now.
        user.pumpUntil([] { return false; }, std::chrono::milliseconds(100));
        // The trace is read again because the status may have been written during the pause. If
        // several pages came meanwhile, `seen` jumps past them and the newest one is answered.
        const std::vector<TracedPage> pages = pagesInTrace(user.trace());
        seen = pages.size();
        const TracedPage& page = pages.back();
        if (stopAt ? stopAt(page) : page.message.find("(Error") != std::string::npos) {
            return false;
        }
        // A page without a status is answered with the PIN, one that asks for the card with a bare
        // Enter. Other statuses get no input, and the loop waits for the next page. Copying char
        // by char into UTF-16 suits an ASCII PIN.
        if (!page.status) {
            user.typeAndEnter(std::u16string(cardPin.begin(), cardPin.end()));
        } else if (page.status->find("(CardPleaseInsertMedium)") != std::string::npos) {
            user.typeAndEnter(u"");
        }
    }
}

} // namespace ZsTest
