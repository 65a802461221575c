/*
 * Simulates a banking applet on top of a simulated card. install() hooks it into a set of
 * commands, and answer() checks the PINs and then handles the command itself or passes it to the
 * card through executeOwn(). Public key records and key descriptors live in card files, while
 * private operations use the pairs in keys_; both go by key number. Signing needs an order:
 * manageEnvironment() sets environment_ and empties hash_, a hash command fills hash_, then sign()
 * or verifySignature() uses both. generate() makes key pairs, and activate() moves one from a
 * buffer number to its slot.
 */
#include "bdbapplet/BdbApplet.h"

#include "bdbapplet/BdbKeyLayout.h"
#include "cardsim/AnswerLength.h"

#include <algorithm>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kEndOfFile = 0x6282;
// An Le byte of 00 stands for 256 bytes and arrives in the command's le as that number.
constexpr uint32_t kWholeFile = 256;
// Two status values have double meanings: 6700 answers the state query for a set PIN and also
// reports a wrong length, and 6985 means an initial PIN or unmet conditions. Which one applies
// depends on the command sent.
constexpr uint16_t kPinSet = 0x6700;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kInitial = 0x6985;
constexpr uint16_t kBlocked = 0x6983;
constexpr uint16_t kSecurityNotSatisfied = 0x6982;
constexpr uint16_t kReferenceNotFound = 0x6A88;
constexpr uint16_t kInsNotSupported = 0x6D00;
constexpr size_t kRecordLength = 121;
constexpr size_t kKeyNumberOffset = 19;
constexpr size_t kCodeField = 8;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kConditionsNotSatisfied = 0x6985;
constexpr uint16_t kSignatureWrong = 0x6F08;
constexpr uint16_t kFunctionNotSupported = 0x6A81;
constexpr uint16_t kKeyLog = 0xA602;
constexpr uint8_t kSigningTemplate = 0xB6;
constexpr uint8_t kConfidentialityTemplate = 0xB8;
constexpr uint8_t kSigningBuffer = 0x8F;
constexpr uint8_t kCipherBuffer = 0x8E;
constexpr uint8_t kVariant1CipherKey = 0x86;
constexpr size_t kMessageKeyLength = 16;
constexpr size_t kDescriptorLength = 8;

// The commands that answer data: the card data, the IPF record of a key,
// READ BINARY, GENERATE ASYMMETRIC KEY PAIR, PSO COMPUTE DIGITAL SIGNATURE,
// PSO DECIPHER and PSO ENCIPHER.
constexpr AnsweringCommand kAnswering[] = {
    {0x80, 0xF6},         {0x80, 0xF0},         {0x00, 0xB0},         {0x00, 0x46},
    {0x00, 0x2A, 0x9E9A}, {0x00, 0x2A, 0x8086}, {0x00, 0x2A, 0x8680},
};

Response status(uint16_t sw)
{
    return Response{{}, sw};
}

// Key generation and activation need the user's PIN and the terminal code.
bool keyCommandAllowed(const SimulatedCard& card)
{
    return card.isVerified(BdbApplet::kPin) && card.isVerified(BdbApplet::kEgPin);
}

bool ownsPin(uint8_t reference)
{
    return reference == BdbApplet::kPin || reference == BdbApplet::kEgPin;
}

} // namespace

void BdbApplet::install(SimulatedCard& card, const std::shared_ptr<BdbApplet>& applet)
{
    // The lambda holds a copy of the shared pointer, so the applet lives as long as the card keeps
    // one of these hooks.
    const auto hook = [applet](SimulatedCard& target, const CommandApdu& apdu) {
        return applet->answer(target, apdu);
    };
    // Only hooked instructions reach answer(), so a new case in its switch also needs its
    // instruction here.
    for (const uint8_t ins : {0xA4, 0xB0, 0x20, 0x24, 0xD6, 0xDC, 0x22, 0x2A, 0x46}) {
        card.setCommandHook(0x00, ins, hook);
    }
    card.setCommandHook(0x80, 0xF6, hook);
    card.setCommandHook(0x80, 0xF0, hook);
    card.setCommandHook(0xF0, 0x47, hook);
}

