/*
 * Makes signatures and EMV MACs through a simulated Secoder and card, and checks both the commands
 * on the way and the cryptographic result. The system hashes whole blocks itself and passes the
 * intermediate state to the card. The Secoder then hashes a rest of its own and either fills the
 * digest into a command template or lets the card sign the hash it holds. The tests rebuild that
 * message from their data and the model's rest, hash it with OpenSSL and verify the signature.
 * Before any of this the card PIN must be verified, an application selected and a text confirmed.
 */
#include "SecoderApplicationRig.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "seccosapplet/SeccosApplet.h"
#include "support/CardSignatureCheck.h"
#include "support/ExceptionMessage.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::SecoderApplicationRig;
using ZsTest::SignatureCheck;
namespace Image = ZsTest::SeccosImage;

namespace {

// These are the DER bytes that PKCS#1 puts in front of a digest. The last byte is the digest
// length, 0x20 for 32 and 0x14 for 20. The prefixes are 19 and 15 bytes long, and that length is
// also the offset at which the digest starts in the template.
constexpr const char* kSha256Prefix = "3031300D060960864801650304020105000420";
constexpr const char* kSha1Prefix = "3021300906052B0E03021A05000414";

CardSim::Bytes bytesOf(const ByteArray& value)
{
    return CardSim::Bytes(value.get(), value.get() + value.size());
}

CardSim::Bytes bytes(const std::string& hex)
{
    return bytesOf(ByteArray::fromHex(hex));
}

std::string hexOf(const CardSim::Bytes& value)
{
    return SecoderApplicationRig::hexOf(value);
}

// Any algorithm other than SHA-256 and SHA-1 is taken as RIPEMD-160, so a new one needs its own
// branch here.
const EVP_MD* digestOf(int32_t algorithm)
{
    return algorithm == HashAlgorithmSha256
               ? EVP_sha256()
               : (algorithm == HashAlgorithmSha1 ? EVP_sha1() : EVP_ripemd160());
}

// The digest OpenSSL computes over the whole message.
CardSim::Bytes digest(int32_t algorithm, const CardSim::Bytes& message)
{
    // The buffer has room for the longest digest OpenSSL knows and is cut to the real length
    // afterwards.
    CardSim::Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out.data(), &length, digestOf(algorithm),
                         nullptr),
              1);
    out.resize(length);
    return out;
}

// The hasher is fed but not finished: computeSignature() still has to fill it up to a block
// boundary and take out its intermediate state.
HeapObjectPtr<Hasher> hasherWith(int32_t algorithm, const CardSim::Bytes& data)
{
    HeapObjectPtr<Hasher> hasher = HasherFactory::createHasher(algorithm);
    hasher->update(ByteArray(data.data(), static_cast<uint32_t>(data.size())));
    return hasher;
}

// What the card signed: the data, zeros to the block boundary, then the
// rest the Secoder hashed.
CardSim::Bytes signedMessage(const CardSim::Bytes& data, const SecoderSim::SecoderModel& model)
{
    // Call this only after the signature has been made, since the model's rest belongs to its
    // latest hash. The block is 64 bytes for all three algorithms used here: 100 bytes get 28
    // zeros, while 0 or 128 bytes get none.
    CardSim::Bytes message = data;
    while (message.size() % 64 != 0) {
        message.push_back(0x00);
    }
    message.insert(message.end(), model.lastHashRest().begin(), model.lastHashRest().end());
    return message;
}

// A rig whose card PIN is verified and whose Secoder has shown a line.
struct ConfirmedRig : SecoderApplicationRig {
    // The selecting method is passed as a member pointer, so that one constructor serves the aut,
    // sig and TAN applications. The PIN answer is set before the PIN is asked for. The log is
    // cleared last, so that index 0 of the host commands is the first one a test causes itself.
    explicit ConfirmedRig(
        const Image::Options& options = {},
        void (SecoderApplication::*select)() = &SecoderApplication::selectAutApplication)
        : SecoderApplicationRig(twelveCharacters(), options)
    {
        host.answerPin(options.cardPin);
        medium->verifyMediaPassword(PinRequest::CurrentPin);
        (application.get()->*select)();
        application->dataConfirmation("Betrag 12,50", "", 0, ByteArray());
        card->clearLog();
    }

