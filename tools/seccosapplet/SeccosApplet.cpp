/*
 * Emulates the security commands of a signature and TAN card on top of a simulated card. Hooks
 * bring the commands to answer, which first drops state that a power-up or a change of DF has made
 * stale and then dispatches. MANAGE SECURITY ENVIRONMENT stores a key and algorithm per template,
 * and the hash commands store a hash value; authentication, signing and deciphering later draw on
 * these and on the card's PIN state. The TAN path is separate: GET PROCESSING OPTIONS must come
 * before each GENERATE AC.
 */
#include "seccosapplet/SeccosApplet.h"

#include "cardsim/AnswerLength.h"
#include "secodersim/ChainedHash.h"

#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <string>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kSecurityNotSatisfied = 0x6982;
constexpr uint16_t kConditionsNotSatisfied = 0x6985;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kWrongParameters = 0x6A86;
constexpr uint16_t kReferenceNotFound = 0x6A88;
constexpr uint16_t kInsNotSupported = 0x6D00;

// These template tags arrive as P2 of MANAGE SECURITY ENVIRONMENT and are also the keys of
// environments_, so each template keeps its own setting.
constexpr uint8_t kAuthentication = 0xA4;
constexpr uint8_t kDigitalSignature = 0xB6;
constexpr uint8_t kHash = 0xAA;
constexpr uint8_t kDeciphering = 0xB8;

constexpr size_t kPssSaltLength = 32;
constexpr size_t kRipemd160Length = 20;
constexpr size_t kSha1Length = 20;
constexpr size_t kSha256Length = 32;
constexpr size_t kIso9796RandomLength = 8;
constexpr size_t kMinimumPadding = 8;

// The algorithm identifiers are compared byte for byte with the value of tag 89.
const Bytes kAutPkcs1{0x23, 0x13};
const Bytes kAutPss{0x23, 0x53, 0x30};
const Bytes kDsPss{0x13, 0x33, 0x30};
const Bytes kDsPkcs1Sha256{0x13, 0x23, 0x30};
const Bytes kDsIso9796Ripemd{0x13, 0x13, 0x20};
const Bytes kHashSha1{0x14, 0x10};
const Bytes kHashSha256{0x14, 0x30};
const Bytes kHashRipemd{0x14, 0x20};
const Bytes kDecipherPkcs1{0x11, 0x30};

// The commands that answer data: INTERNAL AUTHENTICATE (either P2), PSO
// COMPUTE DIGITAL SIGNATURE, PSO DECIPHER, GET PROCESSING OPTIONS and
// GENERATE AC.
constexpr AnsweringCommand kAnswering[] = {
    {0x00, 0x88}, {0x00, 0x2A, 0x9E9A}, {0x00, 0x2A, 0x8086}, {0x80, 0xA8}, {0x80, 0xAE}};

// An algorithm is accepted only under its own template. An empty identifier matches none, so a
// command without tag 89 is refused through this check too.
bool knownAlgorithm(uint8_t crt, const Bytes& id)
{
    switch (crt) {
    case kAuthentication:
        return id == kAutPkcs1 || id == kAutPss;
    case kDigitalSignature:
        return id == kDsPss || id == kDsPkcs1Sha256 || id == kDsIso9796Ripemd;
    case kHash:
        return id == kHashSha1 || id == kHashSha256 || id == kHashRipemd;
    case kDeciphering:
        return id == kDecipherPkcs1;
    default:
        return false;
    }
}

// The qualifiers of the key reference that each template takes: 80 for
// digital signature and deciphering; authentication takes 00 and, as a
// Secoder sends it, 80.
bool fitsTemplate(uint8_t crt, uint8_t qualifier)
{
    return qualifier == 0x80 || (crt == kAuthentication && qualifier == 0x00);
}

// The hash function a digital signature algorithm signs a hash value of.
const Bytes& hashOfSignature(const Bytes& id)
{
    return id == kDsIso9796Ripemd ? kHashRipemd : kHashSha256;
}

