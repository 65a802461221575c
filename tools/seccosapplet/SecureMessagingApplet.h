#pragma once

#include "cardsim/SimulatedCard.h"
#include "seccosapplet/SecureMessagingScheme.h"

#include <memory>
#include <optional>

namespace CardSim {

// Secure messaging on a simulated SECCOS card, in the scheme of
// SecureMessagingScheme: GET CHALLENGE keeps RND.ICC (Le 00 asks for 8
// bytes), EXTERNAL AUTHENTICATE (00 82 00 00) opens the session, and every
// command of class 0C is checked, unwrapped and run by the card as the
// plain command, its answer wrapped again. The hash of PSO HASH (0C 2A 90
// A0, the hash-code object 90 in the plain object 81) is kept by the applet
// itself. Without a session a class-0C command is refused with 69 82; a
// wrong MAC or form ends the session with 69 88.
class SecureMessagingApplet {
public:
    explicit SecureMessagingApplet(Bytes key = SecureMessagingScheme::testKey());

    static void install(SimulatedCard& card, const std::shared_ptr<SecureMessagingApplet>& applet);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

    bool hasSession() const noexcept { return session_.has_value(); }
    // The hash value of the last PSO HASH in secure messaging.
    const std::optional<Bytes>& lastHash() const noexcept { return lastHash_; }
    // Secure-messaging commands answered (each checked MAC counts one).
    size_t commandsAnswered() const noexcept { return commandsAnswered_; }

private:
    Response getChallenge(SimulatedCard& card, const CommandApdu& apdu);
    Response externalAuthenticate(const CommandApdu& apdu);
    Response secureCommand(SimulatedCard& card, const CommandApdu& apdu);

    Bytes key_;
    std::optional<Bytes> rndIcc_;
    std::optional<SecureMessagingScheme> session_;
    std::optional<Bytes> lastHash_;
    size_t commandsAnswered_ = 0;
    bool unwrapping_ = false;
};

// The bytes of a command in short form.
Bytes bytesOf(const CommandApdu& apdu);

} // namespace CardSim
