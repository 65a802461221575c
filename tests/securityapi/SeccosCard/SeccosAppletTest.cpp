/*
 * Drives a simulated card with raw command APDUs and checks the status words, signatures and
 * plaintexts that come back. Small builders assemble the commands, and the fixture holds a card
 * whose state (selected DF, verified PINs, security environment, hash value) carries over from one
 * command to the next. A typical test therefore selects DF_SIG, verifies a PIN, sets the
 * environment with MSE and then signs or deciphers. OpenSSL is the counterpart with the same keys:
 * it verifies what the card signed and encrypts what the card must decipher. Refusals tell 6982
 * for a missing PIN from 6985 for a missing environment or hash value.
 */
#include "support/CardFormSteps.h"
#include "support/CardSignatureCheck.h"
#include "support/SeccosCardImage.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using CardSim::Bytes;
using ZsTest::SignatureCheck;

namespace {

namespace Image = ZsTest::SeccosImage;

// Lets ContextPtr free the OpenSSL context on every way out of a scope, also when a failing ASSERT
// returns from the middle of a loop body.
struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

// The second byte, 0x21, counts 33 bytes: the 13 that follow it here and a hash of 20. The closing
// 0x14 states the same 20, so only a hash of that length may be appended.
const Bytes kSha1Prefix{0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                        0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

// Puts Lc, the data and, if asked for, a one-byte Le of 00 behind the header. Lc is a single byte,
// so the data must not exceed 255 bytes; longer data needs the extended form that
// decipherCommand() builds. Example: header 00 A4 02 0C with data 00 13 becomes 00 A4 02 0C 02 00
// 13.
Bytes apdu(Bytes header, const Bytes& data, bool withLe = false)
{
    // The two extra bytes are Lc and the optional Le, so the appends below cause no further
    // allocation.
    header.reserve(header.size() + data.size() + 2);
    header.push_back(static_cast<uint8_t>(data.size()));
    header.insert(header.end(), data.begin(), data.end());
    if (withLe) {
        header.push_back(0x00);
    }
    return header;
}

// Builds the MSE that sets one template of the security environment; crt goes into P2 and names
// the template. The signature, authentication and deciphering templates get a key reference first
// and then the algorithm. With qualifier 80 and algorithm 13 33 30 the data is 84 03 80, key
// number, key version, 89 03 13 33 30, ten bytes in all.
Bytes mse(uint8_t crt, uint8_t qualifier, uint8_t number, const Bytes& algorithm)
{
    Bytes data;
    data.reserve(7 + algorithm.size());
    // The hash template AA has no key, so its data starts with tag 89 and the qualifier and number
    // arguments are ignored; callers pass 0 for both.
    if (crt != 0xAA) {
        data.push_back(0x84);
        data.push_back(0x03);
        data.push_back(qualifier);
        data.push_back(number);
        data.push_back(Image::kKeyVersion);
    }
    data.push_back(0x89);
    data.push_back(static_cast<uint8_t>(algorithm.size()));
    data.insert(data.end(), algorithm.begin(), algorithm.end());
    return apdu({0x00, 0x22, 0x41, crt}, data);
}

// Hands the card a hash value that was computed outside it, under tag 90. A 32-byte hash gives 34
// data bytes: 90 20 and the hash. The card checks the length against the hash algorithm set
// before, so an MSE for AA has to come first.
Bytes hashCommand(const Bytes& hash)
{
    Bytes data;
    data.reserve(hash.size() + 2);
    data.push_back(0x90);
    data.push_back(static_cast<uint8_t>(hash.size()));
    data.insert(data.end(), hash.begin(), hash.end());
    return apdu({0x00, 0x2A, 0x90, 0xA0}, data);
}

// This command has no data field, so its fifth byte is Le, not Lc. Cutting it off yields the form
// without Le that the test of wrong forms sends.
const Bytes kComputeSignature{0x00, 0x2A, 0x9E, 0x9A, 0x00};
const Bytes kSelectMasterFile{0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};
const Bytes kSelectDfSig{0x00, 0xA4, 0x04, 0x0C, 0x06, 0xD2, 0x76, 0x00, 0x00, 0x66, 0x01};

// Makes test data whose content depends on the start value, so that cases do not share their
// input. The cast wraps at 256: filled(4, 0xF0) is F0 F7 FE 05. As 7 is odd, a value comes back
// only after 256 bytes.
Bytes filled(size_t length, uint8_t first)
{
    Bytes bytes;
    bytes.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<uint8_t>(first + i * 7));
    }
    return bytes;
}