Response BdbApplet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    // Comes first, so a refused command neither reaches a PIN check nor changes any state.
    if (const auto refusal = refusalWithoutLe(apdu, kAnswering)) {
        return *refusal;
    }
    if (apdu.cla == 0x80 && apdu.ins == 0xF6) {
        // The third byte carries the variant: variant 3 answers 0x23.
        return Response{{0xC2, 0x01, static_cast<uint8_t>(0x20 + variant_), 0x00}, kOk};
    }
    if (apdu.cla == 0x80 && apdu.ins == 0xF0) {
        return ipfRecord(card, apdu);
    }
    if (apdu.cla == 0xF0) {
        return keyCommandAllowed(card) ? activate(card, apdu) : status(kSecurityNotSatisfied);
    }
    switch (apdu.ins) {
    case 0xA4:
        return select(card, apdu);
    case 0x20:
        return verify(card, apdu);
    case 0x24:
        return change(card, apdu);
    case 0xB0: {
        // Le 00 asks for the rest of the file, however short.
        Response response = card.executeOwn(apdu);
        if (response.statusWord == kEndOfFile && apdu.le == kWholeFile) {
            response.statusWord = kOk;
        }
        return response;
    }
    case 0xD6:
    case 0xDC:
        // Writing to files takes the terminal code alone, while generating or activating a key
        // takes the user's PIN as well.
        return card.isVerified(kEgPin) ? card.executeOwn(apdu) : status(kSecurityNotSatisfied);
    case 0x22:
        return card.isVerified(kPin) ? manageEnvironment(apdu) : status(kSecurityNotSatisfied);
    case 0x2A:
        return card.isVerified(kPin) ? performOperation(card, apdu) : status(kSecurityNotSatisfied);
    case 0x46:
        return keyCommandAllowed(card) ? generate(card, apdu) : status(kSecurityNotSatisfied);
    default:
        return card.isVerified(kPin) ? status(kOk) : status(kSecurityNotSatisfied);
    }
}

Response BdbApplet::verify(SimulatedCard& card, const CommandApdu& apdu)
{
    // The card's own VERIFY refuses a P1 it does not know, also for the
    // state queries answered here.
    if (apdu.p1 != 0x00 || !ownsPin(apdu.p2) || card.currentDedicatedFile() != kDfBanking) {
        // A PIN of another directory follows the card's plain VERIFY, even if it has the same
        // reference.
        return card.executeOwn(apdu);
    }
    // Tested before the state query below, so a blocked PIN reports 6983 there too.
    if (card.triesLeft(apdu.p2, kDfBanking) == 0) {
        return status(kBlocked);
    }
    const bool initial = card.isTransport(apdu.p2, kDfBanking);
    // The PIN state query is VERIFY without data and with P3 00 (under T=1
    // its fifth byte arrives as Le). The card's VERIFY always wants P3: a
    // bare four-byte VERIFY has the wrong length, whatever the PIN's state.
    if (apdu.p2 == kPin && apdu.data.empty()) {
        if (!apdu.le) {
            return status(kWrongLength);
        }
        return status(initial ? kInitial : kPinSet);
    }
    // As long as the terminal code is initial, a VERIFY of it gets 6985 even with data; for the
    // user's PIN only the state query answers so.
    if (apdu.p2 == kEgPin && initial) {
        return status(kInitial);
    }
    return card.executeOwn(apdu);
}

Response BdbApplet::change(SimulatedCard& card, const CommandApdu& apdu)
{
    if (!ownsPin(apdu.p2) || card.currentDedicatedFile() != kDfBanking) {
        return card.executeOwn(apdu);
    }
    const Response response = card.executeOwn(apdu);
    // Fewer than eight data bytes cannot hold a new code, and the iterator arithmetic below would
    // then start before the data.
    if (response.statusWord != kOk || apdu.data.size() < kCodeField) {
        return response;
    }
    // The card takes the code it was changed with as presented.
    CommandApdu verify;
    verify.ins = 0x20;
    verify.p2 = apdu.p2;
    // The new code is the last eight bytes: with an old and a new code of eight bytes each, these
    // are bytes 8 to 15.
    verify.data.assign(apdu.data.end() - static_cast<std::ptrdiff_t>(kCodeField), apdu.data.end());
    card.executeOwn(verify);
    return response;
}

