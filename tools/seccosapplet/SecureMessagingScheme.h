#pragma once

#include "cardsim/CommandApdu.h"

#include <cstdint>
#include <optional>

namespace CardSim {

// The secure-messaging scheme our test card and test bank share (a scheme
// of our own, in the ISO 7816-4 style):
// - the card answers GET CHALLENGE with RND.ICC (8 bytes); the bank sends
//   EXTERNAL AUTHENTICATE (00 82 00 00 10) with RND.IFD (8 bytes) and the
//   retail MAC under the test key of RND.ICC || RND.IFD;
// - session keys: SK.ENC = E(RND.IFD) || E(RND.ICC), SK.MAC = E(RND.ICC) ||
//   E(RND.IFD), E being two-key Triple-DES under the test key; the send
//   sequence counter starts as the last four bytes of RND.ICC followed by
//   those of RND.IFD and counts up before every MAC, command and answer;
// - a command of class 0C carries 87 (01 and the Triple-DES CBC
//   encryption of its data, padded 80 00..), or 81 (plain data), 97 (Le)
//   and 8E (the MAC over the counter, the padded header and those objects);
// - the answer carries 87 (encrypted data), 99 (the status word) and 8E
//   (the MAC over the counter and those objects), then 90 00.
// Every MAC is the ISO 9797-1 retail MAC (algorithm 3, padding method 2).
class SecureMessagingScheme {
public:
    static constexpr size_t kBlock = 8;

    // The test key both sides hold unless a test gives another.
    static Bytes testKey();

    static Bytes retailMac(const Bytes& key16, const Bytes& data);
    static Bytes encrypt(const Bytes& key16, const Bytes& data);
    static Bytes decrypt(const Bytes& key16, const Bytes& data);
    static Bytes pad(const Bytes& data);
    // Nothing when the padding is not 80 00...
    static std::optional<Bytes> unpad(const Bytes& data);

    // The data of EXTERNAL AUTHENTICATE for the two challenges.
    static Bytes authenticationData(const Bytes& key, const Bytes& rndIcc, const Bytes& rndIfd);

    // A session after the authentication.
    SecureMessagingScheme(const Bytes& key, const Bytes& rndIcc, const Bytes& rndIfd);

    // The bank's side: the SM command of a plain one (class 00); with
    // `plainData` the data go as object 81 instead of 87.
    Bytes wrapCommand(const CommandApdu& plain, bool plainData = false);
    // The bank's side: the card's answer taken apart: response data and
    // status word; nothing when its MAC or form is wrong.
    std::optional<std::pair<Bytes, uint16_t>> unwrapResponse(const Bytes& response);

    // Passes over one count: the bank that sends several commands at once
    // keeps the count of each answer (a copy of the session) and wraps the
    // next command after it.
    void skipCount() { countUp(); }

    // The card's side: the plain command of an SM command; nothing when its
    // MAC or form is wrong.
    std::optional<CommandApdu> unwrapCommand(const CommandApdu& sm);
    // The card's side: the SM answer of a plain answer.
    Bytes wrapResponse(const Bytes& data, uint16_t statusWord);

private:
    void countUp();
    Bytes macOver(const Bytes& data);
    // The plain data of an 87 object: 01, then whole cipher blocks of data
    // padded 80 00..; nothing for any other form.
    std::optional<Bytes> decryptedData(const Bytes& value) const;

    Bytes encryptionKey_;
    Bytes macKey_;
    Bytes counter_;
};

} // namespace CardSim