// GoogleTest builds a new fixture for each test, so no PIN or environment leaks between tests. The
// helpers that use ASSERT_EQ must return void, and a failure in them ends just the helper; the
// calling test goes on.
class SeccosApplet : public ::testing::Test {
protected:
    // Drops the response data; tests that need a signature or plaintext call transmit()
    // themselves.
    uint16_t send(const Bytes& command) { return card_->transmit(command).statusWord; }

    void selectDfSig()
    {
        ASSERT_EQ(send(apdu({0x00, 0xA4, 0x04, 0x0C}, {0xD2, 0x76, 0x00, 0x00, 0x66, 0x01})),
                  0x9000);
    }
    void verifyCardPin()
    {
        ASSERT_EQ(send(apdu({0x00, 0x20, 0x00, Image::kCardPinReference},
                            Bytes{'c', 'a', 'r', 'd', '1', '2', '3', '4'})),
                  0x9000);
    }
    void verifySignaturePin()
    {
        ASSERT_EQ(send(apdu({0x00, 0x20, 0x00, Image::kSignaturePinReference},
                            {0x26, 0x24, 0x68, 0x10, 0xFF, 0xFF, 0xFF, 0xFF})),
                  0x9000);
    }
    // The DS counter as EF_KEYD record 1 shows it (91 02 after the key
    // reference).
    uint16_t dsCounter()
    {
        // Selects the EF by its file identifier below the current DF, so DF_SIG must be selected
        // beforehand. It leaves this EF selected, which the security environment survives. EXPECT
        // stands here because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(send(apdu({0x00, 0xA4, 0x02, 0x0C}, {0x00, 0x13})), 0x9000);
        const CardSim::Response record = card_->transmit({0x00, 0xB2, 0x01, 0x04, 0x00});
        EXPECT_EQ(record.statusWord, 0x9000);
        EXPECT_GE(record.data.size(), 9u);
        EXPECT_EQ(record.data.at(5), 0x91);
        // The counter is stored high byte first behind 91 02: bytes 01 F4 at offsets 7 and 8 give
        // 500. at() throws if the record is too short, since the EXPECT_GE above does not stop the
        // function.
        return static_cast<uint16_t>(record.data.at(7) << 8 | record.data.at(8));
    }

    std::shared_ptr<CardSim::SimulatedCard> card_ = Image::make();
};

// Finds the OpenSSL side of a key by the number used in the MSE; a number that is neither the AUT
// nor the DS key falls through to the KE key. The reference outlives the local Keys value, so the
// key objects themselves must be held elsewhere.
const ZsTest::TestRsaKey& keyOf(uint8_t number)
{
    const Image::Keys keys = Image::keys();
    return number == Image::kAutKeyNumber ? *keys.aut
                                          : (number == Image::kDsKeyNumber ? *keys.ds : *keys.ke);
}

struct SignatureCase {
    const char* name;
    // Also chooses the path through the test: A4 signs with INTERNAL AUTHENTICATE, any other value
    // with the hash and PSO COMPUTE DIGITAL SIGNATURE.
    uint8_t crt;
    uint8_t qualifier;
    uint8_t key;
    Bytes algorithm;
    // Stays empty for the A4 cases, which send no PSO HASH.
    Bytes hashAlgorithm; // PSO HASH before PSO COMPUTE DIGITAL SIGNATURE
    Bytes input;         // the data of INTERNAL AUTHENTICATE or the hash value
    // Tells the verifier how input relates to the signature, for instance whether PSS has to hash
    // it first (PssOverData) or takes it as the digest (PssOverHash).
    SignatureCheck check;
};

// Gives the 35 bytes that the PKCS#1 cases of INTERNAL AUTHENTICATE pass as data: 15 of prefix and
// a 20-byte hash.
Bytes withSha1Prefix(const Bytes& hash)
{
    Bytes data = kSha1Prefix;
    data.insert(data.end(), hash.begin(), hash.end());
    return data;
}

} // namespace