Response BdbApplet::select(SimulatedCard& card, const CommandApdu& apdu)
{
    // The card runs the SELECT first, so its current file changes even where the answer is
    // replaced below.
    const Response response = card.executeOwn(apdu);
    const Bytes kdId{static_cast<uint8_t>(kKdId >> 8), static_cast<uint8_t>(kKdId & 0xFF)};
    if (response.statusWord != kOk || apdu.p1 != 0x00 || apdu.p2 != 0x00 || apdu.data != kdId) {
        return response;
    }
    const size_t length = card.transparentContent(kKdId).size();
    // File control information with the file size as two bytes, high byte first: a KD file of 300
    // bytes answers 62 04 80 02 01 2C.
    return Response{{0x62, 0x04, 0x80, 0x02, static_cast<uint8_t>(length >> 8),
                     static_cast<uint8_t>(length & 0xFF)},
                    kOk};
}

Response BdbApplet::ipfRecord(SimulatedCard& card, const CommandApdu& apdu) const
{
    // Only a variant 3 card knows this command; a wrong P1 or data length gets the same refusal.
    if (variant_ != 3 || apdu.p1 != 0x9C || apdu.data.size() != 1) {
        return status(kInsNotSupported);
    }
    const Bytes ipf = card.transparentContent(kIpf);
    // The records start at offset 1, so the second one begins at 122. The loop condition leaves
    // out a cut-off record at the end of the file.
    for (size_t at = 1; at + kRecordLength <= ipf.size(); at += kRecordLength) {
        if (ipf[at + kKeyNumberOffset] == apdu.data[0]) {
            const auto first = ipf.begin() + static_cast<std::ptrdiff_t>(at);
            return Response{Bytes(first, first + static_cast<std::ptrdiff_t>(kRecordLength)), kOk};
        }
    }
    return status(kReferenceNotFound);
}

Response BdbApplet::manageEnvironment(const CommandApdu& apdu)
{
    // Filled locally and stored only after the last check, so a refused command leaves the
    // previous environment and hash in place.
    Environment environment;
    environment.tag = apdu.p2;
    bool hasPublic = false;
    for (size_t at = 0; at < apdu.data.size();) {
        const uint8_t tag = apdu.data[at];
        // Each entry is a tag, the length 1 and one value byte. The size test must stand first, as
        // it guards the reads at at + 1 and at + 2. If a tag is repeated, the last value wins.
        if (at + 3 > apdu.data.size() || apdu.data[at + 1] != 1) {
            return status(kWrongData);
        }
        if (tag == 0x84) {
            environment.privateKey = apdu.data[at + 2];
        } else if (tag == 0x83) {
            environment.publicKey = apdu.data[at + 2];
            hasPublic = true;
        } else {
            return status(kWrongData);
        }
        at += 3;
    }
    // The public reference is mandatory and the private one optional. Its presence decides what
    // may follow: with it sign() or decipher(), without it verifySignature() or encipher().
    if (apdu.p1 != 0x41 || !hasPublic ||
        (apdu.p2 != kSigningTemplate && apdu.p2 != kConfidentialityTemplate)) {
        return status(kWrongData);
    }
    // A key pair's public part is the one of the private key's own number.
    if (environment.privateKey && *environment.privateKey != environment.publicKey) {
        return status(kReferenceNotFound);
    }
    environment_ = environment;
    // A hash does not outlast its environment, so it has to be sent after this command.
    hash_.clear();
    return status(kOk);
}

Response BdbApplet::performOperation(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 == 0x90 && apdu.p2 == 0x81) {
        // Replaces an earlier hash. Signing and verifying leave it in place, so it serves until
        // the next hash or environment.
        hash_ = apdu.data;
        return status(kOk);
    }
    if (apdu.p1 == 0x9E && apdu.p2 == 0x9A) {
        return sign(card);
    }
    if (apdu.p1 == 0x00 && apdu.p2 == 0xA8) {
        return verifySignature(card, apdu);
    }
    if (apdu.p1 == 0x80 && apdu.p2 == 0x86) {
        return decipher(card, apdu);
    }
    if (apdu.p1 == 0x86 && apdu.p2 == 0x80) {
        return encipher(card, apdu);
    }
    return status(kFunctionNotSupported);
}

