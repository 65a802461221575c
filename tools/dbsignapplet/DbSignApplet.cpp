/*
 * Answers the commands of a signature card on top of a simulated card. install routes chosen
 * instructions to answer, which checks Le, follows selections and picks a handler by instruction
 * and selected applet. Tries, PIN state and the verified flag stay in the card, while keys, the
 * input buffer and the prepared creation live here. A signature needs SafeSign selected, then a
 * verified PIN, a signing key chosen by setEnvironment and a filled input buffer. Handlers with
 * data to return end in deliver, which may leave a remainder in pending_ for getResponse to hand
 * out.
 */
#include "dbsignapplet/DbSignApplet.h"

#include "cardsim/AnswerLength.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kSecurityStatus = 0x6982;
constexpr uint16_t kConditions = 0x6985;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kNoSuchKey = 0x6A88;
constexpr uint16_t kWrongParameters = 0x6B00;
constexpr uint16_t kNoInstruction = 0x6D00;
constexpr size_t kPinField = 15;
constexpr size_t kMinPin = 4;
constexpr size_t kMaxShortAnswer = 256;
// These references serve both as P2 of the commands and as the numbers of the card's own PIN
// objects.
constexpr uint8_t kPinReference = 3;
constexpr uint8_t kPukReference = 1;

// The commands that answer data without taking any (case 2), whose Le the
// card needs: GET DATA (CPLC, applet serial), the retry counters, the
// public-key queries and GET RESPONSE. The signature takes data and answers
// through GET RESPONSE when it comes without Le.
constexpr AnsweringCommand kAnswering[] = {
    {0x80, 0xCA}, {0x00, 0xCA}, {0x80, 0x34}, {0x80, 0x3A}, {0x00, 0xC0}};

Response status(uint16_t statusWord)
{
    return Response{{}, statusWord};
}

struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};

// Works for public RSA numbers of a present key and throws for a null one. OpenSSL allocates the
// number because the pointer starts null, so it has to be freed here. The bytes are big-endian
// without leading zeros: 65537 gives 01 00 01.
Bytes bignumParameter(const DbSignApplet::Key& key, const char* name)
{
    BIGNUM* number = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key.get(), name, &number) != 1) {
        throw std::runtime_error("no RSA parameter");
    }
    Bytes bytes(static_cast<size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_free(number);
    return bytes;
}