    // The commands the system sent to the card, without its selections and
    // without what the Secoder sent itself.
    std::vector<std::string> hostCommands() const
    {
        std::vector<std::string> own;
        for (const CardSim::Bytes& command : model->ownCardCommands()) {
            own.push_back(hexOf(command));
        }
        std::vector<std::string> commands;
        for (const std::string& line : cardLog()) {
            const auto secoders = std::find(own.begin(), own.end(), line);
            if (secoders != own.end()) {
                // A relayed command cancels one log line only. If the system sends the same bytes
                // as well, its own line still shows up in the result.
                own.erase(secoders);
            } else if (line.substr(0, 4) != "00A4") {
                commands.push_back(line);
            }
        }
        return commands;
    }
};

Image::Options generation(uint8_t value)
{
    Image::Options options;
    options.generation = value;
    return options;
}

std::string transmissionFailed(uint16_t statusWord)
{
    std::string message = formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed);
    message.append(" ");
    message.append(getStatusWordText(statusWord));
    return message;
}

} // namespace

TEST(SecoderSigning, AutSignaturesSendTheTemplateWithTheHashPosition)
{
    // 100 bytes end in the middle of the second block, so the zero fill is exercised in every row.
    const CardSim::Bytes data(100, 0x41);
    const struct {
        const char* name;
        int32_t scheme;
        int32_t hash;
        std::string prefix;
        std::string authentication;
        SignatureCheck check;
    } cases[] = {
        {"PKCS#1 SHA-256", 1, HashAlgorithmSha256, kSha256Prefix, "2313", SignatureCheck::Pkcs1Raw},
        {"PKCS#1 SHA-1", 1, HashAlgorithmSha1, kSha1Prefix, "2313", SignatureCheck::Pkcs1Raw},
        {"PSS SHA-256", 0, HashAlgorithmSha256, "", "235330", SignatureCheck::PssOverHash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmedRig rig;
        const ByteArray signature =
            rig.application->computeSignature(c.scheme, hasherWith(c.hash, data));
        const CardSim::Bytes hash = digest(c.hash, signedMessage(data, *rig.model));
        const size_t length = hash.size();
        // The hash reference is 14 30 for SHA-256 and 14 10 for SHA-1.
        const std::string hashId = c.hash == HashAlgorithmSha256 ? "1430" : "1410";
        const std::vector<std::string> commands = rig.hostCommands();
        ASSERT_GE(commands.size(), 3u);
        EXPECT_EQ(commands[0], "002241AA048902" + hashId);
        // Five bytes of key reference and two of tag and length come before the algorithm, hence 7
        // plus its size: 09 for 23 13 and 0A for 23 53 30.
        EXPECT_EQ(
            commands[1],
            "002241A4" +
                ByteArray(static_cast<unsigned char>(7 + c.authentication.size() / 2))
                    .toHexString() +
                "840380"
                "02FF89" +
                ByteArray(static_cast<unsigned char>(c.authentication.size() / 2)).toHexString() +
                c.authentication);
        // 100 bytes: one block hashed, completed by 28 zero bytes.
        EXPECT_EQ(commands[2].substr(0, 8), "102A90A0");
        // The last eight bytes count the bits hashed so far: 128 bytes are 1024 bits, which is
        // 0x400.
        EXPECT_EQ(commands[2].substr(commands[2].size() - 16), "0000000000000400");
        // The template is a complete card command in which the digest is held open by FF bytes.
        // For PKCS#1 with SHA-256 its data length is 19 + 32 = 51, or 0x33.
        const std::string templ =
            "00880000" +
            ByteArray(static_cast<unsigned char>(c.prefix.size() / 2 + length)).toHexString() +
            c.prefix + std::string(length * 2, 'F') + "00";
        // Offset and length of the gap, counted from the start of the command's data and not of
        // the command. PSS has no prefix, so its digest starts at offset 0.
        const std::string position =
            ByteArray(static_cast<unsigned char>(c.prefix.size() / 2)).toHexString() +
            ByteArray(static_cast<unsigned char>(length)).toHexString();
        const std::string transmit = rig.secoderCommands(0x74).back();
        // The first 14 hex digits are left out: four header bytes and three of extended length.
        EXPECT_EQ(transmit.substr(14),
                  "5A53000100" +
                      ByteArray(static_cast<unsigned char>(templ.size() / 2)).toHexString() +
                      templ + position + "0000");
        if (c.scheme == 1 && c.hash == HashAlgorithmSha256) {
            EXPECT_EQ(position, "1320");
            EXPECT_EQ(templ.substr(0, 10), "0088000033");
        }
        // With PKCS#1 the card pads what it is given, so the signed value is prefix and digest
        // together; PSS is checked against the bare digest.
        CardSim::Bytes message = bytes(c.prefix);
        message.insert(message.end(), hash.begin(), hash.end());
        EXPECT_TRUE(ZsTest::signatureVerifies(Image::keys().aut->openssl.get(), c.check,
                                              c.check == SignatureCheck::Pkcs1Raw ? message : hash,
                                              bytesOf(signature)));
        EXPECT_TRUE(rig.application->getLastSignature().made);
        EXPECT_EQ(rig.application->getLastSignature().hashAlgorithm, c.hash);
        EXPECT_EQ(rig.application->getLastSignature().digestLength, static_cast<int32_t>(length));
    }
}

TEST(SecoderSigning, UnknownSchemesFailWithoutOrAfterTheHashEnvironment)
{
    // PKCS#1 with RIPEMD-160 is refused before anything reaches the card. The other two rows fail
    // only when the signature algorithm is chosen, and by then the hash environment is already
    // set. In all three the Secoder gets no 74 command and no signature is recorded.
    const struct {
        const char* name;
        int32_t scheme;
        int32_t hash;
        size_t commandsBefore; // MSE commands sent before the failure
    } cases[] = {
        {"PSS with SHA-1", 0, HashAlgorithmSha1, 1},
        {"PKCS#1 with RIPEMD-160", 1, HashAlgorithmRipemd160, 0},
        {"ISO 9796-2 with the aut key", 2, HashAlgorithmRipemd160, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmedRig rig;
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] {
                      rig.application->computeSignature(c.scheme,
                                                        hasherWith(c.hash, CardSim::Bytes(3, 1)));
                  }),
                  formatMessage(MessageId::InvalidParameterSignature));
        const std::vector<std::string> commands = rig.hostCommands();
        const auto mse =
            std::count_if(commands.begin(), commands.end(),
                          [](const std::string& line) { return line.substr(0, 4) == "0022"; });
        EXPECT_EQ(static_cast<size_t>(mse), c.commandsBefore);
        EXPECT_TRUE(rig.secoderCommands(0x74).empty());
        EXPECT_FALSE(rig.application->getLastSignature().made);
    }
}