// Anything other than the two SHA identifiers counts as RIPEMD-160. That holds because the callers
// pass algorithms that knownAlgorithm has already accepted for the hash template.
size_t hashLengthOf(const Bytes& id)
{
    return id == kHashSha256 ? kSha256Length : (id == kHashSha1 ? kSha1Length : kRipemd160Length);
}

struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

// Pkcs1 pads the input as it stands, without adding a DigestInfo. Pkcs1Sha256 and Pss take a
// SHA-256 digest, and the former wraps it in a DigestInfo. None needs a block already as long as
// the modulus.
enum class Padding { Pkcs1, Pkcs1Sha256, Pss, None };

// The private-key operation of OpenSSL with the padding; nothing when it
// refuses the input.
std::optional<Bytes> privateOperation(EVP_PKEY* key, Padding padding, const Bytes& input)
{
    ContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0) {
        return std::nullopt;
    }
    bool ready = true;
    switch (padding) {
    case Padding::Pkcs1:
        ready = EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) > 0;
        break;
    case Padding::Pkcs1Sha256:
        ready = EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) > 0 &&
                EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) > 0;
        break;
    case Padding::Pss:
        ready =
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PSS_PADDING) > 0 &&
            EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) > 0 &&
            EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) > 0 &&
            EVP_PKEY_CTX_set_rsa_pss_saltlen(context.get(), static_cast<int>(kPssSaltLength)) > 0;
        break;
    case Padding::None:
        ready = EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) > 0;
        break;
    }
    size_t length = 0;
    // Called without a buffer, OpenSSL only reports the largest output size; the second call signs
    // and sets the length really written.
    if (!ready || EVP_PKEY_sign(context.get(), nullptr, &length, input.data(), input.size()) <= 0) {
        return std::nullopt;
    }
    Bytes output(length);
    if (EVP_PKEY_sign(context.get(), output.data(), &length, input.data(), input.size()) <= 0) {
        return std::nullopt;
    }
    output.resize(length);
    return output;
}

// The raw RSA decryption of a cryptogram of the modulus length.
std::optional<Bytes> rawDecrypt(EVP_PKEY* key, const Bytes& cryptogram)
{
    ContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
    size_t length = 0;
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_decrypt(context.get(), nullptr, &length, cryptogram.data(), cryptogram.size()) <=
            0) {
        return std::nullopt;
    }
    Bytes output(length);
    if (EVP_PKEY_decrypt(context.get(), output.data(), &length, cryptogram.data(),
                         cryptogram.size()) <= 0) {
        return std::nullopt;
    }
    output.resize(length);
    return output;
}

// The message of a PKCS#1 type 2 block (00 02, at least eight non-zero
// bytes, 00), or nothing when the block is not one. The check is done here
// rather than by OpenSSL, which answers a bad block with random data.
std::optional<Bytes> unpadType2(const Bytes& block)
{
    // The shortest block accepted here has 11 bytes: two header bytes, eight of padding and the
    // separator.
    if (block.size() < 2 + kMinimumPadding + 1 || block[0] != 0x00 || block[1] != 0x02) {
        return std::nullopt;
    }
    const auto separator = std::find(block.begin() + 2, block.end(), uint8_t{0x00});
    // The search starts after the header, so the first zero found ends the padding. It must be at
    // index 10 or later: a zero at index 9 leaves only seven padding bytes and is refused. A
    // separator in the last place gives an empty message, which is still a success.
    if (separator == block.end() ||
        static_cast<size_t>(separator - block.begin()) < 2 + kMinimumPadding) {
        return std::nullopt;
    }
    return Bytes(separator + 1, block.end());
}