// A PIN field: 4 or more characters, then only zeros.
bool isPinField(const Bytes& field)
{
    if (field.size() != kPinField) {
        return false;
    }
    // The first zero ends the characters. "1234" and eleven zeros pass, a character after a zero
    // fails, and fifteen characters without a zero pass because the remaining range is empty.
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return static_cast<size_t>(end - field.begin()) >= kMinPin &&
           std::all_of(end, field.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

// select compares the whole name, so a shortened AID leaves no applet selected even if the card
// accepts it.
const Bytes& DbSignApplet::safeSignAid()
{
    static const Bytes aid = {0xA0, 0x00, 0x00, 0x00, 0x63, 0x50,
                              0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};
    return aid;
}

const Bytes& DbSignApplet::cardManagerAid()
{
    static const Bytes aid = {0xA0, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00};
    return aid;
}

const Bytes& DbSignApplet::createTemplate()
{
    static const Bytes data = {0x20, 0x02, 0x08, 0x00, 0x21, 0x01, 0x0F, 0x06, 0x05, 0x01, 0x03,
                               0x02, 0x01, 0x03, 0x07, 0x05, 0x01, 0x03, 0x02, 0x01, 0x03};
    return data;
}

// The lambda picks the static overload that takes a bit count. The bare name also means the member
// handling the GENERATE command, so it could not be converted to a KeySource.
DbSignApplet::DbSignApplet(Bytes cplc, Bytes serial)
    : cplc_(std::move(cplc)), serial_(std::move(serial)),
      keySource_([](unsigned bits) { return DbSignApplet::generateKey(bits); })
{
}

// Each hook holds a shared pointer, which keeps the applet alive as long as the card keeps the
// hook. answer looks at the class only for CA, so the pairs registered here decide which class
// reaches the other instructions.
void DbSignApplet::install(SimulatedCard& card, const std::shared_ptr<DbSignApplet>& applet)
{
    const auto hook = [applet](SimulatedCard& target, const CommandApdu& apdu) {
        return applet->answer(target, apdu);
    };
    for (const uint8_t ins : {0xA4, 0x20, 0x24, 0x46, 0x22, 0xD6, 0xC0, 0xCA}) {
        card.setCommandHook(0x00, ins, hook);
    }
    for (const uint8_t ins : {0x34, 0x3A, 0x39, 0x38, 0x2A, 0xCA}) {
        card.setCommandHook(0x80, ins, hook);
    }
}

DbSignApplet::Key DbSignApplet::generateKey(unsigned bits)
{
    // The bit count is read as a size_t from a variable argument list, so the cast is required.
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    if (made == nullptr) {
        throw std::runtime_error("RSA key generation failed");
    }
    return Key(made, KeyDeleter());
}

Bytes DbSignApplet::modulusOf(const Key& key)
{
    return bignumParameter(key, OSSL_PKEY_PARAM_RSA_N);
}

Bytes DbSignApplet::exponentOf(const Key& key)
{
    return bignumParameter(key, OSSL_PKEY_PARAM_RSA_E);
}

// An id above 1 throws std::out_of_range. A signing key already chosen is remembered by slot
// number, so the next signature uses the new key.
void DbSignApplet::setKey(uint8_t id, Key key)
{
    keys_.at(id) = std::move(key);
}

Response DbSignApplet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    // The order of these checks matters. A missing Le is reported first, and SELECT and GET
    // RESPONSE are served before refusals_ is consulted, so refuse has no effect on them. Other
    // refusals come before the selection check and therefore apply whichever applet is selected.
    if (const auto refusal = refusalWithoutLe(apdu, kAnswering)) {
        return *refusal;
    }
    if (apdu.ins == 0xA4) {
        return select(card, apdu);
    }
    if (apdu.ins == 0xC0) {
        return getResponse(apdu);
    }
    // The lookup uses the instruction alone, so refusing CA covers both the CPLC and the serial.
    const auto refused = refusals_.find(apdu.ins);
    if (refused != refusals_.end()) {
        return status(refused->second);
    }
    if (apdu.cla == 0x80 && apdu.ins == 0xCA) {
        if (selected_ != Selected::CardManager || apdu.p1 != 0x9F || apdu.p2 != 0x7F) {
            return status(kNoInstruction);
        }
        return deliver(apdu.ins, apdu, cplc_);
    }
    if (selected_ != Selected::SafeSign) {
        return status(kNoInstruction);
    }
    switch (apdu.ins) {
    case 0xCA:
        return apdu.p1 == 0x01 && apdu.p2 == 0x00 ? deliver(apdu.ins, apdu, serial_)
                                                  : status(kWrongParameters);
    case 0x20:
    case 0x24:
        return pinCommand(card, apdu);
    case 0x34:
        return retryCounter(card, apdu);
    case 0x3A:
        return queryKey(apdu);
    case 0x39:
        return deleteKey(apdu);
    case 0x38:
        return createKey(apdu);
    case 0x46:
        return generateKey(card, apdu);
    case 0x22:
        return setEnvironment(apdu);
    case 0xD6:
        return writeInput(apdu);
    case 0x2A:
        return sign(card, apdu);
    default:
        return status(kNoInstruction);
    }
}

Response DbSignApplet::select(SimulatedCard& card, const CommandApdu& apdu)
{
    const Response response = card.executeOwn(apdu);
    // Only a selection by name changes the applet; file selections pass through. A failed one
    // deselects, and every one, even of SafeSign again, forgets the signing key. The key slots,
    // the input buffer and a prepared creation survive.
    if (apdu.p1 == 0x04) {
        if (response.statusWord != kOk) {
            selected_ = Selected::None;
        } else if (apdu.data == safeSignAid()) {
            selected_ = Selected::SafeSign;
        } else if (apdu.data == cardManagerAid()) {
            selected_ = Selected::CardManager;
        } else {
            selected_ = Selected::None;
        }
        signingKey_.reset();
    }
    return response;
}

// Checks the form before the card sees the command, so a malformed field never reaches the card's
// PIN object. A change carries two fields, the old value and then the new, 30 bytes in all.
Response DbSignApplet::pinCommand(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || (apdu.p2 != kPinReference && apdu.p2 != kPukReference)) {
        return status(kWrongParameters);
    }
    const size_t fields = apdu.ins == 0x24 ? 2 : 1;
    if (apdu.data.size() != fields * kPinField) {
        return status(kWrongData);
    }
    for (size_t i = 0; i < fields; ++i) {
        const auto first = apdu.data.begin() + static_cast<ptrdiff_t>(i * kPinField);
        if (!isPinField(Bytes(first, first + static_cast<ptrdiff_t>(kPinField)))) {
            return status(kWrongData);
        }
    }
    const Response response = card.executeOwn(apdu);
    if (apdu.ins == 0x24 && response.statusWord == kOk) {
        // A changed PIN counts as presented, as on the card itself.
        CommandApdu verify = apdu;
        verify.ins = 0x20;
        // Removing the first 15 bytes leaves the new value as the data of the verification. Its
        // result is dropped, since the caller gets the answer to the change.
        verify.data.erase(verify.data.begin(), verify.data.begin() + kPinField);
        card.executeOwn(verify);
    }
    return response;
}