// Runs each row through the card and verifies the result with the matching OpenSSL key. All rows
// share one card, so every row sets its own key and algorithm by MSE before it signs. The key
// sizes appear in the rows' names alone; the expected signature length is taken from the key.
TEST_F(SeccosApplet, SignaturesOfEveryAlgorithmAndKeySizeVerifyWithOpenssl)
{
    const SignatureCase cases[] = {
        {"IA PKCS#1 2048, qualifier 00",
         0xA4,
         0x00,
         Image::kAutKeyNumber,
         {0x23, 0x13},
         {},
         withSha1Prefix(filled(20, 1)),
         SignatureCheck::Pkcs1Raw},
        {"IA PKCS#1 1024, qualifier 80",
         0xA4,
         0x80,
         Image::kDsKeyNumber,
         {0x23, 0x13},
         {},
         withSha1Prefix(filled(20, 2)),
         SignatureCheck::Pkcs1Raw},
        {"IA PSS 2048 over the data",
         0xA4,
         0x00,
         Image::kAutKeyNumber,
         {0x23, 0x53, 0x30},
         {},
         filled(77, 3),
         SignatureCheck::PssOverData},
        {"IA PSS 1024 over the data",
         0xA4,
         0x80,
         Image::kDsKeyNumber,
         {0x23, 0x53, 0x30},
         {},
         filled(32, 4),
         SignatureCheck::PssOverData},
        {"CDS PSS 1024 over the hash",
         0xB6,
         0x80,
         Image::kDsKeyNumber,
         {0x13, 0x33, 0x30},
         {0x14, 0x30},
         filled(32, 5),
         SignatureCheck::PssOverHash},
        {"CDS PSS 2048 over the hash",
         0xB6,
         0x80,
         Image::kAutKeyNumber,
         {0x13, 0x33, 0x30},
         {0x14, 0x30},
         filled(32, 6),
         SignatureCheck::PssOverHash},
        {"CDS PKCS#1 SHA-256 1024",
         0xB6,
         0x80,
         Image::kDsKeyNumber,
         {0x13, 0x23, 0x30},
         {0x14, 0x30},
         filled(32, 7),
         SignatureCheck::Pkcs1Sha256},
        {"CDS PKCS#1 SHA-256 2048",
         0xB6,
         0x80,
         Image::kAutKeyNumber,
         {0x13, 0x23, 0x30},
         {0x14, 0x30},
         filled(32, 8),
         SignatureCheck::Pkcs1Sha256},
        {"CDS 9796-2 RIPEMD-160 1024",
         0xB6,
         0x80,
         Image::kDsKeyNumber,
         {0x13, 0x13, 0x20},
         {0x14, 0x20},
         filled(20, 9),
         SignatureCheck::Iso9796Ripemd},
        {"CDS 9796-2 RIPEMD-160 2048",
         0xB6,
         0x80,
         Image::kAutKeyNumber,
         {0x13, 0x13, 0x20},
         {0x14, 0x20},
         filled(20, 10),
         SignatureCheck::Iso9796Ripemd},
    };
    selectDfSig();
    // Once is enough for all rows, whereas the signature PIN is used up by each digital signature
    // and is verified again inside the loop.
    verifyCardPin();
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(send(mse(c.crt, c.qualifier, c.key, c.algorithm)), 0x9000);
        CardSim::Response answer;
        if (c.crt == 0xA4) {
            answer = card_->transmit(apdu({0x00, 0x88, 0x00, 0x82}, c.input, true));
        } else {
            verifySignaturePin();
            ASSERT_EQ(send(mse(0xAA, 0, 0, c.hashAlgorithm)), 0x9000);
            // The hash value must follow the MSE that names its algorithm and precede the
            // signature command, which itself carries no data.
            ASSERT_EQ(send(hashCommand(c.input)), 0x9000);
            answer = card_->transmit(kComputeSignature);
        }
        ASSERT_EQ(answer.statusWord, 0x9000);
        EVP_PKEY* key = keyOf(c.key).openssl.get();
        // A signature is as long as the modulus: 128 bytes for 1024 bits, 256 for 2048.
        EXPECT_EQ(answer.data.size(), static_cast<size_t>(EVP_PKEY_get_size(key)));
        EXPECT_TRUE(ZsTest::signatureVerifies(key, c.check, c.input, answer.data));
        Bytes tampered = c.input;
        // Flipping the lowest bit of the last input byte must make the same signature fail.
        // Without this a check that accepts everything would pass unnoticed. back() needs input
        // that is not empty, which holds for all rows.
        tampered.back() ^= 0x01;
        EXPECT_FALSE(ZsTest::signatureVerifies(key, c.check, tampered, answer.data));
    }
}

