#pragma once

#include "bdbapplet/BdbRsa.h"
#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace CardSim {

// The commands of a BDB banking card on the card simulator, around the
// files and the two PINs of DF_BANKING that the simulator keeps:
// - the class-I PIN 90: VERIFY without data and with P3 00 (00 20 00 90 00)
//   answers 69 85 while it is initial and 67 00 once it is set; a
//   four-byte VERIFY without P3 has the wrong length (67 00) in either state;
// - the EG-PIN 91 (terminal code): VERIFY answers 69 85 while it is initial;
// - a successful CHANGE REFERENCE DATA of either leaves it verified;
// - UPDATE BINARY and UPDATE RECORD need the EG-PIN, MANAGE SECURITY
//   ENVIRONMENT and PERFORM SECURITY OPERATION the class-I PIN, GENERATE
//   ASYMMETRIC KEY PAIR and the key activation F0 47 both (69 82);
// - the key-log entries of the keys lie where the card's layout tables put
//   them (BdbKeyLayout.h); a variant-1 card's PSO DECIPHER takes the
//   references 0x86 to 0x86 + n - 1 for its one user cipher key;
// - the RSA commands (OpenSSL): GENERATE 00 46 00 kr 02 03 00 60 makes a
//   768-bit key pair (e 65537) and writes its IPF record (algorithm 09);
//   into the buffers 8E and 8F it also sets that buffer's lock bit in the
//   key-log header. PSO COMPUTE DIGITAL SIGNATURE signs the ISO/IEC 9796-1
//   block of the hash raw, only for a key whose key-log status is 10, 02, 01
//   or 00 (69 85), and answers s or, when the card is made so, n - s.
//   PSO VERIFY accepts only s (6F 08 otherwise); PSO DECIPHER checks the
//   zero padding (6A 80) and answers the last 16 bytes; PSO ENCIPHER
//   answers 00 and the cryptogram of the zero-padded data under the IPF
//   key; F0 47 kr p2 moves the key pair and IPF record of buffer kr into
//   slot p2 and writes the descriptor it carries into the key log;
// - MANAGE SECURITY ENVIRONMENT for a key pair (84 pr 83 pu) needs pu to be
//   pr's partner, the public key of the same number (6A 88);
// - the commands that answer data (80 F6, 80 F0, READ BINARY, GENERATE, PSO
//   COMPUTE DIGITAL SIGNATURE, PSO DECIPHER, PSO ENCIPHER) need Le (67 00),
//   and VERIFY knows P1 00 alone (6B 00), the PIN state query included;
// - READ BINARY with Le 00 answers the rest of the file with 90 00;
// - 80 F6 00 01 answers the card data C2 01 and the variant byte (21, 22,
//   23); on variant 3, 80 F0 9C 00 01 k 00 answers the IPF record of key k;
// - SELECT of EF_KD_ID (00 A4 00 00 02 A6 04) answers an FCI with the file
//   length in bytes 4 and 5.
class BdbApplet {
public:
    static constexpr uint16_t kDfBanking = 0xA600;
    static constexpr uint16_t kIpf = 0xB300;
    static constexpr uint16_t kKdId = 0xA604;
    static constexpr uint8_t kPin = 0x90;
    static constexpr uint8_t kEgPin = 0x91;

    explicit BdbApplet(int variant, bool answersComplement = false)
        : variant_(variant), answersComplement_(answersComplement)
    {
    }

    static void install(SimulatedCard& card, const std::shared_ptr<BdbApplet>& applet);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

private:
    Response verify(SimulatedCard& card, const CommandApdu& apdu);
    Response change(SimulatedCard& card, const CommandApdu& apdu);
    Response select(SimulatedCard& card, const CommandApdu& apdu);
    Response ipfRecord(SimulatedCard& card, const CommandApdu& apdu) const;
    Response manageEnvironment(const CommandApdu& apdu);
    Response performOperation(SimulatedCard& card, const CommandApdu& apdu);
    Response sign(SimulatedCard& card);
    Response verifySignature(SimulatedCard& card, const CommandApdu& apdu);
    Response decipher(const SimulatedCard& card, const CommandApdu& apdu);
    Response encipher(SimulatedCard& card, const CommandApdu& apdu);
    Response generate(SimulatedCard& card, const CommandApdu& apdu);
    Response activate(SimulatedCard& card, const CommandApdu& apdu);
    // Where the IPF record of a key begins, if the file has one.
    std::optional<size_t> ipfOffset(const SimulatedCard& card, uint8_t keyNumber) const;
    // The public key of the IPF record.
    std::optional<BdbRsaKey> ipfKey(const SimulatedCard& card, uint8_t keyNumber) const;
    // Where the key-log descriptor of a key lies.
    std::optional<size_t> keyLogOffset(const SimulatedCard& card, uint8_t keyNumber) const;
    // The bank-slot count of the key-log header.
    static int slotCount(const SimulatedCard& card);

    // The security environment the last MANAGE SECURITY ENVIRONMENT set.
    struct Environment {
        uint8_t tag = 0;
        std::optional<uint8_t> privateKey;
        uint8_t publicKey = 0;
    };

    int variant_;
    bool answersComplement_;
    Environment environment_;
    Bytes hash_;
    std::map<uint8_t, BdbRsaKey> keys_;
};

} // namespace CardSim