Response BdbApplet::sign(SimulatedCard& card)
{
    if (environment_.tag != kSigningTemplate || !environment_.privateKey || hash_.empty()) {
        return status(kConditionsNotSatisfied);
    }
    const uint8_t key = *environment_.privateKey;
    const std::optional<size_t> descriptor = keyLogOffset(card, key);
    const auto found = keys_.find(key);
    // Signing needs both a descriptor in the key log and a key pair in keys_; either one missing
    // counts as an unknown key.
    if (!descriptor || found == keys_.end()) {
        return status(kReferenceNotFound);
    }
    // The first descriptor byte decides whether the key may sign. activate() copies the descriptor
    // from its command, so the sender sets this byte. keyLogOffset() has already made sure that
    // all eight bytes lie within the file.
    const uint8_t state = card.transparentContent(kKeyLog).at(*descriptor);
    if (state != 0x10 && state != 0x02 && state != 0x01 && state != 0x00) {
        return status(kConditionsNotSatisfied);
    }
    const std::optional<Bytes> signature =
        found->second.privateOperation(iso9796p1Block(hash_, found->second.bits()));
    if (!signature) {
        return status(kWrongData);
    }
    if (answersComplement_) {
        return Response{complement(found->second.modulus(), *signature), kOk};
    }
    return Response{*signature, kOk};
}

Response BdbApplet::verifySignature(SimulatedCard& card, const CommandApdu& apdu)
{
    // The reverse of sign(): an environment that names a private key is refused here.
    if (environment_.tag != kSigningTemplate || environment_.privateKey || hash_.empty()) {
        return status(kConditionsNotSatisfied);
    }
    // The key comes from the IPF file, not from keys_, so a signature can be checked for a key
    // whose private half this applet does not hold.
    const std::optional<BdbRsaKey> key = ipfKey(card, environment_.publicKey);
    if (!key) {
        return status(kReferenceNotFound);
    }
    // The public operation gives back the padded block, which must equal the one built anew from
    // the stored hash. A failed operation and a mismatch share one status.
    const std::optional<Bytes> recovered = key->publicOperation(apdu.data);
    if (!recovered || *recovered != iso9796p1Block(hash_, key->bits())) {
        return status(kSignatureWrong);
    }
    return status(kOk);
}

Response BdbApplet::decipher(const SimulatedCard& card, const CommandApdu& apdu)
{
    if (environment_.tag != kConfidentialityTemplate || !environment_.privateKey ||
        apdu.data.empty() || apdu.data[0] != 0x00) {
        return status(kConditionsNotSatisfied);
    }
    // A variant-1 card has one user cipher key: the references of the bank
    // slots' cipher keys, 0x86 up to 0x86 + n - 1, all name it.
    uint8_t reference = *environment_.privateKey;
    // With three slots, 0x86, 0x87 and 0x88 all lead to 0x86, while 0x89 is looked up as it
    // stands.
    if (variant_ == 1 && reference >= kVariant1CipherKey &&
        reference < kVariant1CipherKey + slotCount(card)) {
        reference = kVariant1CipherKey;
    }
    const auto found = keys_.find(reference);
    if (found == keys_.end()) {
        return status(kReferenceNotFound);
    }
    // The leading 00 byte, checked above, is not part of the cryptogram; encipher() puts the same
    // byte in front of its answer.
    const std::optional<Bytes> plain =
        found->second.privateOperation(Bytes(apdu.data.begin() + 1, apdu.data.end()));
    // The plain text must be zero bytes followed by the 16-byte message key: 96 bytes need 80
    // zeros in front. The size test comes first because end() - 16 is valid only with at least 16
    // bytes.
    if (!plain || plain->size() < kMessageKeyLength ||
        !std::all_of(plain->begin(), plain->end() - kMessageKeyLength,
                     [](uint8_t byte) { return byte == 0x00; })) {
        return status(kWrongData);
    }
    return Response{Bytes(plain->end() - kMessageKeyLength, plain->end()), kOk};
}