// Each row brings a new card into a state and expects one exact status word from the last command.
// The word also fixes the order of the card's checks. After leaving DF_SIG, a signature answers
// 6982 because the PIN is looked at before the environment, while INTERNAL AUTHENTICATE answers
// 6985, as the card PIN outlives the change of DF and the environment does not. The row with a
// hash of another function uses 20 bytes, so the length cannot give the mismatch away.
TEST_F(SeccosApplet, RefusesWithTheCardsStatusWords)
{
    const Bytes pss{0x13, 0x33, 0x30};
    const Bytes sha256{0x14, 0x30};
    const struct {
        const char* name;
        bool cardPin;
        bool signaturePin;
        // Commands sent after the PINs; each has to succeed, or the refusal that follows would
        // have another cause than the row's name says.
        std::vector<Bytes> before;
        // mse() puts in the image's key version by itself, so the row with an unknown version
        // spells out its command through apdu(). The one-byte cryptogram of the PSO DECIPHER row
        // is enough, because the missing PIN is to be reported first.
        Bytes command;
        uint16_t statusWord;
    } cases[] = {
        {"MSE with an unknown key", true, true, {}, mse(0xB6, 0x80, 0x07, pss), 0x6A88},
        {"MSE with an unknown key version",
         true,
         true,
         {},
         apdu({0x00, 0x22, 0x41, 0xA4}, {0x84, 0x03, 0x00, 0x02, 0x01, 0x89, 0x02, 0x23, 0x13}),
         0x6A88},
        {"MSE with a signature algorithm for authentication",
         true,
         true,
         {},
         mse(0xA4, 0x00, Image::kAutKeyNumber, pss),
         0x6A80},
        {"MSE with an unknown hash algorithm",
         true,
         true,
         {},
         mse(0xAA, 0, 0, {0x14, 0x40}),
         0x6A80},
        {"MSE for deciphering with another algorithm",
         true,
         true,
         {},
         mse(0xB8, 0x80, Image::kKeKeyNumber, {0x11, 0x10}),
         0x6A80},
        {"INTERNAL AUTHENTICATE before the card PIN",
         false,
         false,
         {mse(0xA4, 0x00, Image::kAutKeyNumber, {0x23, 0x13})},
         apdu({0x00, 0x88, 0x00, 0x82}, filled(35, 1), true),
         0x6982},
        {"CDS without the signature PIN",
         true,
         false,
         {mse(0xB6, 0x80, Image::kDsKeyNumber, pss), mse(0xAA, 0, 0, sha256),
          hashCommand(filled(32, 1))},
         kComputeSignature,
         0x6982},
        {"CDS without a hash value",
         true,
         true,
         {mse(0xB6, 0x80, Image::kDsKeyNumber, pss)},
         kComputeSignature,
         0x6985},
        {"PSO HASH of the wrong length",
         true,
         true,
         {mse(0xAA, 0, 0, sha256)},
         hashCommand(filled(20, 1)),
         0x6700},
        {"MSE for digital signature with qualifier 00",
         true,
         true,
         {},
         mse(0xB6, 0x00, Image::kDsKeyNumber, pss),
         0x6A88},
        {"MSE for deciphering with qualifier 00",
         true,
         true,
         {},
         mse(0xB8, 0x00, Image::kKeKeyNumber, {0x11, 0x30}),
         0x6A88},
        {"MSE naming a DF_SIG key outside DF_SIG",
         true,
         true,
         {kSelectMasterFile},
         mse(0xA4, 0x00, Image::kAutKeyNumber, {0x23, 0x13}),
         0x6A88},
        {"INTERNAL AUTHENTICATE after leaving DF_SIG and coming back",
         true,
         false,
         {mse(0xA4, 0x00, Image::kAutKeyNumber, {0x23, 0x13}), kSelectMasterFile, kSelectDfSig},
         apdu({0x00, 0x88, 0x00, 0x82}, withSha1Prefix(filled(20, 1)), true),
         0x6985},
        {"CDS after leaving DF_SIG: PIN and environment are gone",
         true,
         true,
         {mse(0xB6, 0x80, Image::kDsKeyNumber, pss), mse(0xAA, 0, 0, sha256),
          hashCommand(filled(32, 1)), kSelectMasterFile, kSelectDfSig},
         kComputeSignature,
         0x6982},
        {"PSO DECIPHER before the card PIN",
         false,
         false,
         {mse(0xB8, 0x80, Image::kKeKeyNumber, {0x11, 0x30})},
         {0x00, 0x2A, 0x80, 0x86, 0x02, 0x81, 0x00, 0x00},
         0x6982},
        {"CDS over a hash of another function",
         true,
         true,
         {mse(0xB6, 0x80, Image::kDsKeyNumber, {0x13, 0x13, 0x20}), mse(0xAA, 0, 0, {0x14, 0x10}),
          hashCommand(filled(20, 1))},
         kComputeSignature,
         0x6985},
        {"CDS over a RIPEMD-160 hash with PSS",
         true,
         true,
         {mse(0xB6, 0x80, Image::kDsKeyNumber, pss), mse(0xAA, 0, 0, {0x14, 0x20}),
          hashCommand(filled(20, 1))},
         kComputeSignature,
         0x6985},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new card for each row: a verified PIN or an environment left by the row before would
        // change the answer.
        card_ = Image::make();
        selectDfSig();
        if (c.cardPin) {
            verifyCardPin();
        }
        if (c.signaturePin) {
            verifySignaturePin();
        }
        for (const Bytes& command : c.before) {
            ASSERT_EQ(send(command), 0x9000);
        }
        EXPECT_EQ(send(c.command), c.statusWord);
    }
}