// The ISO 9796-2 block over a hash: 60, zeros, 01, eight random bytes, the
// hash, BC.
Bytes iso9796Block(size_t keyLength, const Bytes& hash)
{
    // For a 256-byte key and a 20-byte hash, BC is at index 255, the hash at 235 to 254, the
    // random bytes at 227 to 234 and 01 at 226. The key must be at least 30 bytes long, or the
    // index before the random part would fall outside the block.
    Bytes block(keyLength, 0x00);
    block[keyLength - 1] = 0xBC;
    std::copy(hash.begin(), hash.end(), block.end() - 1 - static_cast<long>(hash.size()));
    std::array<uint8_t, kIso9796RandomLength> random{};
    RAND_bytes(random.data(), static_cast<int>(random.size()));
    const size_t randomAt = keyLength - 1 - hash.size() - kIso9796RandomLength;
    std::copy(random.begin(), random.end(), block.begin() + static_cast<long>(randomAt));
    block[randomAt - 1] |= 0x01;
    // The first byte of 60 keeps the number below a modulus whose top bit is set; unpadded RSA
    // refuses an input that is not smaller than the modulus. Combining with OR keeps the 01 if
    // both land in the same byte.
    block[0] |= 0x60;
    return block;
}

// Only a missing result is an error; present but empty data is answered with 9000.
Response answerOf(const std::optional<Bytes>& data)
{
    if (!data) {
        return {{}, kWrongData};
    }
    return {*data, kOk};
}

} // namespace

SeccosApplet::SeccosApplet(Pins pins) : pins_(pins) {}

SeccosApplet::~SeccosApplet() = default;

// Takes a reference of its own, so the caller still owns and releases the one it holds. Adding the
// same DF, number and version again replaces the earlier key.
void SeccosApplet::addKey(uint16_t df, uint8_t number, uint8_t version, EVP_PKEY* key)
{
    EVP_PKEY_up_ref(key);
    keys_[{df, number, version}] = KeyPtr(key);
}

// Ties the session state to one power-up and one DF. When either differs from the last command,
// the environments, the hash, an unfinished chain and the processing options are dropped together,
// so that a key chosen in one DF cannot be used from another. The keys and the counters are kept.
void SeccosApplet::followCard(const SimulatedCard& card)
{
    if (card.powerUps() == powerUps_ && card.currentDedicatedFile() == securityDf_) {
        return;
    }
    powerUps_ = card.powerUps();
    securityDf_ = card.currentDedicatedFile();
    environments_.clear();
    hashValue_.reset();
    chained_.reset();
    chainedDigest_ = false;
    processingOptions_ = false;
}

// The card carries out the selection itself, and the state is compared again afterwards because
// the DF may have changed. Selecting the DF that is already current therefore keeps the
// environments.
Response SeccosApplet::select(SimulatedCard& card, const CommandApdu& apdu)
{
    followCard(card);
    const Response response = card.executeOwn(apdu);
    followCard(card);
    return response;
}

void SeccosApplet::install(SimulatedCard& card, const std::shared_ptr<SeccosApplet>& applet)
{
    // The hook holds a shared pointer, so the applet lives at least as long as a hook that refers
    // to it.
    const auto hook = [applet](SimulatedCard& target, const CommandApdu& apdu) {
        return applet->answer(target, apdu);
    };
    for (const uint8_t ins : {uint8_t{0x22}, uint8_t{0x88}, uint8_t{0x2A}, uint8_t{0xA4}}) {
        card.setCommandHook(0x00, ins, hook);
    }
    // Class 10 marks a command whose chain goes on; here it carries the first part of a hash.
    card.setCommandHook(0x10, 0x2A, hook);
    card.setCommandHook(0x80, 0xA8, hook);
    card.setCommandHook(0x80, 0xAE, hook);
}

