/*
 * Plays the bank in a secure-messaging dialog by following a script, and supplies the text helpers
 * for the host's side of it. Bank::answer takes a posted document, checks the card responses in it
 * against what the previous step sent, and turns the next step into the next document. The order
 * is fixed by that state: the card's challenge comes first, then Authenticate, then the card's
 * acceptance creates the session that Secure steps use. The public Bank methods that touch this
 * state lock one mutex, while the private helpers rely on the caller's lock. XML is built and
 * searched as plain text, so both sides must use the same tag spelling.
 */
#include "smbank/SmBank.h"

#include <openssl/evp.h>

#include <utility>

namespace SmBank {

namespace {

// The text between the first `open` at or after `from` and the next
// `close`; `from` moves behind it. Nothing when either is missing.
std::optional<std::string> between(const std::string& text, const std::string& open,
                                   const std::string& close, size_t& from)
{
    // `from` moves only on success, so a failed search leaves the caller's position where it was.
    const size_t start = text.find(open, from);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) {
        return std::nullopt;
    }
    from = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// Works character by character on the input, so the & of an entity it has just written is not
// escaped again: a<b becomes a&lt;b.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

uint16_t statusOf(const Bytes& response)
{
    // A response too short for a status word yields 0, which fails the comparisons with 9000.
    return response.size() < 2 ? 0
                               : static_cast<uint16_t>(response[response.size() - 2] << 8 |
                                                       response[response.size() - 1]);
}

} // namespace

std::string base64(const Bytes& bytes)
{
    // EVP_EncodeBlock also writes a terminating zero, hence the extra byte that the resize drops
    // again: 5 input bytes need 8 characters and a buffer of 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Characters outside the alphabet, such as line breaks, are skipped. Undecodable text and empty
// text both give an empty result, so callers cannot tell them apart.
Bytes fromBase64(const std::string& text)
{
    std::string clean;
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '+' || c == '/' || c == '=') {
            clean += c;
        }
    }
    if (clean.empty() || clean.size() % 4 != 0) {
        return {};
    }
    Bytes out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) {
        return {};
    }
    out.resize(static_cast<size_t>(n));
    // EVP_DecodeBlock counts padding as zero bytes. "TQ==" decodes to three bytes, and the two
    // padding signs remove two of them, leaving 4D.
    for (size_t i = clean.size(); i-- > 0 && clean[i] == '=';) {
        out.pop_back();
    }
    return out;
}

Bank::Bank(std::vector<Step> script, Bytes key) : script_(std::move(script)), key_(std::move(key))
{
}

// The refs count from c1 in the order of the commands, the numbering that relayedAnswers gives the
// responses. Without commands the document holds just the mode.
std::string Bank::document(const std::string& mode, const std::vector<Bytes>& commands)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<secMsgToCard>\n  <mode>" + mode + "</mode>\n";
    uint32_t n = 0;
    for (const Bytes& command : commands) {
        ++n;
        xml += "  <command ref=\"c" + std::to_string(n) + "\"><message>Bankkommando " +
               std::to_string(n) + "</message><body>" + base64(command) + "</body></command>\n";
    }
    return xml + "</secMsgToCard>\n";
}

std::vector<Bank::Response> Bank::responsesOf(const std::string& xml)
{
    std::vector<Response> responses;
    size_t from = 0;
    while (true) {
        const size_t start = xml.find("<response ref=\"", from);
        if (start == std::string::npos) {
            return responses;
        }
        // One position runs through ref, message and body, so they are expected in this order; a
        // piece not found from there on is left empty.
        size_t at = start;
        Response r;
        r.ref = between(xml, "<response ref=\"", "\"", at).value_or("");
        r.message = between(xml, "<message>", "</message>", at).value_or("");
        r.body = fromBase64(between(xml, "<body>", "</body>", at).value_or(""));
        responses.push_back(std::move(r));
        from = at;
    }
}

// The caller must hold mutex_; locking it here again would deadlock, as std::mutex is not
// recursive. The failure is recorded and sent as a document that ends the dialog, and the script
// does not advance.
Answer Bank::fail(const std::string& why)
{
    failures_.push_back(why);
    Answer answer;
    answer.body = "<secMsgToCard><mode>EndSecMsg</mode><error><code>MAC</code><message>" +
                  escaped(why) + "</message></error></secMsgToCard>";
    return answer;
}

// The locking entrance to fail for callers outside answer.
Answer Bank::refuse(const std::string& why)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return fail(why);
}

// Responses are matched to commands by position, not by ref, so their count and order must be
// those of the commands sent.
bool Bank::checkAnswers(const std::vector<Response>& responses)
{
    plainAnswers_.clear();
    // Nothing was sent under the session since the last check, so there is nothing to verify and
    // the responses are accepted as they are.
    if (pendingAnswers_.empty()) {
        return true;
    }
    if (responses.size() != pendingAnswers_.size()) {
        return false;
    }
    for (size_t i = 0; i < responses.size(); ++i) {
        const auto plain = pendingAnswers_[i].unwrapResponse(responses[i].body);
        // Counted before the result is looked at, so a failed check is included. The answers
        // unwrapped before it stay readable through lastPlainAnswers.
        ++macs_;
        if (!plain) {
            return false;
        }
        plainAnswers_.push_back(*plain);
    }
    pendingAnswers_.clear();
    return true;
}