// Signs twice, each time with a newly verified PIN and a new hash value. The card PIN is not
// verified here, so the signature PIN alone must suffice for a digital signature.
TEST_F(SeccosApplet, EachDigitalSignatureUsesUpThePinAndCountsDown)
{
    selectDfSig();
    const uint16_t before = dsCounter();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        verifySignaturePin();
        ASSERT_EQ(send(mse(0xB6, 0x80, Image::kDsKeyNumber, {0x13, 0x33, 0x30})), 0x9000);
        ASSERT_EQ(send(mse(0xAA, 0, 0, {0x14, 0x30})), 0x9000);
        ASSERT_EQ(send(hashCommand(filled(32, 1))), 0x9000);
        ASSERT_EQ(send(kComputeSignature), 0x9000);
        // From a start of 100 this expects 99 in the first round and 98 in the second. The second
        // value also shows that the two refused attempts of the first round did not count down.
        EXPECT_EQ(dsCounter(), before - round - 1);
        // Neither the PIN nor the hash value serves a second signature.
        EXPECT_EQ(send(kComputeSignature), 0x6982);
        // With the PIN valid again, the refusal changes from 6982 to 6985, which shows that the
        // hash value has gone as well.
        verifySignaturePin();
        EXPECT_EQ(send(kComputeSignature), 0x6985);
    }
}

// Behind a Secoder (INTERNAL AUTHENTICATE with P2 00), PSS takes the digest
// of a hash finished on the card as the message hash; data without such a
// hash, as the 52 bytes of a visual acknowledgement, is the message.
TEST_F(SeccosApplet, PssBehindASecoderSignsAFinishedHashOrElseTheDataAsTheMessage)
{
    selectDfSig();
    verifyCardPin();
    ASSERT_EQ(send(mse(0xA4, 0x80, Image::kAutKeyNumber, {0x23, 0x53, 0x30})), 0x9000);
    EVP_PKEY* key = keyOf(Image::kAutKeyNumber).openssl.get();
    // Twenty characters, which with the 32-byte digest make up the 52 bytes of the
    // acknowledgement.
    const std::string placeholder = "SECODERSECODERSECODE";
    Bytes visualAck(placeholder.begin(), placeholder.end());
    const Bytes secoderDigest = filled(32, 3);
    visualAck.insert(visualAck.end(), secoderDigest.begin(), secoderDigest.end());
    const CardSim::Response acknowledged =
        card_->transmit(apdu({0x00, 0x88, 0x00, 0x00}, visualAck, true));
    ASSERT_EQ(acknowledged.statusWord, 0x9000);
    EXPECT_TRUE(
        ZsTest::signatureVerifies(key, SignatureCheck::PssOverData, visualAck, acknowledged.data));

    const Bytes rest = filled(40, 9);
    Bytes digest(SHA256_DIGEST_LENGTH);
    // Computes outside the card the digest that the card is to reach from the same 40 bytes, so
    // that it can be sent as data and used for the verification.
    SHA256(rest.data(), rest.size(), digest.data());
    Bytes lastPart{0x80, static_cast<uint8_t>(rest.size())};
    lastPart.insert(lastPart.end(), rest.begin(), rest.end());
    // Lets the card finish a hash itself. The first PSO HASH has the chaining bit in its class
    // byte (10) and an empty tag 90, so nothing was hashed beforehand. The second ends the chain
    // with 80 28 and the 40 bytes of rest, which are thus the whole message.
    const auto finishHash = [&] {
        ASSERT_EQ(send(mse(0xAA, 0, 0, {0x14, 0x30})), 0x9000);
        ASSERT_EQ(send({0x10, 0x2A, 0x90, 0xA0, 0x02, 0x90, 0x00}), 0x9000);
        ASSERT_EQ(send(apdu({0x00, 0x2A, 0x90, 0xA0}, lastPart)), 0x9000);
    };
    finishHash();
    const CardSim::Response signedHash =
        card_->transmit(apdu({0x00, 0x88, 0x00, 0x00}, digest, true));
    ASSERT_EQ(signedHash.statusWord, 0x9000);
    EXPECT_TRUE(
        ZsTest::signatureVerifies(key, SignatureCheck::PssOverHash, digest, signedHash.data));
    // After a finished hash the data is the digest alone.
    finishHash();
    // 20 and 32 bytes make 52 again, the length accepted above when no hash was finished. The
    // finished hash is what turns it into a wrong length.
    Bytes prefixed = filled(20, 1);
    prefixed.insert(prefixed.end(), digest.begin(), digest.end());
    EXPECT_EQ(send(apdu({0x00, 0x88, 0x00, 0x00}, prefixed, true)), 0x6700);
}