Response SeccosApplet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    // Has to run before the dispatch, because the handlers use the stored state without checking
    // whether it still belongs to this DF and power-up.
    followCard(card);
    if (apdu.cla == 0x00 && apdu.ins == 0xA4) {
        return select(card, apdu);
    }
    // SELECT has already been passed on, so this check covers only the commands the applet answers
    // itself.
    if (const auto refusal = refusalWithoutLe(apdu, kAnswering)) {
        return *refusal;
    }
    if (apdu.cla == 0x10) {
        return apdu.p1 == 0x90 && apdu.p2 == 0xA0 ? beginChainedHash(apdu)
                                                  : Response{{}, kWrongParameters};
    }
    if (apdu.cla == 0x80) {
        return apdu.ins == 0xA8 ? getProcessingOptions(card, apdu) : generateAc(card, apdu);
    }
    switch (apdu.ins) {
    case 0x22:
        return manageSecurityEnvironment(card, apdu);
    case 0x88:
        return internalAuthenticate(card, apdu);
    case 0x2A:
        if (apdu.p1 == 0x90 && apdu.p2 == 0xA0) {
            return putHash(apdu);
        }
        if (apdu.p1 == 0x9E && apdu.p2 == 0x9A) {
            return computeDigitalSignature(card);
        }
        if (apdu.p1 == 0x80 && apdu.p2 == 0x86) {
            return decipher(card, apdu);
        }
        return {{}, kWrongParameters};
    default:
        return {{}, kInsNotSupported};
    }
}

// Reads the tag, length and value entries into a local environment and stores it only after every
// check, so a refused command leaves the earlier setting of the template in force. With P2 B6, the
// data 84 03 80 02 01 89 03 13 33 30 selects key 2, version 1, of the current DF and the PSS
// signature; the index moves from 0 to 5 to 10.
Response SeccosApplet::manageSecurityEnvironment(const SimulatedCard& card, const CommandApdu& apdu)
{
    const bool knownTemplate = apdu.p2 == kAuthentication || apdu.p2 == kDigitalSignature ||
                               apdu.p2 == kHash || apdu.p2 == kDeciphering;
    if (apdu.p1 != 0x41 || !knownTemplate) {
        return {{}, kWrongParameters};
    }
    Environment environment;
    const Bytes& data = apdu.data;
    for (size_t at = 0; at < data.size();) {
        // The first comparison protects the read of the length byte in the second, which then
        // makes sure that the value lies inside the data.
        if (at + 2 > data.size() || at + 2 + data[at + 1] > data.size()) {
            return {{}, kWrongData};
        }
        const uint8_t tag = data[at];
        const Bytes value(data.begin() + static_cast<long>(at + 2),
                          data.begin() + static_cast<long>(at + 2 + data[at + 1]));
        at += 2 + value.size();
        // A key reference of another length falls through to the wrong-data answer. When a tag is
        // repeated, the last one counts.
        if (tag == 0x84 && value.size() == 3) {
            // A key of the current DF, under the template's qualifier.
            if (!fitsTemplate(apdu.p2, value[0])) {
                return {{}, kReferenceNotFound};
            }
            environment.key = KeyReference{card.currentDedicatedFile(), value[1], value[2]};
        } else if (tag == 0x89) {
            environment.algorithm = value;
        } else {
            return {{}, kWrongData};
        }
    }
    if (environment.key && keys_.count(*environment.key) == 0) {
        return {{}, kReferenceNotFound};
    }
    if (!knownAlgorithm(apdu.p2, environment.algorithm)) {
        return {{}, kWrongData};
    }
    if (apdu.p2 == kHash && environment.key) {
        return {{}, kWrongData};
    }
    // Every stored environment except the hash one thus has an existing key, and keyOf relies on
    // that.
    if (apdu.p2 != kHash && !environment.key) {
        return {{}, kReferenceNotFound};
    }
    environments_[apdu.p2] = environment;
    return {{}, kOk};
}

// Only for environments of templates that need a key, since the optional is read without a test.
// The returned pointer is borrowed from keys_ and must not be freed.
EVP_PKEY* SeccosApplet::keyOf(const Environment& environment) const
{
    return keys_.at(*environment.key).get();
}