Response BdbApplet::encipher(SimulatedCard& card, const CommandApdu& apdu)
{
    if (environment_.tag != kConfidentialityTemplate || environment_.privateKey ||
        apdu.data.size() != kMessageKeyLength) {
        return status(kConditionsNotSatisfied);
    }
    const std::optional<BdbRsaKey> key = ipfKey(card, environment_.publicKey);
    if (!key) {
        return status(kReferenceNotFound);
    }
    // The message key goes in without any padding, which is why decipher() expects nothing but
    // zeros in front of it.
    const std::optional<Bytes> cryptogram = key->publicOperation(apdu.data);
    if (!cryptogram) {
        return status(kWrongData);
    }
    Bytes answer{0x00};
    answer.insert(answer.end(), cryptogram->begin(), cryptogram->end());
    return Response{answer, kOk};
}

Response BdbApplet::generate(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || apdu.data.size() != 2) {
        return status(kWrongData);
    }
    const uint8_t reference = apdu.p2;
    // The key length in bits, high byte first: 03 00 asks for 768. The upper limit matches the
    // record, whose modulus field takes at most 96 bytes.
    const int bits = apdu.data[0] << 8 | apdu.data[1];
    if (bits < 512 || bits > 768 || bits % 8 != 0) {
        return status(kWrongData);
    }
    BdbRsaKey key = BdbRsaKey::generate(bits);
    // A key without an IPF record lives on the chip only.
    const std::optional<size_t> at = ipfOffset(card, reference);
    if (!at) {
        // An earlier key pair under this reference is replaced.
        keys_.insert_or_assign(reference, std::move(key));
        return status(kOk);
    }
    const Bytes modulus = key.modulus();
    Bytes record(kRecordLength, 0x00);
    // ipfKey() relies on three of these 20 bytes: offset 6 (0x09, low byte first), offset 14
    // (modulus length) and offset 19 (key number). Offset 18 holds what the modulus lacks to 96
    // bytes: a 512-bit key has 64 at offset 14 and 32 here.
    const Bytes head{reference,
                     0x00,
                     0x6D,
                     0x9A,
                     0x0F,
                     0x80,
                     0x09,
                     0x00,
                     0x80,
                     0x6D,
                     0x08,
                     0x01,
                     0x01,
                     0x10,
                     static_cast<uint8_t>(modulus.size()),
                     0x13,
                     0x03,
                     0x00,
                     static_cast<uint8_t>(96 - modulus.size()),
                     reference};
    std::copy(head.begin(), head.end(), record.begin());
    // Written from the last byte to the first, as the 0x09 at offset 6 announces; ipfKey() turns
    // it round again.
    std::copy(modulus.rbegin(), modulus.rend(),
              record.begin() + static_cast<std::ptrdiff_t>(head.size()));
    // The exponent 65537 follows the modulus directly, without a gap: at offset 84 for 512 bits
    // and 116 for 768. What remains of the 121 bytes stays zero.
    const auto exponent =
        record.begin() + static_cast<std::ptrdiff_t>(head.size() + modulus.size());
    exponent[0] = 0x01;
    exponent[1] = 0x00;
    exponent[2] = 0x01;
    card.writeTransparentContent(kIpf, *at, record);
    keys_.insert_or_assign(reference, std::move(key));
    if (reference == kSigningBuffer || reference == kCipherBuffer) {
        // A new key in a buffer sets that buffer's bit in the first key log byte. The bit is ORed
        // in because the low three bits hold the slot count, which slotCount() reads: 0x03 becomes
        // 0x83 for the signing buffer.
        const uint8_t header = card.transparentContent(kKeyLog).at(0);
        const uint8_t lock = reference == kSigningBuffer ? 0x80 : 0x08;
        card.writeTransparentContent(kKeyLog, 0, {static_cast<uint8_t>(header | lock)});
    }
    return status(kOk);
}