namespace {

// Encrypts with PKCS#1 v1.5 padding, which leaves room for a message of at most the modulus length
// less 11 bytes. The padding is random, so two calls with the same message give different
// cryptograms.
Bytes encrypted(EVP_PKEY* key, const Bytes& message)
{
    ContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
    size_t length = 0;
    EXPECT_GT(EVP_PKEY_encrypt_init(context.get()), 0);
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING), 0);
    // With a null output OpenSSL only reports the buffer size needed; the second call encrypts and
    // sets length to the bytes really written, to which the vector is then cut.
    EXPECT_GT(EVP_PKEY_encrypt(context.get(), nullptr, &length, message.data(), message.size()), 0);
    Bytes out(length);
    EXPECT_GT(EVP_PKEY_encrypt(context.get(), out.data(), &length, message.data(), message.size()),
              0);
    out.resize(length);
    return out;
}

// PSO DECIPHER in the short form below 255 bytes of data, else extended.
Bytes decipherCommand(const Bytes& cryptogram)
{
    Bytes data;
    data.reserve(cryptogram.size() + 1);
    data.push_back(0x81);
    data.insert(data.end(), cryptogram.begin(), cryptogram.end());
    // The leading 81 counts as data. A 1024-bit key gives 129 bytes and a 1536-bit key 193, which
    // fit a one-byte Lc; a 2048-bit key gives 257 and takes the extended form.
    if (data.size() < 256) {
        return apdu({0x00, 0x2A, 0x80, 0x86}, data, true);
    }
    // The fifth byte 00 announces the extended form, and two bytes of length follow: 257 becomes
    // 01 01.
    Bytes command{0x00,
                  0x2A,
                  0x80,
                  0x86,
                  0x00,
                  static_cast<uint8_t>(data.size() >> 8),
                  static_cast<uint8_t>(data.size() & 0xFF)};
    command.reserve(command.size() + data.size() + 2);
    command.insert(command.end(), data.begin(), data.end());
    // After an extended Lc, Le is two bytes long as well.
    command.push_back(0x00);
    command.push_back(0x00);
    return command;
}

} // namespace

// Deciphers a padded message under each key size and then sends two malformed blocks under the
// same MSE. The environment must therefore survive a decipherment; had it been lost, the answer
// would be 6985 and not 6A80.
TEST_F(SeccosApplet, DeciphersShortAndExtendedAndRefusesBadPadding)
{
    const Bytes messageKey = filled(16, 0x31);
    const struct {
        const char* name;
        uint8_t key;
    } cases[] = {{"1024 bits, short", Image::kDsKeyNumber},
                 {"1536 bits, short", Image::kKeKeyNumber},
                 {"2048 bits, extended", Image::kAutKeyNumber}};
    selectDfSig();
    verifyCardPin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EVP_PKEY* key = keyOf(c.key).openssl.get();
        ASSERT_EQ(send(mse(0xB8, 0x80, c.key, {0x11, 0x30})), 0x9000);
        const CardSim::Response answer =
            card_->transmit(decipherCommand(encrypted(key, messageKey)));
        ASSERT_EQ(answer.statusWord, 0x9000);
        EXPECT_EQ(answer.data, messageKey);

        // A block that is no type 2 block: the raw encryption of a type 1
        // block, and of a type 2 block without its zero separator.
        Bytes type1(static_cast<size_t>(EVP_PKEY_get_size(key)), 0xFF);
        type1[0] = 0x00;
        type1[1] = 0x01;
        // The fill value must not be zero, or the block would contain the separator it is meant to
        // lack.
        Bytes noSeparator(type1.size(), 0x5A);
        noSeparator[0] = 0x00;
        noSeparator[1] = 0x02;
        for (const Bytes& block : {type1, noSeparator}) {
            ContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
            size_t length = block.size();
            Bytes cryptogram(length);
            ASSERT_GT(EVP_PKEY_encrypt_init(context.get()), 0);
            // Without padding by OpenSSL the block reaches the card exactly as built here; any
            // padding mode would wrap it into a well-formed one.
            ASSERT_GT(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING), 0);
            ASSERT_GT(EVP_PKEY_encrypt(context.get(), cryptogram.data(), &length, block.data(),
                                       block.size()),
                      0);
            EXPECT_EQ(send(decipherCommand(cryptogram)), 0x6A80);
        }
    }
}

