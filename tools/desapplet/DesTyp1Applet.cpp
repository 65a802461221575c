/*
 * Computes in software what a card answers to two key commands: a record read protected by a MAC
 * and the encryption of one block. install() hooks both headers to answer(), which refuses a
 * missing Le first and then picks secureRead() or internalAuthenticate(). Both check parameters,
 * then data, then the PIN, and use a key only after that. All cryptography ends in desEde3Ecb(),
 * fed with 24-byte keys from keyOf(); the MAC counter is the one member that changes after
 * construction.
 */
#include "desapplet/DesTyp1Applet.h"

#include "cardsim/AnswerLength.h"

#include <openssl/evp.h>

#include <algorithm>

#include <memory>
#include <stdexcept>
#include <utility>

namespace CardSim {

namespace {

constexpr uint16_t kSecurityStatus = 0x6982;
constexpr uint16_t kWrongObjects = 0x6988;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kNoSuchKey = 0x6A88;
constexpr uint16_t kWrongParameters = 0x6B00;
constexpr size_t kBlock = 8;

// Both commands answer data: the secure READ RECORD and INTERNAL
// AUTHENTICATE.
constexpr AnsweringCommand kAnswering[] = {{0x08, 0xB2}, {0x00, 0x88}};

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

// Triple-DES-ECB with a 24-byte key (K1 K2 K3); K1 = K2 = K3 is single DES.
Bytes desEde3Ecb(const Bytes& key24, const Bytes& data, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    Bytes out(data.size() + kBlock);
    int written = 0;
    int last = 0;
    // The null test comes first, so a failed allocation is never used. With padding off, the final
    // call fails for data that are not whole 8-byte blocks, so a partial block throws.
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_des_ede3_ecb(), nullptr, key24.data(), nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), out.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1) {
        throw std::runtime_error("Triple-DES failed");
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// The 24-byte key K1 K2 K1 of the first and second half of a 16-byte key
// (`second` false: K1 K1 K1, single DES with K1).
Bytes keyOf(const Bytes& key, bool second)
{
    Bytes out(3 * kBlock);
    std::copy_n(key.begin(), kBlock, out.begin());
    std::copy_n(key.begin() + (second ? kBlock : 0), kBlock, out.begin() + kBlock);
    std::copy_n(key.begin(), kBlock, out.begin() + 2 * kBlock);
    return out;
}

} // namespace

DesTyp1Applet::DesTyp1Applet(Layout layout, Bytes signingKey, Bytes cipherKey)
    : layout_(layout), signingKey_(std::move(signingKey)), cipherKey_(std::move(cipherKey))
{
    // The members are tested, since the parameters have been moved from. keyOf() reads 16 bytes
    // without a check of its own.
    if (signingKey_.size() != 2 * kBlock || cipherKey_.size() != 2 * kBlock) {
        throw std::invalid_argument("DES keys have 16 bytes");
    }
}

Bytes DesTyp1Applet::tripleDesEcb(const Bytes& key, const Bytes& data, bool encrypt)
{
    return desEde3Ecb(keyOf(key, true), data, encrypt);
}

Bytes DesTyp1Applet::retailMac(const Bytes& key, const Bytes& data)
{
    Bytes padded(data);
    // Rounds up to whole blocks: 13 bytes become (13 + 7) / 8 * 8 = 16, while 16 stay 16. Empty
    // data stay at 0 and get one zero block below, so that the loop runs once.
    padded.resize((data.size() + kBlock - 1) / kBlock * kBlock, 0x00);
    if (padded.empty()) {
        padded.resize(kBlock, 0x00);
    }
    Bytes chain(kBlock, 0x00);
    for (size_t offset = 0; offset < padded.size(); offset += kBlock) {
        for (size_t i = 0; i < kBlock; ++i) {
            chain[i] = static_cast<uint8_t>(chain[i] ^ padded[offset + i]);
        }
        const bool lastBlock = offset + kBlock == padded.size();
        // CBC by hand: the chain carries the last ciphertext into the next block. With 24 bytes,
        // offsets 0 and 8 use single DES and only offset 16 uses both key halves.
        chain = desEde3Ecb(keyOf(key, lastBlock), chain, true);
    }
    return chain;
}

void DesTyp1Applet::install(SimulatedCard& card, const std::shared_ptr<DesTyp1Applet>& applet)
{
    // The hook holds a shared pointer, so the applet lives as long as any copy of the hook.
    const auto hook = [applet](SimulatedCard& target, const CommandApdu& apdu) {
        return applet->answer(target, apdu);
    };
    card.setCommandHook(0x08, 0xB2, hook);
    card.setCommandHook(0x00, 0x88, hook);
}

Response DesTyp1Applet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    if (const auto refusal = refusalWithoutLe(apdu, kAnswering)) {
        return *refusal;
    }
    if (apdu.cla == 0x08 && apdu.ins == 0xB2) {
        return secureRead(card, apdu);
    }
    return internalAuthenticate(card, apdu);
}

Response DesTyp1Applet::secureRead(SimulatedCard& card, const CommandApdu& apdu)
{
    // With the default short identifier 0x1B, P2 must be 27 * 8 + 4 = 220, or 0xDC.
    if (apdu.p1 != 0x01 || apdu.p2 != static_cast<uint8_t>(layout_.hashInputSfi * 8 + 4)) {
        return {{}, kWrongParameters};
    }
    const Bytes head{0xBA, 0x0C, 0xB4, 0x0A, 0x87, 0x08};
    const Bytes tail{0x96, 0x01, 0x00};
    const Bytes& data = apdu.data;
    // The size, 6 + 8 + 3 = 17 bytes, is tested first and keeps the comparisons and the later copy
    // inside the data.
    if (data.size() != head.size() + kBlock + tail.size() ||
        !std::equal(head.begin(), head.end(), data.begin()) ||
        !std::equal(tail.begin(), tail.end(), data.end() - static_cast<long>(tail.size()))) {
        return {{}, kWrongObjects};
    }
    if (!card.isVerified(layout_.pinReference)) {
        return {{}, kSecurityStatus};
    }
    const Bytes record = card.recordContent(layout_.hashInputFile, 1);
    // The left part of the hash value, then the record.
    Bytes input(kBlock + record.size());
    std::copy_n(data.begin() + static_cast<long>(head.size()), kBlock, input.begin());
    std::copy(record.begin(), record.end(), input.begin() + kBlock);
    Bytes answer{0x81, static_cast<uint8_t>(record.size())};
    answer.insert(answer.end(), record.begin(), record.end());
    answer.push_back(0x8E);
    answer.push_back(0x08);
    // The MAC covers the bare left part and record, without the tags and lengths of the answer.
    const Bytes mac = retailMac(signingKey_, input);
    answer.insert(answer.end(), mac.begin(), mac.end());
    // Reached only by commands that passed every check.
    ++macCount_;
    return {answer, 0x9000};
}

Response DesTyp1Applet::internalAuthenticate(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || apdu.p2 != (0x80 | layout_.cipherKeyNumber)) {
        return {{}, kNoSuchKey};
    }
    if (apdu.data.size() != kBlock) {
        return {{}, kWrongLength};
    }
    if (!card.isVerified(layout_.pinReference)) {
        return {{}, kSecurityStatus};
    }
    return {tripleDesEcb(cipherKey_, apdu.data, true), 0x9000};
}

} // namespace CardSim