Response BdbApplet::activate(SimulatedCard& card, const CommandApdu& apdu)
{
    const uint8_t buffer = apdu.p1;
    const uint8_t target = apdu.p2;
    // These lookups only read, so they can stand before the checks; their results are used once
    // the command has passed.
    const auto found = keys_.find(buffer);
    const std::optional<size_t> from = ipfOffset(card, buffer);
    const std::optional<size_t> to = ipfOffset(card, target);
    const std::optional<size_t> descriptor = keyLogOffset(card, target);
    if (apdu.ins != 0x47 || apdu.data.size() != kDescriptorLength ||
        (buffer != kSigningBuffer && buffer != kCipherBuffer)) {
        return status(kWrongData);
    }
    // Only what the card holds moves: a slot without a record or a
    // descriptor takes the key pair alone.
    if (from && to) {
        const Bytes ipf = card.transparentContent(kIpf);
        Bytes record(ipf.begin() + static_cast<std::ptrdiff_t>(*from),
                     ipf.begin() + static_cast<std::ptrdiff_t>(*from + kRecordLength));
        // Both number fields of the copy must change: ipfOffset() searches by the second one and
        // would otherwise still find the old key under the target. The buffer's own record stays
        // as it is.
        record[0] = target;
        record[kKeyNumberOffset] = target;
        card.writeTransparentContent(kIpf, *to, record);
    }
    if (descriptor) {
        card.writeTransparentContent(kKeyLog, *descriptor, apdu.data);
    }
    // A buffer the card never generated moves its record alone.
    if (found == keys_.end()) {
        // The target's old pair has to go, since it would no longer match the record just moved
        // there.
        keys_.erase(target);
        return status(kOk);
    }
    // The key is moved out before the erase, which destroys the map entry that found points to.
    // This order also works if buffer and target are the same number.
    BdbRsaKey key = std::move(found->second);
    keys_.erase(found);
    keys_.insert_or_assign(target, std::move(key));
    return status(kOk);
}

std::optional<size_t> BdbApplet::ipfOffset(const SimulatedCard& card, uint8_t keyNumber) const
{
    const Bytes ipf = card.transparentContent(kIpf);
    for (size_t at = 1; at + kRecordLength <= ipf.size(); at += kRecordLength) {
        if (ipf[at + kKeyNumberOffset] == keyNumber) {
            // A byte offset into the file, not a record index, so callers use it directly. If a
            // number occurs twice, the first record wins.
            return at;
        }
    }
    return std::nullopt;
}

std::optional<BdbRsaKey> BdbApplet::ipfKey(const SimulatedCard& card, uint8_t keyNumber) const
{
    const std::optional<size_t> at = ipfOffset(card, keyNumber);
    if (!at) {
        return std::nullopt;
    }
    const Bytes ipf = card.transparentContent(kIpf);
    const auto record = ipf.begin() + static_cast<std::ptrdiff_t>(*at);
    const size_t length = record[14];
    // Rejects an empty modulus and one longer than the 96 bytes a record has room for, before the
    // length is used to copy.
    if (length == 0 || length > 96) {
        return std::nullopt;
    }
    Bytes modulus(record + 20, record + 20 + static_cast<std::ptrdiff_t>(length));
    // Offset 6 gives the byte order: 0x09 marks a modulus stored low byte first, which is reversed
    // here; other values leave it as stored. The record's exponent is not read.
    if (record[6] == 0x09) {
        std::reverse(modulus.begin(), modulus.end());
    }
    return BdbRsaKey::fromPublic(modulus);
}

std::optional<size_t> BdbApplet::keyLogOffset(const SimulatedCard& card, uint8_t k) const
{
    const Bytes log = card.transparentContent(kKeyLog);
    // The entry's place depends on the variant and on the slot count from the file itself. In a
    // log of 40 bytes an entry at 32 just fits, and one at 33 is treated as absent.
    const std::optional<size_t> at = bdbKeyLogEntry(variant_, slotCount(card), k);
    // An entry the tables name beyond the end of the file is none.
    if (!at || *at + kDescriptorLength > log.size()) {
        return std::nullopt;
    }
    return at;
}

int BdbApplet::slotCount(const SimulatedCard& card)
{
    // The mask drops the buffer bits that generate() sets in the same byte: 0x83 still means three
    // slots. at() throws if the key log is empty.
    return card.transparentContent(kKeyLog).at(0) & 0x07;
}

} // namespace CardSim