TEST(SecoderSigning, TheHasherIsCompletedToABlockBoundary)
{
    // The count at the end is in bits: 130 bytes become 192, or 1536 bits = 0x600, and 128 stay
    // 128, or 0x400, as a full block needs no fill. Without any data there is no state to hand
    // over, so tag 90 is sent with length 0.
    const struct {
        size_t fed;
        std::string start; // of the chained hash, in full or its end
    } cases[] = {
        {130, "0000000000000600"}, // 62 zeros make 192 bytes
        {128, "0000000000000400"},
        {0, "102A90A0029000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fed);
        ConfirmedRig rig;
        const CardSim::Bytes data(c.fed, 0x5A);
        const ByteArray signature =
            rig.application->computeSignature(1, hasherWith(HashAlgorithmSha256, data));
        // Index 2 follows the two MSE commands for hash and key.
        const std::string start = rig.hostCommands()[2];
        if (c.fed == 0) {
            EXPECT_EQ(start, c.start);
        } else {
            // 90 28: 32 bytes of chaining value and the bit count.
            EXPECT_EQ(start.substr(0, 14), "102A90A02A9028");
            EXPECT_EQ(start.substr(start.size() - 16), c.start);
        }
        // The commands alone would not show a wrong intermediate state; the signature verifies
        // only if the card continued from the right one.
        CardSim::Bytes message = bytes(kSha256Prefix);
        const CardSim::Bytes hash = digest(HashAlgorithmSha256, signedMessage(data, *rig.model));
        message.insert(message.end(), hash.begin(), hash.end());
        EXPECT_TRUE(ZsTest::signatureVerifies(Image::keys().aut->openssl.get(),
                                              SignatureCheck::Pkcs1Raw, message,
                                              bytesOf(signature)));
    }
}

TEST(SecoderSigning, SigSignaturesVerifyTheSignaturePinFirst)
{
    const CardSim::Bytes data(70, 0x33);
    const struct {
        const char* name;
        int32_t scheme;
        int32_t hash;
        std::string algorithm;
        SignatureCheck check;
    } cases[] = {
        {"PSS SHA-256", 0, HashAlgorithmSha256, "133330", SignatureCheck::PssOverHash},
        {"PKCS#1 SHA-256", 1, HashAlgorithmSha256, "132330", SignatureCheck::Pkcs1Sha256},
        {"ISO 9796-2 RIPEMD-160", 2, HashAlgorithmRipemd160, "131320",
         SignatureCheck::Iso9796Ripemd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmedRig rig({}, &SecoderApplication::selectSigApplication);
        // The rig has already used the card PIN; the next PIN asked for is the signature PIN, so
        // the answer is replaced first.
        rig.host.answerPin(Image::Options().signaturePin);
        const ByteArray signature =
            rig.application->computeSignature(c.scheme, hasherWith(c.hash, data));
        EXPECT_EQ(rig.host.pinRequests().back(), PinRequest::SignaturePin);
        const std::vector<std::string> commands = rig.hostCommands();
        // The length 0A covers five bytes of key reference and five for tag 89 with its three-byte
        // algorithm.
        const auto mse =
            std::find(commands.begin(), commands.end(), "002241B60A84038004FF8903" + c.algorithm);
        EXPECT_NE(mse, commands.end());
        const std::string transmit = rig.secoderCommands(0x74).back();
        // No hash position behind the command.
        EXPECT_EQ(transmit.substr(14), "5A530001000500"
                                       "2A9E9A000000");
        const CardSim::Bytes hash = digest(c.hash, signedMessage(data, *rig.model));
        EXPECT_TRUE(ZsTest::signatureVerifies(Image::keys().ds->openssl.get(), c.check, hash,
                                              bytesOf(signature)));
    }
}

TEST(SecoderSigning, SignatureNeedsAutOrSig)
{
    ConfirmedRig rig({}, &SecoderApplication::selectTanApplication);
    EXPECT_EQ(ZsTest::messageOf<SecoderCommandException>(
                  [&] { rig.application->computeSignature(1, nullptr); }),
              formatMessage(MessageId::RequiredApplicationNotSelected));
}

TEST(SecoderSigning, DefaultHashOfTheCardGeneration)
{
    for (const uint8_t generationByte : {uint8_t{5}, uint8_t{6}}) {
        SCOPED_TRACE(static_cast<int>(generationByte));
        ConfirmedRig rig(generation(generationByte));
        // Without a hasher the application picks the algorithm by the card: SHA-1 for generation 5
        // and SHA-256 for generation 6.
        rig.application->computeSignature(1, nullptr);
        EXPECT_EQ(rig.application->isPreSeccos6Card(), generationByte == 5);
        EXPECT_EQ(rig.application->getLastSignature().hashAlgorithm,
                  generationByte == 5 ? HashAlgorithmSha1 : HashAlgorithmSha256);
    }
}

TEST(SecoderSigning, TransmitAnswers)
{
    {
        // 91 00: the signature, and the Secoder back at its default.
        ConfirmedRig rig;
        rig.model->scriptSuccessStatus(0x74, 0x9100);
        EXPECT_FALSE(rig.application->computeSignature(1, nullptr).empty());
        EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Default);
        EXPECT_TRUE(rig.application->getLastSignature().made);
    }
    {
        ConfirmedRig rig;
        // The first signature uses SHA-256 and the failing one SHA-1, so an overwritten record
        // would be noticed below.
        rig.application->computeSignature(1, hasherWith(HashAlgorithmSha256, {}));
        rig.model->scriptAnswer(0x74, bytes("6A80"));
        EXPECT_EQ(ZsTest::messageOf<SecoderCommandException>([&] {
                      rig.application->computeSignature(1, hasherWith(HashAlgorithmSha1, {}));
                  }),
                  transmissionFailed(0x6A80));
        // The failed one leaves the last signature as it was.
        EXPECT_EQ(rig.application->getLastSignature().hashAlgorithm, HashAlgorithmSha256);
        EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Aut);
    }
}