Response SeccosApplet::internalAuthenticate(SimulatedCard& card, const CommandApdu& apdu)
{
    // P2 82 always takes the data as the message, while P2 00 can also refer to a digest finished
    // by a chained hash.
    if (apdu.p1 != 0x00 || (apdu.p2 != 0x82 && apdu.p2 != 0x00)) {
        return {{}, kWrongParameters};
    }
    if (!card.isVerified(pins_.cardPin)) {
        return {{}, kSecurityNotSatisfied};
    }
    const auto environment = environments_.find(kAuthentication);
    if (environment == environments_.end()) {
        return {{}, kConditionsNotSatisfied};
    }
    EVP_PKEY* key = keyOf(environment->second);
    if (apdu.p2 == 0x00 && chainedDigest_) {
        // The Secoder built the data around the digest of a hash begun
        // on the PC and finished here: PSS takes that digest as the
        // message hash.
        const Bytes digest = hashValue_ ? hashValue_->value : Bytes();
        // Cleared before the data is checked, so the digest serves one attempt, even a failing
        // one. The next command with P2 00 treats its data as a message.
        chainedDigest_ = false;
        hashValue_.reset();
        // The data must end with the digest computed here. Bytes before it, such as a DigestInfo
        // prefix, are allowed for PKCS#1 and signed as they are. PSS requires exactly 32 bytes, so
        // after a SHA-256 chain the data is the digest alone.
        if (apdu.data.size() < digest.size() ||
            !std::equal(digest.begin(), digest.end(),
                        apdu.data.end() - static_cast<long>(digest.size()))) {
            return {{}, kWrongData};
        }
        if (environment->second.algorithm == kAutPss) {
            return apdu.data.size() == kSha256Length
                       ? answerOf(privateOperation(key, Padding::Pss, apdu.data))
                       : Response{{}, kWrongLength};
        }
        return answerOf(privateOperation(key, Padding::Pkcs1, apdu.data));
    }
    // Data without a hash finished here (the visual acknowledgement: the
    // Secoder's placeholder and its own digest) is the message, as for P2 82.
    if (environment->second.algorithm == kAutPss) {
        // The PSS operation takes a digest, so the message is hashed first. For PKCS#1 the data is
        // padded and signed directly.
        Bytes digest(kSha256Length);
        SHA256(apdu.data.data(), apdu.data.size(), digest.data());
        return answerOf(privateOperation(key, Padding::Pss, digest));
    }
    return answerOf(privateOperation(key, Padding::Pkcs1, apdu.data));
}

// Accepts either the last part of a chained hash, starting with 80, or a finished hash value,
// starting with 90. The first form counts only while a chain is open. Both need a hash
// environment.
Response SeccosApplet::putHash(const CommandApdu& apdu)
{
    const auto environment = environments_.find(kHash);
    if (environment == environments_.end()) {
        return {{}, kConditionsNotSatisfied};
    }
    const Bytes& data = apdu.data;
    if (chained_ && !data.empty() && data[0] == 0x80) {
        // The last part of a chained hash: 80 L (or 80 81 L) and the rest.
        const size_t header = data.size() > 2 && data[1] == 0x81 ? 3 : 2;
        if (data.size() < header || data[header - 1] != data.size() - header) {
            return {{}, kWrongData};
        }
        // A copy, because chained_ is reset before the algorithm is stored with the digest. It is
        // the algorithm from the start of the chain, even if the hash environment has been set
        // anew since.
        const Bytes algorithm = chained_->first;
        const auto kind = SecoderSim::hashKindOf(algorithm);
        const std::optional<Bytes> digest =
            kind ? SecoderSim::continueHash(
                       *kind, chained_->second,
                       Bytes(data.begin() + static_cast<long>(header), data.end()))
                 : std::nullopt;
        // The chain ends here whether or not the hash could be finished. A wrong length above
        // returns earlier and leaves it open.
        chained_.reset();
        if (!digest) {
            return {{}, kWrongData};
        }
        hashValue_ = HashValue{*digest, algorithm};
        chainedDigest_ = true;
        return {{}, kOk};
    }
    // A SHA-256 value comes as 90 20 and 32 bytes, 34 in all. A length byte that disagrees with
    // the data gives 6A80, whereas a consistent length that does not suit the algorithm gives
    // 6700.
    if (data.size() < 2 || data[0] != 0x90 || data[1] != data.size() - 2) {
        return {{}, kWrongData};
    }
    if (data.size() - 2 != hashLengthOf(environment->second.algorithm)) {
        return {{}, kWrongLength};
    }
    hashValue_ = HashValue{Bytes(data.begin() + 2, data.end()), environment->second.algorithm};
    return {{}, kOk};
}