Response DbSignApplet::retryCounter(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || (apdu.p2 != kPinReference && apdu.p2 != kPukReference)) {
        return status(kWrongParameters);
    }
    const Bytes state = {3, card.triesLeft(apdu.p2),
                         static_cast<uint8_t>(card.isTransport(apdu.p2) ? 0x02 : 0x01)};
    return deliver(apdu.ins, apdu, state);
}

Response DbSignApplet::queryKey(const CommandApdu& apdu)
{
    if (apdu.p1 > 1 || (apdu.p2 != 0x01 && apdu.p2 != 0x02)) {
        return status(kWrongParameters);
    }
    const Key& key = keys_.at(apdu.p1);
    if (!key) {
        return status(kNoSuchKey);
    }
    if (apdu.p2 == 0x02) {
        Bytes exponent = exponentOf(key);
        // Pads to three bytes: exponent 3 becomes 00 00 03, while 65537 already has three. The
        // minimum keeps the subtraction from wrapping below zero for longer exponents.
        exponent.insert(exponent.begin(), 3 - std::min<size_t>(3, exponent.size()), 0x00);
        return deliver(apdu.ins, apdu, exponent);
    }
    Bytes modulus = modulusOf(key);
    // With the extra byte a 2048-bit modulus has 257 bytes, one more than a short answer holds, so
    // deliver keeps the last byte for GET RESPONSE.
    if (modulusLeadingZero_) {
        modulus.insert(modulus.begin(), 0x00);
    }
    return deliver(apdu.ins, apdu, modulus);
}

Response DbSignApplet::deleteKey(const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || apdu.p2 > 1) {
        return status(kWrongParameters);
    }
    Key& key = keys_.at(apdu.p2);
    if (!key) {
        return status(kNoSuchKey);
    }
    // Gives up only the applet's share; a caller still holding the key can go on using it. The
    // empty slot is what generateKey requires.
    key.reset();
    return status(kOk);
}

Response DbSignApplet::createKey(const CommandApdu& apdu)
{
    if (apdu.data != createTemplate()) {
        return status(kWrongData);
    }
    // A flag, not a counter: preparing twice still allows one generation, and the slot is named
    // only by the GENERATE command.
    creationPrepared_ = true;
    return status(kOk);
}

Response DbSignApplet::generateKey(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x00 || apdu.p2 > 1) {
        return status(kWrongParameters);
    }
    if (!card.isVerified(kPinReference)) {
        return status(kSecurityStatus);
    }
    // An occupied slot is never overwritten; its key has to be deleted first. Refusals up to here
    // leave the preparation in place for another try.
    if (!creationPrepared_ || keys_.at(apdu.p2)) {
        return status(kConditions);
    }
    // Cleared before the key source runs, so a source that throws has still used up the
    // preparation.
    creationPrepared_ = false;
    keys_.at(apdu.p2) = keySource_(generatedBits_);
    ++generationCount_;
    return status(kOk);
}

Response DbSignApplet::setEnvironment(const CommandApdu& apdu)
{
    const Bytes& data = apdu.data;
    // The data must be exactly 84 01 id 80 01 00. The size is tested first so that the indexing
    // stays within the data.
    if (apdu.p1 != 0x41 || apdu.p2 != 0xB6 || data.size() != 6 || data[0] != 0x84 ||
        data[1] != 0x01 || data[3] != 0x80 || data[4] != 0x01 || data[5] != 0x00) {
        return status(kWrongData);
    }
    if (data[2] > 1 || !keys_.at(data[2])) {
        return status(kNoSuchKey);
    }
    signingKey_ = data[2];
    return status(kOk);
}

