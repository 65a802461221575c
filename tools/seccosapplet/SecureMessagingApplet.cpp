/*
 * Plays the card's side of secure messaging. install routes the plain commands 84 and 82 and the
 * class 0C instructions to answer, which picks the handler. A challenge from getChallenge feeds
 * externalAuthenticate, which opens the session that secureCommand needs. secureCommand unwraps a
 * command, has the card run it and wraps the answer, whatever its status. The unwrapped command
 * may come back to answer through the card's hooks, which is why unwrapping_ marks that time.
 */
#include "seccosapplet/SecureMessagingApplet.h"

#include <utility>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kAuthenticationFailed = 0x6300;
constexpr uint16_t kSecurityNotSatisfied = 0x6982;
constexpr uint16_t kSmObjectsWrong = 0x6988;
constexpr uint16_t kWrongData = 0x6A80;

// The instructions a bank may send in secure messaging.
constexpr uint8_t kSecureInstructions[] = {0xA4, 0xB0, 0xB2, 0x84, 0x2A, 0x22, 0xCA, 0x88};

} // namespace

Bytes bytesOf(const CommandApdu& apdu)
{
    Bytes bytes;
    bytes.reserve(apdu.data.size() + 6);
    for (const uint8_t b : {apdu.cla, apdu.ins, apdu.p1, apdu.p2}) {
        bytes.push_back(b);
    }
    // Without data there is no length byte, so a bare header with Le comes to five bytes.
    if (!apdu.data.empty()) {
        bytes.push_back(static_cast<uint8_t>(apdu.data.size()));
        bytes.insert(bytes.end(), apdu.data.begin(), apdu.data.end());
    }
    // Le 256 becomes 00, the short form's way to ask for 256 bytes.
    if (apdu.le) {
        bytes.push_back(static_cast<uint8_t>(*apdu.le & 0xFF));
    }
    return bytes;
}

SecureMessagingApplet::SecureMessagingApplet(Bytes key) : key_(std::move(key)) {}

void SecureMessagingApplet::install(SimulatedCard& card,
                                    const std::shared_ptr<SecureMessagingApplet>& applet)
{
    // The lambda holds its own shared_ptr, so the applet lives as long as a hook does.
    const auto hook = [applet](SimulatedCard& c, const CommandApdu& apdu) {
        return applet->answer(c, apdu);
    };
    card.setCommandHook(0x00, 0x84, hook);
    card.setCommandHook(0x00, 0x82, hook);
    for (const uint8_t ins : kSecureInstructions) {
        card.setCommandHook(0x0C, ins, hook);
    }
}

Response SecureMessagingApplet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.cla == 0x0C) {
        return secureCommand(card, apdu);
    }
    if (apdu.ins == 0x84) {
        return getChallenge(card, apdu);
    }
    // The hook gets every 00 82 command; other values of P1 and P2 belong to the card itself.
    if (apdu.ins == 0x82 && apdu.p1 == 0x00 && apdu.p2 == 0x00) {
        return externalAuthenticate(apdu);
    }
    return card.executeOwn(apdu);
}

Response SecureMessagingApplet::getChallenge(SimulatedCard& card, const CommandApdu& apdu)
{
    CommandApdu own = apdu;
    if (own.le && *own.le == 256) {
        own.le = 8;
    }
    Response response = card.executeOwn(own);
    // A challenge asked inside secure messaging is the bank's business; only
    // a plain one starts an authentication.
    if (response.statusWord == kOk && response.data.size() == 8 && !unwrapping_) {
        rndIcc_ = response.data;
    }
    return response;
}

Response SecureMessagingApplet::externalAuthenticate(const CommandApdu& apdu)
{
    // Refused before anything is computed, so a session already open stays as it is.
    if (!rndIcc_ || apdu.data.size() != 16) {
        return {{}, kSecurityNotSatisfied};
    }
    const Bytes rndIfd(apdu.data.begin(), apdu.data.begin() + 8);
    // The first eight bytes compared come from the command itself, so the MAC behind them decides.
    if (SecureMessagingScheme::authenticationData(key_, *rndIcc_, rndIfd) != apdu.data) {
        session_.reset();
        return {{}, kAuthenticationFailed};
    }
    session_.emplace(key_, *rndIcc_, rndIfd);
    // A challenge opens one session; the next authentication needs a new GET CHALLENGE.
    rndIcc_.reset();
    return {{}, kOk};
}

Response SecureMessagingApplet::secureCommand(SimulatedCard& card, const CommandApdu& apdu)
{
    if (!session_) {
        return {{}, kSecurityNotSatisfied};
    }
    const std::optional<CommandApdu> plain = session_->unwrapCommand(apdu);
    if (!plain) {
        session_.reset();
        return {{}, kSmObjectsWrong};
    }
    ++commandsAnswered_;
    Response inner;
    if (plain->ins == 0x2A && plain->p1 == 0x90 && plain->p2 == 0xA0) {
        // PSO HASH: the hash-code object 90 L and the hash value.
        const Bytes& data = plain->data;
        // For a 20-byte hash the data are 22 bytes: 90 14 and the value. The size test comes
        // first, since both bytes are read after it.
        if (data.size() >= 2 && data[0] == 0x90 && data[1] == data.size() - 2) {
            lastHash_ = Bytes(data.begin() + 2, data.end());
            inner = {{}, kOk};
        } else {
            inner = {{}, kWrongData};
        }
    } else {
        // Keeps getChallenge from replacing rndIcc_ while the card runs the inner command.
        unwrapping_ = true;
        inner = card.transmit(bytesOf(*plain));
        unwrapping_ = false;
    }
    Response wrapped;
    const Bytes bytes = session_->wrapResponse(inner.data, inner.statusWord);
    // wrapResponse ends in 90 00; these two bytes move to the status word. The inner status, even
    // a refusal, travels in object 99.
    wrapped.data.assign(bytes.begin(), bytes.end() - 2);
    wrapped.statusWord = kOk;
    return wrapped;
}

} // namespace CardSim