// Stores the intermediate state and the algorithm for putHash, which does the hashing once the
// last part arrives.
Response SeccosApplet::beginChainedHash(const CommandApdu& apdu)
{
    const auto environment = environments_.find(kHash);
    if (environment == environments_.end()) {
        return {{}, kConditionsNotSatisfied};
    }
    const Bytes& data = apdu.data;
    if (data.size() < 2 || data[0] != 0x90 || data[1] != data.size() - 2) {
        return {{}, kWrongData};
    }
    const Bytes state(data.begin() + 2, data.end());
    const size_t length = hashLengthOf(environment->second.algorithm);
    // The state is either empty or eight bytes longer than the digest: 40 bytes for SHA-256, 28
    // for SHA-1 and RIPEMD-160.
    if (!state.empty() && state.size() != length + 8) {
        return {{}, kWrongLength};
    }
    chained_ = std::make_pair(environment->second.algorithm, state);
    // An earlier hash value is dropped, so nothing can be signed until the new chain is finished
    // or another value is put.
    chainedDigest_ = false;
    hashValue_.reset();
    return {{}, kOk};
}

Response SeccosApplet::getProcessingOptions(SimulatedCard& card, const CommandApdu& apdu)
{
    // A tanApplication of 0 means that there is no TAN application, so the command is refused
    // whatever DF is current.
    if (pins_.tanApplication == 0 || card.currentDedicatedFile() != pins_.tanApplication) {
        return {{}, kConditionsNotSatisfied};
    }
    // The data must be template 83 with length zero, meaning that the terminal supplies no values.
    if (apdu.p1 != 0x00 || apdu.p2 != 0x00 || apdu.data != Bytes{0x83, 0x00}) {
        return {{}, kWrongData};
    }
    processingOptions_ = true;
    // Format 1: the interchange profile and one file locator.
    return {{0x80, 0x06, 0x19, 0x80, 0x08, 0x01, 0x01, 0x00}, kOk};
}

// Hashes the fixed key, the counter with its high byte first and the data, and keeps the first
// eight bytes of the SHA-256 digest. The result depends on nothing else, so equal counter and data
// give an equal code.
Bytes SeccosApplet::macOf(uint16_t atc, const Bytes& data)
{
    static const std::string key = "zantrel-seccos-tan-mac";
    Bytes input(key.begin(), key.end());
    input.push_back(static_cast<uint8_t>(atc >> 8));
    input.push_back(static_cast<uint8_t>(atc & 0xFF));
    input.insert(input.end(), data.begin(), data.end());
    Bytes digest(kSha256Length);
    SHA256(input.data(), input.size(), digest.data());
    digest.resize(8);
    return digest;
}

Response SeccosApplet::generateAc(SimulatedCard& card, const CommandApdu& apdu)
{
    // The dispatcher sends every class 80 instruction other than A8 here, hence the test of the
    // instruction as well.
    if (apdu.ins != 0xAE || apdu.p1 != 0x00 || apdu.p2 != 0x00) {
        return {{}, kWrongParameters};
    }
    if (pins_.tanApplication == 0 || card.currentDedicatedFile() != pins_.tanApplication ||
        !processingOptions_) {
        return {{}, kConditionsNotSatisfied};
    }
    // Either of the two PINs is enough.
    if (!card.isVerified(pins_.tanPin) && !card.isVerified(pins_.autoTanPin)) {
        return {{}, kSecurityNotSatisfied};
    }
    // Used up only once all checks have passed: a refusal for a missing PIN lets the command be
    // repeated, but each cryptogram needs a fresh GET PROCESSING OPTIONS.
    processingOptions_ = false;
    const uint16_t atc = atc_++;
    const Bytes mac = macOf(atc, apdu.data);
    const auto atcHigh = static_cast<uint8_t>(atc >> 8);
    const auto atcLow = static_cast<uint8_t>(atc & 0xFF);
    // In format 2 the length 1E is 30 bytes: 4 for the cryptogram information, 5 for the counter,
    // 11 for the cryptogram and 10 for the issuer data. Any change to an entry has to change this
    // length too.
    if (acFormat2_) {
        Bytes out{0x77, 0x1E, 0x9F,    0x27,   0x01, 0x80, 0x9F,
                  0x36, 0x02, atcHigh, atcLow, 0x9F, 0x26, 0x08};
        out.insert(out.end(), mac.begin(), mac.end());
        out.insert(out.end(), {0x9F, 0x10, 0x07, 0x06, 0x01, 0x0A, 0x03, 0xA0, 0x00, 0x00});
        return {out, kOk};
    }
    // Format 1: cryptogram information, counter, cryptogram.
    Bytes out{0x80, 0x0B, 0x80, atcHigh, atcLow};
    // The length 0B covers one byte of information, two of counter and these eight.
    out.insert(out.end(), mac.begin(), mac.end());
    return {out, kOk};
}

