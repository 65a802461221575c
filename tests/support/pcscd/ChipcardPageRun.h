#pragma once

#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// The EBICS chip-card sign run of a plug-in that draws its own dialog (the
// NPAPI library, the ActiveX control) on a simulated SECCOS card behind the
// card front end's pcscd: the card and page it needs, and the user who
// answers the dialog's pages as its trace shows them.

// The bank's signing key, number 3 version 1.
const TestRsaKey& chipcardBankKey();

// A SECCOS 6 card whose notepad holds the page's account (280, 12345678,
// USER1) with the hash value of the bank key (SHA-256 over the exponent
// padded to the modulus length, then the modulus).
SeccosImage::Options chipcardWithBankEntry();

// The page's method "X002/A005", the bank key ("BankSignKey..."), and its
// "TransactionDescription".
void addBankKeyParameters(std::map<std::string, std::string>& parameters);

// Whether a client of its own gets the reader's card for itself: nobody
// else holds it.
bool cardIsFree(const std::string& reader);

// A page as the trace shows it: its message and, unless it asks for input,
// its status.
struct TracedPage {
    std::string message;
    std::optional<std::string> status;
};

std::vector<TracedPage> pagesInTrace(const std::string& trace);

// What the user of the dialog reaches through its host.
class DialogUser {
public:
    virtual ~DialogUser() = default;
    // Runs the host's message loop until `done` or the time-out; whether
    // `done` came.
    virtual bool pumpUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout) = 0;
    virtual bool resultPosted() const = 0;
    virtual std::string trace() const = 0;
    // Types the text (none: nothing) into the dialog and presses Enter.
    virtual void typeAndEnter(const std::u16string& text) = 0;
};

// Plays the run to its posted result (true), or up to the page `stopAt`
// says (none: an error page) or a page that does not come (false): Enter on
// the insert-card page, the card PIN and Enter on the page asking for it.
bool playChipcardRun(DialogUser& user, const std::string& cardPin,
                     const std::function<bool(const TracedPage&)>& stopAt,
                     std::chrono::milliseconds timeout);

} // namespace ZsTest