TEST_F(SeccosApplet, AResetEndsTheSecurityEnvironmentAndTheHashValue)
{
    selectDfSig();
    verifyCardPin();
    ASSERT_EQ(send(mse(0xB8, 0x80, Image::kKeKeyNumber, {0x11, 0x30})), 0x9000);
    ASSERT_EQ(send(mse(0xAA, 0, 0, {0x14, 0x30})), 0x9000);
    ASSERT_EQ(send(hashCommand(filled(32, 1))), 0x9000);
    // Clears the PIN state too, so DF_SIG and the card PIN are set up again. Only then does the
    // 6985 below point to the lost environment and not to a missing PIN.
    card_->reset();
    selectDfSig();
    verifyCardPin();
    EVP_PKEY* key = keyOf(Image::kKeKeyNumber).openssl.get();
    const Bytes cryptogram = decipherCommand(encrypted(key, filled(16, 0x31)));
    EXPECT_EQ(send(cryptogram), 0x6985);
    verifySignaturePin();
    // Renews the key and algorithm but not the hash value, so the refusal that follows can only
    // come from the missing hash.
    ASSERT_EQ(send(mse(0xB6, 0x80, Image::kDsKeyNumber, {0x13, 0x33, 0x30})), 0x9000);
    EXPECT_EQ(send(kComputeSignature), 0x6985);
    // Selecting an EF of DF_SIG keeps the environment.
    ASSERT_EQ(send(mse(0xB8, 0x80, Image::kKeKeyNumber, {0x11, 0x30})), 0x9000);
    // Selects an EF by its identifier, unlike the detour through the master file in the refusal
    // test, which does end the environment.
    ASSERT_EQ(send(apdu({0x00, 0xA4, 0x02, 0x0C}, {0x00, 0x13})), 0x9000);
    EXPECT_EQ(send(cryptogram), 0x9000);
}

TEST(SeccosAppletImage, WithoutAKeyExchangeKeyTheKeKeyIsUnknown)
{
    Image::Options options;
    options.keyExchangeKey = false;
    auto card = Image::make(options);
    ASSERT_EQ(card->transmit(kSelectDfSig).statusWord, 0x9000);
    const Bytes id{0x11, 0x30};
    EXPECT_EQ(card->transmit(mse(0xB8, 0x80, Image::kKeKeyNumber, id)).statusWord, 0x6A88);
    // The same algorithm with another key is accepted, so the 6A88 above is due to the missing
    // key. No PIN has been verified: MSE does not ask for one.
    EXPECT_EQ(card->transmit(mse(0xB8, 0x80, Image::kAutKeyNumber, id)).statusWord, 0x9000);
}