// Needs the signature PIN, a signature environment and a hash value, which may have come whole or
// through a chain.
Response SeccosApplet::computeDigitalSignature(SimulatedCard& card)
{
    if (!card.isVerified(pins_.signaturePin)) {
        return {{}, kSecurityNotSatisfied};
    }
    const auto environment = environments_.find(kDigitalSignature);
    if (environment == environments_.end() || !hashValue_) {
        return {{}, kConditionsNotSatisfied};
    }
    const Bytes hash = hashValue_->value;
    const Bytes& algorithm = environment->second.algorithm;
    // The hash value must come from the signature algorithm's own function.
    if (hashValue_->algorithm != hashOfSignature(algorithm)) {
        return {{}, kConditionsNotSatisfied};
    }
    EVP_PKEY* key = keyOf(environment->second);
    std::optional<Bytes> signature;
    if (algorithm == kDsPss || algorithm == kDsPkcs1Sha256) {
        if (hash.size() != kSha256Length) {
            return {{}, kConditionsNotSatisfied};
        }
        signature =
            privateOperation(key, algorithm == kDsPss ? Padding::Pss : Padding::Pkcs1Sha256, hash);
    } else {
        if (hash.size() != kRipemd160Length) {
            return {{}, kConditionsNotSatisfied};
        }
        const size_t keyLength = static_cast<size_t>(EVP_PKEY_get_size(key));
        // The block already fills the modulus, so the key is applied without further padding.
        signature = privateOperation(key, Padding::None, iso9796Block(keyLength, hash));
    }
    // A failed operation returns before the lines below, so the PIN state, the hash value and the
    // counter stay as they were.
    if (!signature) {
        return {{}, kWrongData};
    }
    // The signature PIN and the hash value serve one signature.
    card.forgetVerification(pins_.signaturePin);
    hashValue_.reset();
    chainedDigest_ = false;
    --signatureCounter_;
    return {*signature, kOk};
}

// Expects 81 followed by a cryptogram as long as the modulus, so 257 bytes for a 2048-bit key.
Response SeccosApplet::decipher(SimulatedCard& card, const CommandApdu& apdu)
{
    if (!card.isVerified(pins_.cardPin)) {
        return {{}, kSecurityNotSatisfied};
    }
    const auto environment = environments_.find(kDeciphering);
    if (environment == environments_.end()) {
        return {{}, kConditionsNotSatisfied};
    }
    const Bytes& data = apdu.data;
    EVP_PKEY* key = keyOf(environment->second);
    const size_t keyLength = static_cast<size_t>(EVP_PKEY_get_size(key));
    if (data.empty() || data[0] != 0x81) {
        return {{}, kWrongData};
    }
    if (data.size() - 1 != keyLength) {
        return {{}, kWrongLength};
    }
    const std::optional<Bytes> block = rawDecrypt(key, Bytes(data.begin() + 1, data.end()));
    // A failed decryption and a block with bad padding give the same answer, 6A80.
    return answerOf(block ? unpadType2(*block) : std::nullopt);
}

} // namespace CardSim