Answer Bank::answer(const std::string& postedXml)
{
    // Held for the whole exchange, because the checks and the step change the session, the pending
    // answers and the script position together.
    const std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(postedXml);
    size_t at = 0;
    // One entry per posted document, empty if the element is missing, so the indices match those
    // of posted_.
    additionalData_.push_back(
        between(postedXml, "<additionalPostData>", "</additionalPostData>", at).value_or(""));
    const std::vector<Response> responses = responsesOf(postedXml);

    if (postedXml.find("<mode>InitSecMsg</mode>") != std::string::npos) {
        // The page's first command: GET CHALLENGE.
        if (responses.size() != 1 || responses[0].body.size() != 10 ||
            statusOf(responses[0].body) != 0x9000) {
            return fail("the first answer is no challenge");
        }
        // The ten bytes are the eight of the challenge and the status word. A new challenge ends
        // the old session, so the dialog must authenticate again.
        rndIcc_ = Bytes(responses[0].body.begin(), responses[0].body.begin() + 8);
        session_.reset();
    } else if (rndIfd_ && !session_) {
        // The answer to EXTERNAL AUTHENTICATE.
        if (responses.size() != 1 || statusOf(responses[0].body) != 0x9000) {
            return fail("the card refused the authentication");
        }
        session_.emplace(key_, *rndIcc_, *rndIfd_);
    } else if (!checkAnswers(responses)) {
        return fail("MAC check failed");
    }

    // Comes after the checks, so the answers to the final step are still verified before the
    // dialog is refused.
    if (next_ >= script_.size()) {
        return fail("the script has ended");
    }
    // Only a post that passed the checks moves the script on; documents_ then counts the step
    // whatever its kind, including Stall and ServerError.
    const Step& step = script_[next_++];
    ++documents_;
    Answer answer;
    switch (step.kind) {
    case Step::Kind::Authenticate: {
        if (!rndIcc_) {
            return fail("no challenge to authenticate");
        }
        // A fixed number makes the command repeatable: the same key and challenge give the same
        // bytes.
        rndIfd_ = Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        Bytes command;
        command.reserve(21);
        // The last byte is Lc and announces 16 bytes of authentication data, hence the 21
        // reserved.
        for (const uint8_t b : {0x00, 0x82, 0x00, 0x00, 0x10}) {
            command.push_back(b);
        }
        const Bytes data =
            CardSim::SecureMessagingScheme::authenticationData(key_, *rndIcc_, *rndIfd_);
        command.insert(command.end(), data.begin(), data.end());
        answer.body = document("SecMsg", {command});
        break;
    }
    // Needs a session, so the script must place it after an Authenticate step whose answer the
    // card gave with 9000.
    case Step::Kind::Secure: {
        std::vector<Bytes> wrapped;
        for (const CardSim::CommandApdu& plain : step.commands) {
            wrapped.push_back(session_->wrapCommand(plain));
            // The session is copied after wrapping and before the skip, so each answer is later
            // unwrapped with the state that belongs to its command. skipCount then moves the live
            // session past that answer, which lets several commands be wrapped before any response
            // exists.
            pendingAnswers_.push_back(*session_);
            session_->skipCount();
        }
        answer.body = document("SecMsg", wrapped);
        break;
    }
    case Step::Kind::Plain:
        // Sent without wrapping and without a pending entry, so this step adds nothing for
        // checkAnswers to verify.
        answer.body = document("SecMsg", step.raw);
        break;
    case Step::Kind::End:
        answer.body = document("EndSecMsg", {});
        break;
    case Step::Kind::EndWithSignature: {
        CardSim::CommandApdu hash;
        hash.cla = 0x00;
        hash.ins = 0x2A;
        hash.p1 = 0x90;
        hash.p2 = 0xA0;
        hash.data.reserve(step.hash.size() + 2);
        hash.data.push_back(0x90);
        // The length is a single byte, so the hash must stay below 256 bytes. A 20-byte hash
        // becomes 90 14 and the hash, 22 bytes of data.
        hash.data.push_back(static_cast<uint8_t>(step.hash.size()));
        hash.data.insert(hash.data.end(), step.hash.begin(), step.hash.end());
        Bytes command;
        if (session_) {
            command = session_->wrapCommand(hash, true);
        } else {
            // No session: the card must refuse the command.
            command.reserve(hash.data.size() + 7);
            // Builds the form by hand: the header with class 0C, Lc, then the data in one 81
            // object and nothing behind it. For 22 bytes of data Lc is 18 and the object starts
            // with 81 16.
            for (const uint8_t b : {uint8_t{0x0C}, uint8_t{0x2A}, uint8_t{0x90}, uint8_t{0xA0},
                                    static_cast<uint8_t>(hash.data.size() + 2), uint8_t{0x81},
                                    static_cast<uint8_t>(hash.data.size())}) {
                command.push_back(b);
            }
            command.insert(command.end(), hash.data.begin(), hash.data.end());
        }
        answer.body = document("EndSecMsgWithSig", {command});
        break;
    }
    case Step::Kind::Error:
        // The code and message come from the script and are escaped, so they may contain markup
        // characters.
        answer.body = "<secMsgToCard><mode>EndSecMsg</mode><error><code>" + escaped(step.code) +
                      "</code><message>" + escaped(step.message) + "</message></error>" +
                      "</secMsgToCard>";
        break;
    case Step::Kind::Stall:
        // The delay is only handed to the caller; waiting here would keep the mutex locked and
        // block the other methods.
        answer.holdSeconds = step.holdSeconds;
        break;
    case Step::Kind::ServerError:
        answer.status = 500;
        answer.body = "Internal Server Error";
        break;
    case Step::Kind::NotXml:
        answer.body = "Sitzung abgelaufen - bitte neu anmelden";
        break;
    case Step::Kind::Document:
        // The scripted text goes out verbatim, so a step can send any document, even a malformed
        // one.
        answer.body = step.message;
        break;
    }
    return answer;
}