// Each command in a form the card refuses, then in its right form: VERIFY
// knows P1 00 alone (6B 00), and the commands that answer data come with Le
// (67 00), in short and in extended form.
TEST(SeccosAppletForms, WrongFormsAreRefusedAndRightOnesAccepted)
{
    const auto card = Image::make();
    const Bytes sha256{0x14, 0x30};
    const Bytes cardPin = apdu({0x00, 0x20, 0x00, Image::kCardPinReference},
                               {'c', 'a', 'r', 'd', '1', '2', '3', '4'});
    const Bytes signaturePin = apdu({0x00, 0x20, 0x00, Image::kSignaturePinReference},
                                    {0x26, 0x24, 0x68, 0x10, 0xFF, 0xFF, 0xFF, 0xFF});
    const Bytes tanPin = apdu({0x00, 0x20, 0x00, Image::kTanPinReference},
                              {0x24, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const Bytes authenticate = apdu({0x00, 0x88, 0x00, 0x82}, withSha1Prefix(filled(20, 1)), true);
    const Bytes secoderAuthenticate =
        apdu({0x00, 0x88, 0x00, 0x00}, withSha1Prefix(filled(20, 2)), true);
    const Bytes shortDecipher =
        decipherCommand(encrypted(keyOf(Image::kKeKeyNumber).openssl.get(), filled(16, 0x31)));
    const Bytes extendedDecipher =
        decipherCommand(encrypted(keyOf(Image::kAutKeyNumber).openssl.get(), filled(16, 0x32)));
    const Bytes processingOptions{0x80, 0xA8, 0x00, 0x00, 0x02, 0x83, 0x00, 0x00};
    const Bytes generateAc = apdu({0x80, 0xAE, 0x00, 0x00}, filled(0x2B, 3), true);
    // Four header bytes, the extended length 00 00 2B, 43 data bytes and a two-byte Le make 52
    // bytes. The extended form is thus also tested with data that would fit the short one.
    Bytes generateAcExtended{0x80, 0xAE, 0x00, 0x00, 0x00, 0x00, 0x2B};
    const Bytes acData = filled(0x2B, 4);
    generateAcExtended.insert(generateAcExtended.end(), acData.begin(), acData.end());
    generateAcExtended.insert(generateAcExtended.end(), {0x00, 0x00});
    // Makes sure both forms are really covered. A short command has at most 4 + 1 + 255 + 1 = 261
    // bytes, and a fifth byte of 00 marks the extended length.
    ASSERT_LT(shortDecipher.size(), 261u);
    ASSERT_EQ(extendedDecipher[4], 0x00);

    // One card passes through all rows, so their order matters: each MSE, PIN or selection
    // prepares the rows after it. A refused form must also leave the state intact, as the right
    // form of PSO COMPUTE DIGITAL SIGNATURE follows without a new PIN or hash value. The extended
    // commands lose two bytes as Le, the short ones a single byte.
    ZsTest::expectRefusedThenAccepted(
        *card,
        {
            {"DF_SIG", {}, 0, kSelectDfSig},
            {"VERIFY of the card PIN with P1 01", ZsTest::withP1(cardPin, 0x01), 0x6B00, cardPin},
            {"VERIFY of the signature PIN with P1 01", ZsTest::withP1(signaturePin, 0x01), 0x6B00,
             signaturePin},
            {"MSE for digital signature",
             {},
             0,
             mse(0xB6, 0x80, Image::kDsKeyNumber, {0x13, 0x33, 0x30})},
            {"MSE for the hash", {}, 0, mse(0xAA, 0, 0, sha256)},
            {"PSO HASH", {}, 0, hashCommand(filled(32, 5))},
            {"PSO COMPUTE DIGITAL SIGNATURE without Le", ZsTest::withoutLe(kComputeSignature),
             0x6700, kComputeSignature},
            {"MSE for authentication", {}, 0, mse(0xA4, 0x00, Image::kAutKeyNumber, {0x23, 0x13})},
            {"INTERNAL AUTHENTICATE without Le", ZsTest::withoutLe(authenticate), 0x6700,
             authenticate},
            {"INTERNAL AUTHENTICATE of a Secoder without Le",
             ZsTest::withoutLe(secoderAuthenticate), 0x6700, secoderAuthenticate},
            {"MSE for deciphering, 1536 bits",
             {},
             0,
             mse(0xB8, 0x80, Image::kKeKeyNumber, {0x11, 0x30})},
            {"short PSO DECIPHER without Le", ZsTest::withoutLe(shortDecipher), 0x6700,
             shortDecipher},
            {"MSE for deciphering, 2048 bits",
             {},
             0,
             mse(0xB8, 0x80, Image::kAutKeyNumber, {0x11, 0x30})},
            {"extended PSO DECIPHER without Le", ZsTest::withoutLe(extendedDecipher, 2), 0x6700,
             extendedDecipher},
            {"DF_TAN",
             {},
             0,
             apdu({0x00, 0xA4, 0x04, 0x0C},
                  {0xD2, 0x76, 0x00, 0x00, 0x25, 0x54, 0x44, 0x01, 0x00})},
            {"TAN PIN", {}, 0, tanPin},
            {"GET PROCESSING OPTIONS without Le", ZsTest::withoutLe(processingOptions), 0x6700,
             processingOptions},
            {"GENERATE AC without Le", ZsTest::withoutLe(generateAc), 0x6700, generateAc},
            {"GET PROCESSING OPTIONS again", {}, 0, processingOptions},
            {"extended GENERATE AC without Le", ZsTest::withoutLe(generateAcExtended, 2), 0x6700,
             generateAcExtended},
        });
}
