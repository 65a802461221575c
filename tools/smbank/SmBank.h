#pragma once

#include "cardsim/CommandApdu.h"
#include "seccosapplet/SecureMessagingScheme.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace SmBank {

using CardSim::Bytes;

// One answer of the scripted bank, in the order the posts come.
struct Step {
    enum class Kind {
        Authenticate,     // EXTERNAL AUTHENTICATE over the card's challenge
        Secure,           // the plain commands, wrapped in secure messaging
        Plain,            // the command bytes as they are
        End,              // EndSecMsg
        EndWithSignature, // EndSecMsgWithSig: PSO HASH of `hash` in secure messaging
        Error,            // EndSecMsg with an error element
        Stall,            // no answer: the connection is held, then closed
        ServerError,      // HTTP 500
        NotXml,           // an answer that is no XML
        Document,         // `message` as the whole answer, as it is
    };
    Kind kind = Kind::End;
    std::vector<CardSim::CommandApdu> commands; // Secure
    std::vector<Bytes> raw;                     // Plain
    Bytes hash;                                 // EndWithSignature
    std::string code;                           // Error
    std::string message;                        // Error, Document
    int holdSeconds = 0;                        // Stall
};

// What one post is answered with.
struct Answer {
    int status = 200;
    std::string body;
    int holdSeconds = 0; // hold the connection, then close it unanswered
};

// The bank's side of a secure-messaging exchange, scripted: it reads each
// secMsgFromCard document, checks the MAC of every answer of the card to a
// command of its own in secure messaging, and answers with the next step of
// its script. A MAC that does not check ends the exchange with an error
// document (code "MAC"). Thread-safe: the server's connections share it.
class Bank {
public:
    explicit Bank(std::vector<Step> script, Bytes key = CardSim::SecureMessagingScheme::testKey());

    Answer answer(const std::string& postedXml);
    // The error document (code "MAC") for a post that cannot be read at all.
    Answer refuse(const std::string& why);

    // What the bank saw so far.
    size_t documentsServed() const;
    size_t macsChecked() const;
    std::vector<std::string> postedAdditionalData() const;
    // The plain answers (data, status word) of the last secure commands.
    std::vector<std::pair<Bytes, uint16_t>> lastPlainAnswers() const;
    // Every posted document, in order.
    std::vector<std::string> postedDocuments() const;
    std::vector<std::string> failures() const;

    // A secMsgToCard document of the mode with the commands (Base64 bodies).
    static std::string document(const std::string& mode, const std::vector<Bytes>& commands);

private:
    struct Response {
        std::string ref;
        std::string message;
        Bytes body;
    };
    static std::vector<Response> responsesOf(const std::string& xml);
    Answer fail(const std::string& why);
    bool checkAnswers(const std::vector<Response>& responses);

    mutable std::mutex mutex_;
    std::vector<Step> script_;
    size_t next_ = 0;
    Bytes key_;
    std::optional<Bytes> rndIcc_;
    std::optional<Bytes> rndIfd_;
    std::optional<CardSim::SecureMessagingScheme> session_;
    // The session as each answer of the wrapped commands must find it.
    std::vector<CardSim::SecureMessagingScheme> pendingAnswers_;
    size_t documents_ = 0;
    size_t macs_ = 0;
    uint32_t refCounter_ = 0;
    std::vector<std::string> additionalData_;
    std::vector<std::pair<Bytes, uint16_t>> plainAnswers_;
    std::vector<std::string> posted_;
    std::vector<std::string> failures_;
};

// A plain command of a Secure step.
CardSim::CommandApdu plainCommand(uint8_t ins, uint8_t p1, uint8_t p2, Bytes data,
                                  std::optional<uint32_t> le);

// The ten documents of a whole exchange: the authentication, eight documents
// of secure commands (SELECT MF, SELECT EF_ID and READ RECORD in the first,
// GET CHALLENGE in the others), then `last`.
std::vector<Step> tenDocuments(Step last);

std::string base64(const Bytes& bytes);
Bytes fromBase64(const std::string& text);

// What a host that does no more than relay posts for the card's answers: a
// secMsgFromCard document of the mode with one response per answer (refs
// "c1", "c2", ..., message "m"), read by the bank as the host's are.
std::string relayedAnswers(const std::string& mode, const std::string& additionalPostData,
                           const std::vector<Bytes>& answers);
// The texts of a secMsgToCard document's elements of the tag ("body",
// "message"), in order, found by their tags alone as such a relay finds
// them.
std::vector<std::string> relayedTexts(const std::string& document, const std::string& tag);
// The command bodies of such a document, decoded.
std::vector<Bytes> relayedCommands(const std::string& document);

} // namespace SmBank