TEST(SecoderSigning, VisualAcknowledgementSignsThePlaceholderAndTheLastDigest)
{
    {
        ConfirmedRig rig;
        // The acknowledgement covers the digest of an earlier signature. With none made yet it is
        // refused before any command goes to the card.
        EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                      [&] { rig.application->computeVisualAckSignature(1, false); }),
                  formatMessage(MessageId::InternalError));
        EXPECT_TRUE(rig.hostCommands().empty());
    }
    for (const bool withReaderId : {false, true}) {
        SCOPED_TRACE(withReaderId);
        ConfirmedRig rig({}, &SecoderApplication::selectSigApplication);
        rig.host.answerPin(Image::Options().signaturePin);
        rig.application->computeSignature(2, hasherWith(HashAlgorithmRipemd160, {}));
        // Copied before the next call, because the acknowledgement must cover the digest of this
        // first signature.
        const CardSim::Bytes last = *rig.model->lastDigest();
        const ByteArray signature = rig.application->computeVisualAckSignature(1, withReaderId);
        // The acknowledgement moves from sig to aut by itself; the caller does not have to select
        // it.
        EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Aut);
        // The 20 letters are followed by 20 zero bytes for the digest, together 40 or 0x28. The
        // position 14 14 therefore means offset 20, length 20. With the reader ID the first six
        // bytes are replaced and the length stays the same.
        std::string placeholder = ByteArray(std::string("SECODERSECODERSECODE")).toHexString();
        if (withReaderId) {
            placeholder.replace(0, 12, "5A5330303031");
        }
        const std::string transmit = rig.secoderCommands(0x74).back();
        EXPECT_EQ(transmit.substr(transmit.size() - 8), "14140000");
        EXPECT_NE(transmit.find("0088000028" + placeholder + std::string(40, '0') + "00"),
                  std::string::npos);
        CardSim::Bytes message = bytes(placeholder);
        message.insert(message.end(), last.begin(), last.end());
        EXPECT_TRUE(ZsTest::signatureVerifies(Image::keys().aut->openssl.get(),
                                              SignatureCheck::Pkcs1Raw, message,
                                              bytesOf(signature)));
    }
}