// This and the getters below return copies made under the lock, so a caller can read them while
// another thread is still in answer.
size_t Bank::documentsServed() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return documents_;
}

size_t Bank::macsChecked() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return macs_;
}

std::vector<std::string> Bank::postedAdditionalData() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return additionalData_;
}

std::vector<std::pair<Bytes, uint16_t>> Bank::lastPlainAnswers() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Holds the answers of the latest checkAnswers call alone, since that call clears the list
    // first.
    return plainAnswers_;
}

std::vector<std::string> Bank::postedDocuments() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

std::vector<std::string> Bank::failures() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

// The class byte keeps CommandApdu's default, and an empty `le` means that no response length is
// requested.
CardSim::CommandApdu plainCommand(uint8_t ins, uint8_t p1, uint8_t p2, Bytes data,
                                  std::optional<uint32_t> le)
{
    CardSim::CommandApdu apdu;
    apdu.ins = ins;
    apdu.p1 = p1;
    apdu.p2 = p2;
    apdu.data = std::move(data);
    apdu.le = le;
    return apdu;
}

// The count is one Authenticate, one Secure step with three commands, seven with one command, and
// the caller's last step: 1 + 1 + 7 + 1 = 10.
std::vector<Step> tenDocuments(Step last)
{
    std::vector<Step> script;
    Step step;
    step.kind = Step::Kind::Authenticate;
    script.push_back(step);
    step.kind = Step::Kind::Secure;
    step.commands = {plainCommand(0xA4, 0x00, 0x0C, {0x3F, 0x00}, std::nullopt),
                     plainCommand(0xA4, 0x02, 0x0C, {0x00, 0x03}, std::nullopt),
                     plainCommand(0xB2, 0x01, 0x04, {}, 256)};
    script.push_back(step);
    // `step` is reused: its kind stays Secure and only the commands are replaced, so the seven
    // copies pushed below are identical.
    step.commands = {plainCommand(0x84, 0x00, 0x00, {}, 8)};
    for (int i = 0; i < 7; ++i) {
        script.push_back(step);
    }
    script.push_back(std::move(last));
    return script;
}

// Writes the tags that Bank::answer searches for. The additional data goes in unescaped, so it
// must already be fit for XML. An empty answer, as from a failed transmit, becomes an empty body,
// which the bank reads as status 0.
std::string relayedAnswers(const std::string& mode, const std::string& additionalPostData,
                           const std::vector<Bytes>& answers)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><secMsgFromCard>"
                      "<additionalPostData>" +
                      additionalPostData + "</additionalPostData><mode>" + mode + "</mode>";
    for (size_t i = 0; i < answers.size(); ++i) {
        xml += "<response ref=\"c" + std::to_string(i + 1) + "\"><message>m</message><body>" +
               base64(answers[i]) + "</body></response>";
    }
    return xml + "</secMsgFromCard>";
}

// Matches the bare opening tag only, not one with attributes, and returns the text as it stands,
// with entities left undecoded.
std::vector<std::string> relayedTexts(const std::string& document, const std::string& tag)
{
    std::vector<std::string> texts;
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    for (size_t at = document.find(open); at != std::string::npos;
         at = document.find(open, at + 1)) {
        const size_t begin = at + open.size();
        const size_t end = document.find(close, begin);
        // An element without its closing tag ends the search; the texts found before it are kept.
        if (end == std::string::npos) {
            break;
        }
        texts.push_back(document.substr(begin, end - begin));
    }
    return texts;
}

std::vector<Bytes> relayedCommands(const std::string& document)
{
    std::vector<Bytes> commands;
    for (const std::string& body : relayedTexts(document, "body")) {
        // A body that cannot be decoded still yields an empty command, so the indices keep
        // matching the bodies and the messages beside them.
        commands.push_back(fromBase64(body));
    }
    return commands;
}

} // namespace SmBank