Response DbSignApplet::writeInput(const CommandApdu& apdu)
{
    if (apdu.p1 != 0xFF) {
        return status(kWrongParameters);
    }
    // P2 is the offset, at most 255, so a longer input is written in pieces: 128 bytes at 0, then
    // 128 at 128. Bytes outside the written range keep their earlier values, also after a
    // signature.
    if (apdu.p2 + apdu.data.size() > input_.size()) {
        return status(kWrongLength);
    }
    std::copy(apdu.data.begin(), apdu.data.end(), input_.begin() + apdu.p2);
    return status(kOk);
}

Response DbSignApplet::sign(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.p1 != 0x9E || apdu.p2 != 0x9A || apdu.data.size() != 4) {
        return status(kWrongParameters);
    }
    if (!card.isVerified(kPinReference)) {
        return status(kSecurityStatus);
    }
    if (!signingKey_) {
        return status(kConditions);
    }
    const Key& key = keys_.at(*signingKey_);
    // The length is big-endian, so 01 00 means 256. It has to equal the key size because RSA
    // without padding takes a block as long as the modulus.
    const size_t length = static_cast<size_t>(apdu.data[2]) << 8 | apdu.data[3];
    const auto size = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    if (length != size) {
        return status(kWrongLength);
    }
    std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> context(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    Bytes signature(size);
    size_t written = signature.size();
    // The buffer must already hold the complete padded block, as nothing is hashed or padded here.
    // A block whose number is not below the modulus makes OpenSSL fail and answers 6A 80.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_sign(context.get(), signature.data(), &written, input_.data(), length) != 1) {
        return status(kWrongData);
    }
    signature.resize(written);
    if (stripSignatureZeros_) {
        const auto first =
            std::find_if(signature.begin(), signature.end(), [](uint8_t b) { return b != 0; });
        signature.erase(signature.begin(), first);
    }
    // Counted before delivery: a command answered with 6C and sent again signs twice and counts
    // twice.
    ++signatureCount_;
    return deliver(apdu.ins, apdu, signature);
}

Response DbSignApplet::getResponse(const CommandApdu& apdu)
{
    if (pending_.empty()) {
        return status(kConditions);
    }
    const size_t wanted = apdu.le.value_or(256);
    const size_t count = std::min(wanted, pending_.size());
    Bytes part(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
    if (!pending_.empty()) {
        // More than 255 remaining bytes are announced as FF, so 300 left gives 61 FF.
        return Response{
            part, static_cast<uint16_t>(0x6100 | std::min<size_t>(pending_.size(), 0xFF) % 256)};
    }
    return Response{part, kOk};
}

Response DbSignApplet::deliver(uint8_t ins, const CommandApdu& apdu, Bytes data)
{
    // A new answer discards whatever was left of the previous one.
    pending_.clear();
    // The erase comes first in the condition, so the request is used up even when Le fits. If a 61
    // was also requested for the instruction, it stays armed until the command is repeated.
    if (wrongLe_.erase(ins) != 0 && (!apdu.le || *apdu.le != data.size())) {
        return status(static_cast<uint16_t>(0x6C00 | (data.size() & 0xFF)));
    }
    if (moreData_.erase(ins) != 0 && data.size() > 1) {
        // The first byte now, the rest on GET RESPONSE.
        pending_.assign(data.begin() + 1, data.end());
        return Response{{data.front()}, static_cast<uint16_t>(0x6100 | (pending_.size() & 0xFF))};
    }
    // A command without Le gets its answer through GET RESPONSE, as T=0
    // cards hand it out; one with Le as much as that allows (00: 256).
    if (!apdu.le && !data.empty()) {
        pending_ = std::move(data);
        return status(static_cast<uint16_t>(0x6100 | (pending_.size() & 0xFF)));
    }
    const size_t allowed = apdu.le && *apdu.le != 0 ? *apdu.le : kMaxShortAnswer;
    // With Le 10 and 256 bytes of data, ten go out now with 61 F6 and the other 246 wait. A larger
    // Le than the data is accepted and returns everything.
    if (data.size() > allowed) {
        pending_.assign(data.begin() + static_cast<ptrdiff_t>(allowed), data.end());
        data.resize(allowed);
        return Response{std::move(data), static_cast<uint16_t>(0x6100 | (pending_.size() & 0xFF))};
    }
    return Response{std::move(data), kOk};
}

} // namespace CardSim