TEST(SecoderSigning, EmvMacOfTheTanApplication)
{
    // The 43 data bytes (0x2B) start at byte 5 behind the one-byte length of SECCOS 5, and at byte
    // 7 behind the three-byte length of SECCOS 6. The positions differ as well: 17 04 puts four
    // digest bytes at offset 23, while 00 1D puts 29 at offset 0.
    const struct {
        const char* name;
        uint8_t generation;
        std::string command; // in front of the hash position
        std::string position;
        size_t dataAt;
    } cases[] = {
        {"SECCOS 5", 5,
         "80AE00002B"
         "000000000000000000000000"
         "80"
         "00000000"
         "0999"
         "000000000000000000000000000000000000"
         "2080"
         "000000"
         "34"
         "00",
         "1704", 5},
        {"SECCOS 6", 6,
         "80AE0000"
         "00002B" +
             std::string(86, '0') + "0000",
         "001D", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmedRig rig(generation(c.generation), &SecoderApplication::selectTanApplication);
        const uint16_t atc = 1;
        const ByteArray mac = rig.application->computeVisualAckEmvMacForCard();
        const std::vector<std::string> commands = rig.hostCommands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "80A8000002830000"), commands.end());
        // The user's TAN PIN has tries left: the automatic one is taken.
        EXPECT_NE(
            std::find_if(commands.begin(), commands.end(),
                         [](const std::string& line) { return line.substr(0, 8) == "00200081"; }),
            commands.end());
        // No data was hashed by the system, so the card is told to start without an intermediate
        // state.
        EXPECT_EQ(commands.back(), "102A90A0029000");
        const std::string transmit = rig.secoderCommands(0x74).back();
        EXPECT_EQ(transmit.substr(transmit.size() - 8), c.position + "0000");
        EXPECT_NE(transmit.find(c.command + c.position), std::string::npos);
        // The card got the command with the digest over the rest.
        const CardSim::Bytes sent = rig.model->ownCardCommands().back();
        const CardSim::Bytes acData(sent.begin() + static_cast<long>(c.dataAt),
                                    sent.begin() + static_cast<long>(c.dataAt + 43));
        // Tag 80 with length 0B, then the byte 80, the counter 00 01 and the eight bytes of the
        // cryptogram: 1 + 2 + 8 = 11.
        CardSim::Bytes expected{0x80, 0x0B, 0x80, 0x00, 0x01};
        const CardSim::Bytes cryptogram = CardSim::SeccosApplet::macOf(atc, acData);
        expected.insert(expected.end(), cryptogram.begin(), cryptogram.end());
        EXPECT_EQ(hexOf(bytesOf(mac)), hexOf(expected));
        // A MAC is not recorded as a signature, so it gives computeVisualAckSignature() nothing to
        // acknowledge.
        EXPECT_FALSE(rig.application->getLastSignature().made);
    }
}

