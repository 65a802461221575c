/*
 * Holds both ends of a secure-messaging session: what wrapCommand builds unwrapCommand takes
 * apart, and wrapResponse and unwrapResponse pair up in the same way. Each of the four gets its
 * MAC from macOver, which moves the send sequence counter first. Bank and card keep separate
 * counters, so both must handle the same messages in the same order. Bodies without a usable MAC
 * object are therefore counted too. Below this, tripleDes does all the ciphering and objectsOf and
 * appendObject read and write the data objects.
 */
#include "seccosapplet/SecureMessagingScheme.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace CardSim {

namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

// Triple-DES (keys k1 k2 k3) over whole blocks, no padding.
Bytes tripleDes(const EVP_CIPHER* cipher, const Bytes& key24, const Bytes& iv, const Bytes& data,
                bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    // One block to spare, since EVP_CipherUpdate may write more than it was given in a call.
    Bytes out(data.size() + SecureMessagingScheme::kBlock);
    int written = 0;
    int last = 0;
    // With padding off the final step fails on a partial block, so data of 12 bytes end in the
    // exception. Callers pad or check the length first. An empty IV is passed as null, for ECB.
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key24.data(),
                          iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), out.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1) {
        throw std::runtime_error("Triple-DES failed");
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// Gives k1 k2 k1, the two-key form. With k1 twice, the decryption in the middle undoes the first
// encryption and single DES under k1 remains.
Bytes key24Of(const Bytes& k1, const Bytes& k2)
{
    Bytes key(k1);
    key.insert(key.end(), k2.begin(), k2.end());
    key.insert(key.end(), k1.begin(), k1.end());
    return key;
}

// Half 0 is bytes 0 to 7, half 1 bytes 8 to 15; the key must have 16 bytes.
Bytes half(const Bytes& key16, size_t which)
{
    return Bytes(key16.begin() + static_cast<long>(which * 8),
                 key16.begin() + static_cast<long>(which * 8 + 8));
}

// The length takes one byte, and objectsOf reads back values of at most 127 bytes. For an 87
// object this means up to 119 bytes of data: padded to 120, plus the leading 01, makes 121, while
// 120 bytes would grow to 129.
void appendObject(Bytes& out, uint8_t tag, const Bytes& value)
{
    out.push_back(tag);
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

// The data objects of a secure-messaging body by tag; nothing when the
// body is not a row of short objects.
std::optional<std::vector<std::pair<uint8_t, Bytes>>> objectsOf(const Bytes& body)
{
    std::vector<std::pair<uint8_t, Bytes>> objects;
    size_t at = 0;
    while (at < body.size()) {
        // The first test guards the read of the length byte in the others. For 99 02 90 00 the
        // object ends at 0 + 2 + 2 = 4, just inside the body. An empty body passes as an empty
        // row, so callers test for that themselves.
        if (at + 2 > body.size() || body[at + 1] > 0x7F || at + 2 + body[at + 1] > body.size()) {
            return std::nullopt;
        }
        objects.emplace_back(body[at],
                             Bytes(body.begin() + static_cast<long>(at + 2),
                                   body.begin() + static_cast<long>(at + 2 + body[at + 1])));
        at += 2 + body[at + 1];
    }
    return objects;
}

} // namespace

Bytes SecureMessagingScheme::testKey()
{
    return {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
            0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F};
}

// Adds at least one byte, so that unpad can tell where the data end: 5 bytes become 8, and 8
// become 16.
Bytes SecureMessagingScheme::pad(const Bytes& data)
{
    Bytes padded(data);
    padded.push_back(0x80);
    while (padded.size() % kBlock != 0) {
        padded.push_back(0x00);
    }
    return padded;
}

// Takes off the zeros and a single 80, so zeros or an 80 at the end of the data proper survive.
// Empty or all-zero input has no marker and gives nothing.
std::optional<Bytes> SecureMessagingScheme::unpad(const Bytes& data)
{
    size_t end = data.size();
    while (end > 0 && data[end - 1] == 0x00) {
        --end;
    }
    if (end == 0 || data[end - 1] != 0x80) {
        return std::nullopt;
    }
    return Bytes(data.begin(), data.begin() + static_cast<long>(end - 1));
}

Bytes SecureMessagingScheme::retailMac(const Bytes& key16, const Bytes& data)
{
    const Bytes padded = pad(data);
    const Bytes k1 = half(key16, 0);
    // Single DES as Triple-DES with one key, in CBC over every block; the
    // last block's result then goes through the whole key.
    const Bytes chained =
        tripleDes(EVP_des_ede3_cbc(), key24Of(k1, k1), Bytes(kBlock, 0), padded, true);
    const Bytes lastBlock(chained.end() - kBlock, chained.end());
    const Bytes before = padded.size() > kBlock
                             ? Bytes(chained.end() - 2 * kBlock, chained.end() - kBlock)
                             : Bytes(kBlock, 0);
    // The last block is done afresh: its padded text XORed with the CBC result before it (zeros if
    // it is the only block), then encrypted under k1 k2 k1. The first of those three DES steps is
    // the block's own CBC step, so it must not be applied beforehand.
    Bytes input(padded.end() - kBlock, padded.end());
    for (size_t i = 0; i < kBlock; ++i) {
        input[i] ^= before[i];
    }
    return tripleDes(EVP_des_ede3_ecb(), key24Of(k1, half(key16, 1)), {}, input, true);
}

// CBC from a zero IV, without padding: the data must be whole blocks. The challenges are already;
// other data go through pad first.
Bytes SecureMessagingScheme::encrypt(const Bytes& key16, const Bytes& data)
{
    return tripleDes(EVP_des_ede3_cbc(), key24Of(half(key16, 0), half(key16, 1)), Bytes(kBlock, 0),
                     data, true);
}

// The result still carries its padding, which decryptedData removes.
Bytes SecureMessagingScheme::decrypt(const Bytes& key16, const Bytes& data)
{
    return tripleDes(EVP_des_ede3_cbc(), key24Of(half(key16, 0), half(key16, 1)), Bytes(kBlock, 0),
                     data, false);
}

// Eight bytes of challenge and eight of MAC make the 16 that the card expects. The card calls this
// too and compares the result with what it received.
Bytes SecureMessagingScheme::authenticationData(const Bytes& key, const Bytes& rndIcc,
                                                const Bytes& rndIfd)
{
    Bytes both(rndIcc);
    both.insert(both.end(), rndIfd.begin(), rndIfd.end());
    Bytes data(rndIfd);
    const Bytes mac = retailMac(key, both);
    data.insert(data.end(), mac.begin(), mac.end());
    return data;
}

// Both challenges must be 8 bytes, so that each session key gets 16. The two keys hold the same
// halves in opposite order. With challenges ending in 11 22 33 44 and 55 66 77 88 the counter
// starts at 11 22 33 44 55 66 77 88, and the first MAC uses it with 89 at the end.
SecureMessagingScheme::SecureMessagingScheme(const Bytes& key, const Bytes& rndIcc,
                                             const Bytes& rndIfd)
{
    const Bytes eIcc = encrypt(key, rndIcc);
    const Bytes eIfd = encrypt(key, rndIfd);
    encryptionKey_ = eIfd;
    encryptionKey_.insert(encryptionKey_.end(), eIcc.begin(), eIcc.end());
    macKey_ = eIcc;
    macKey_.insert(macKey_.end(), eIfd.begin(), eIfd.end());
    counter_.assign(rndIcc.end() - 4, rndIcc.end());
    counter_.insert(counter_.end(), rndIfd.end() - 4, rndIfd.end());
}

// Big-endian, with the carry going left: 00 FF at the end becomes 01 00, and the loop stops at the
// first byte that did not wrap to zero.
void SecureMessagingScheme::countUp()
{
    for (size_t i = counter_.size(); i-- > 0;) {
        if (++counter_[i] != 0) {
            break;
        }
    }
}

// Counts before computing, so the counter has moved even if the caller then finds the MAC wrong.
Bytes SecureMessagingScheme::macOver(const Bytes& data)
{
    countUp();
    Bytes input(counter_);
    input.insert(input.end(), data.begin(), data.end());
    return retailMac(macKey_, input);
}

Bytes SecureMessagingScheme::wrapCommand(const CommandApdu& plain, bool plainData)
{
    const uint8_t cla = 0x0C;
    Bytes objects;
    if (!plain.data.empty()) {
        if (plainData) {
            appendObject(objects, 0x81, plain.data);
        } else {
            Bytes value{0x01};
            const Bytes cipher = encrypt(encryptionKey_, pad(plain.data));
            value.insert(value.end(), cipher.begin(), cipher.end());
            appendObject(objects, 0x87, value);
        }
    }
    // Le 256 is sent as 97 01 00, which unwrapCommand turns back into 256.
    if (plain.le) {
        appendObject(objects, 0x97, {static_cast<uint8_t>(*plain.le & 0xFF)});
    }
    // The header fills a block of its own, 0C INS P1 P2 80 00 00 00. It goes into the MAC only;
    // the receiver rebuilds it from the command's header.
    Bytes macInput = pad({cla, plain.ins, plain.p1, plain.p2});
    macInput.insert(macInput.end(), objects.begin(), objects.end());
    appendObject(objects, 0x8E, macOver(macInput));
    // Built byte by byte: GCC 12 misreads an insert behind a short braced list.
    Bytes apdu;
    apdu.reserve(objects.size() + 6);
    for (const uint8_t b : {cla, plain.ins, plain.p1, plain.p2}) {
        apdu.push_back(b);
    }
    apdu.push_back(static_cast<uint8_t>(objects.size()));
    apdu.insert(apdu.end(), objects.begin(), objects.end());
    apdu.push_back(0x00);
    return apdu;
}

std::optional<std::pair<Bytes, uint16_t>>
SecureMessagingScheme::unwrapResponse(const Bytes& response)
{
    if (response.size() < 2) {
        return std::nullopt;
    }
    // The outer status word is dropped unread, as no MAC covers it. A bare 69 88 leaves an empty
    // body and so gives nothing.
    const Bytes body(response.begin(), response.end() - 2);
    const auto objects = objectsOf(body);
    if (!objects || objects->empty() || objects->back().first != 0x8E) {
        countUp(); // the card counted for its answer all the same
        return std::nullopt;
    }
    Bytes macInput;
    Bytes data;
    std::optional<uint16_t> status;
    bool formOk = true;
    for (size_t i = 0; i + 1 < objects->size(); ++i) {
        const auto& [tag, value] = (*objects)[i];
        appendObject(macInput, tag, value);
        if (tag == 0x87) {
            // 01 and whole cipher blocks; a bad form or padding still counts
            // for the answer below, so the session stays in step.
            const auto plain = decryptedData(value);
            formOk = formOk && plain.has_value();
            if (plain) {
                data = *plain;
            }
        } else if (tag == 0x99 && value.size() == 2) {
            status = static_cast<uint16_t>(value[0] << 8 | value[1]);
        }
    }
    // macOver must stay first in this condition: behind the other tests it could be skipped, and
    // the counter would fall out of step.
    if (macOver(macInput) != objects->back().second || !status || !formOk) {
        return std::nullopt;
    }
    return std::make_pair(data, *status);
}

std::optional<Bytes> SecureMessagingScheme::decryptedData(const Bytes& value) const
{
    // Checked before decrypting because tripleDes throws on partial blocks. The shortest value is
    // 9 bytes, 01 and one block.
    if (value.size() < 1 + kBlock || value[0] != 0x01 || (value.size() - 1) % kBlock != 0) {
        return std::nullopt;
    }
    return unpad(decrypt(encryptionKey_, Bytes(value.begin() + 1, value.end())));
}

std::optional<CommandApdu> SecureMessagingScheme::unwrapCommand(const CommandApdu& sm)
{
    const auto objects = objectsOf(sm.data);
    if (!objects || objects->empty() || objects->back().first != 0x8E) {
        // wrapCommand has counted for this command, so the card's side does as well.
        countUp();
        return std::nullopt;
    }
    CommandApdu plain;
    plain.cla = 0x00;
    plain.ins = sm.ins;
    plain.p1 = sm.p1;
    plain.p2 = sm.p2;
    Bytes macInput = pad({sm.cla, sm.ins, sm.p1, sm.p2});
    bool formOk = true;
    for (size_t i = 0; i + 1 < objects->size(); ++i) {
        const auto& [tag, value] = (*objects)[i];
        appendObject(macInput, tag, value);
        if (tag == 0x87 && value.size() > 1) {
            const auto data = decryptedData(value);
            formOk = formOk && data.has_value();
            if (data) {
                plain.data = *data;
            }
        } else if (tag == 0x81) {
            plain.data = value;
        } else if (tag == 0x97 && value.size() == 1) {
            plain.le = value[0] == 0 ? 256u : value[0];
        } else {
            // An object of another tag or form spoils the command even under a right MAC. The loop
            // still goes on, since the MAC needs all the objects.
            formOk = false;
        }
    }
    if (macOver(macInput) != objects->back().second || !formOk) {
        return std::nullopt;
    }
    return plain;
}

// Takes the second count of an exchange, after the one for the command. Empty data get no 87: for
// status 6A 88 the answer is 99 02 6A 88, then 8E 08 with the MAC, then 90 00, 16 bytes in all.
Bytes SecureMessagingScheme::wrapResponse(const Bytes& data, uint16_t statusWord)
{
    Bytes objects;
    if (!data.empty()) {
        Bytes value{0x01};
        const Bytes cipher = encrypt(encryptionKey_, pad(data));
        value.insert(value.end(), cipher.begin(), cipher.end());
        appendObject(objects, 0x87, value);
    }
    appendObject(objects, 0x99,
                 {static_cast<uint8_t>(statusWord >> 8), static_cast<uint8_t>(statusWord)});
    appendObject(objects, 0x8E, macOver(objects));
    objects.push_back(0x90);
    objects.push_back(0x00);
    return objects;
}

} // namespace CardSim