TEST(SecoderSigning, EmvMacRefusals)
{
    {
        ConfirmedRig rig(generation(5), &SecoderApplication::selectTanApplication);
        // The SHA-256 variant is refused on a generation 5 card before any command is sent.
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>(
                      [&] { rig.application->computeVisualAckEmvMac(HashAlgorithmSha256); }),
                  formatMessage(MessageId::InvalidParameterSignature));
        EXPECT_TRUE(rig.hostCommands().empty());
    }
    {
        ConfirmedRig rig;
        EXPECT_EQ(ZsTest::messageOf<SecoderCommandException>(
                      [&] { rig.application->computeVisualAckEmvMacForCard(); }),
                  formatMessage(MessageId::RequiredApplicationNotSelected));
        EXPECT_EQ(
            ZsTest::messageOf<SecoderCommandException>([&] { rig.application->presentTanPin(); }),
            formatMessage(MessageId::RequiredApplicationNotSelected));
    }
}

TEST(SecoderSigning, TanPinOfTheCounter)
{
    {
        Image::Options options;
        // With this counter at 0 the user is asked for the TAN PIN, and it is verified under
        // reference 80. The second block keeps the default options, and there the automatic PIN is
        // used without a prompt.
        options.tanCounterShown = 0;
        ConfirmedRig rig(options, &SecoderApplication::selectTanApplication);
        rig.host.answerPin(options.tanPin);
        rig.application->presentTanPin();
        EXPECT_EQ(rig.host.pinRequests().back(), PinRequest::TanPin);
        const auto& statuses = rig.host.statuses();
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), MediaStatus::TanPinVerifyBegin),
                  statuses.end());
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), MediaStatus::TanPinVerifyEnd),
                  statuses.end());
        const std::vector<std::string> commands = rig.hostCommands();
        EXPECT_NE(
            std::find_if(commands.begin(), commands.end(),
                         [](const std::string& line) { return line.substr(0, 8) == "00200080"; }),
            commands.end());
        for (const std::string& line : rig.host.traceLines()) {
            EXPECT_EQ(line.find(options.tanPin), std::string::npos) << line;
        }
    }
    {
        ConfirmedRig rig({}, &SecoderApplication::selectTanApplication);
        // The rig has already asked for the card PIN, so the number of requests is compared before
        // and after instead of with zero.
        const size_t pinRequests = rig.host.pinRequests().size();
        rig.application->presentTanPin();
        EXPECT_EQ(rig.host.pinRequests().size(), pinRequests);
        for (const std::string& line : rig.host.traceLines()) {
            EXPECT_EQ(line.find(Image::autoTanPin()), std::string::npos) << line;
        }
    }
}

TEST(SecoderSigning, WithDfSigCurrentAnAutSignatureIsFourCommands)
{
    ConfirmedRig rig;
    // The first signature does the selections, so that the second one can be counted without them.
    rig.application->computeSignature(1, nullptr);
    rig.card->clearLog();
    // Clearing the card log does not reset what the model has recorded, so both of its counts are
    // taken here and subtracted below.
    const size_t transmits = rig.secoderCommands(0x74).size();
    const size_t own = rig.model->ownCardCommands().size();
    rig.application->computeSignature(1, hasherWith(HashAlgorithmSha256, CardSim::Bytes(64, 1)));
    // MSE AA, MSE A4 and 10 2A to the card, then 20 74 to the Secoder.
    EXPECT_EQ(rig.card->log().size() - (rig.model->ownCardCommands().size() - own), 3u);
    EXPECT_EQ(rig.secoderCommands(0x74).size(), transmits + 1);
}
