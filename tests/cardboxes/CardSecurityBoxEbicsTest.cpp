/*
 * Runs the EBICS chip-card box against simulated SECCOS cards of generations 5, 6 and 7 and checks
 * its signatures with OpenSSL rather than with the box's own code. A typical test creates the card
 * front end, inserts a card image, starts a run over it, signs, and compares the result with the
 * public keys of the same image. The order matters, because the run starts the card reader in its
 * constructor and so needs the card in place by then. Where the signature alone does not tell
 * enough, the tests clear the card's log, sign, and look at the commands that arrived, or they
 * search the logger's trace text.
 */
#include "support/CardFrontEnd.h"
#include "support/CardSignatureCli.h"
#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/Logger.h"
#include "Core/Tools.h"
#include "SecurityBox/CardSecurityBoxEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxHBCI.h"
#include "SecurityBox/CardStarterEBICS.h"
#include "Signing/IniLetter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

namespace Image = ZsTest::SeccosImage;

// Instruction bytes, the second byte of a command APDU. The tests use them to pick single commands
// out of the card's log.
constexpr uint8_t kInsMse = 0x22;
constexpr uint8_t kInsPso = 0x2A;
constexpr uint8_t kInsInternalAuthenticate = 0x88;
constexpr uint8_t kInsReadBinary = 0xB0;

// The digital signature key has 1024 bits unless a test asks for more, which makes it too short
// for A005. Tests that need an A005 signature from that key pass 2048.
Image::Options cardOptions(uint8_t generation, int dsKeyBits = 1024)
{
    Image::Options options;
    options.generation = generation;
    options.dsKeyBits = dsKeyBits;
    return options;
}

// The length is passed along with the pointer, so zero bytes inside a signature or hash are kept
// and do not end the string.
std::string textOf(const ByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

// The data EBICS hashes: the order data without CR, LF and Ctrl-Z.
ByteArray filtered(const ByteArray& data)
{
    // For kOrderData this gives "<order>  <amount>12.50</amount></order>": the spaces stay, while
    // the line ends and the final Ctrl-Z go.
    std::string text;
    for (uint32_t i = 0; i < data.size(); ++i) {
        const uint8_t byte = data.at(i);
        if (byte != 0x0D && byte != 0x0A && byte != 0x1A) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return ByteArray(text);
}

// `openssl dgst -<digest> -verify` of a PKCS#1 v1.5 signature over the data.
bool dgstVerifies(const SecurityApi::RsaPublicKey& key, const std::string& digest,
                  const ByteArray& data, const ByteArray& signature)
{
    // The folder lives until the function returns, so both files are still there while openssl
    // runs. The data itself goes to openssl as its input and needs no file.
    const ZsTest::TempDir folder;
    const std::string keyFile = (folder.path() / "card.pem").string();
    const std::string signatureFile = (folder.path() / "signature.bin").string();
    ZsTest::writeTestFile(keyFile, ZsTest::publicKeyPemOf(key));
    ZsTest::writeTestFile(signatureFile, textOf(signature));
    return ZsTest::runOpenssl(
               {"dgst", "-" + digest, "-verify", keyFile, "-signature", signatureFile},
               textOf(data))
               .exitCode == 0;
}

// The commands of the card log with the instruction byte.
std::vector<CardSim::Bytes> commandsWith(const std::vector<CardSim::Bytes>& log, uint8_t ins)
{
    // Keeps the order in which the card received the commands. Entries too short to hold an
    // instruction byte are passed over, and an empty result means that no such command was sent.
    std::vector<CardSim::Bytes> found;
    for (const CardSim::Bytes& apdu : log) {
        if (apdu.size() > 1 && apdu[1] == ins) {
            found.push_back(apdu);
        }
    }
    return found;
}

// The data field of a short command APDU.
ByteArray dataOf(const CardSim::Bytes& apdu)
{
    // Four header bytes, the length byte and at least one data byte make six. A shorter command
    // carries no data field and gives an empty array. Otherwise byte 4 is the length, so a
    // trailing expected-length byte is not taken as data.
    if (apdu.size() < 6) {
        return ByteArray();
    }
    return ByteArray(apdu.data() + 5, apdu[4]);
}

// One run's EBICS chip-card box over the card in vpcd reader 0, started,
// with both PINs and a bank access.
struct EbicsRun {
    // An empty method becomes no method at all, which leaves the choice to the box and the card
    // found. The reader is started before the PINs and the bank access are set, so the card must
    // already be inserted when a run is constructed.
    explicit EbicsRun(const std::string& method = "", const std::string& cardTypes = "")
    {
        box = CardSecurityBoxFactoryEBICS().createSecurityBox(
            method.empty() ? std::nullopt
                           : Optional<SecurityMethod>(SecurityMethod::parseEbics(method)),
            SignatureKindDigital, 0, makeHeapObject<CidChecker>("", ""),
            makeHeapObject<InputParameters>(), nullptr, logger, cardTypes, 0, 2, 5);
        box->setCardReaderShared(false);
        box->initCardReader(nullptr);
        box->setPin(ByteArray(std::string("card1234")));
        box->setDigitalPin(ByteArray(std::string("246810")));
        box->addBankAccount("DE", "10020030", "ebics.example.org");
    }
    // Lets go of the box while the logger and the settings sandbox still exist.
    ~EbicsRun() { box.release(); }

    std::string trace() const { return logger->getTraceText(); }

    // Declared first so that the sandbox is in place before the logger and the box are made, and
    // outlasts both, since members are destroyed in reverse order.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    HeapObjectPtr<BaseSecurityBox> box;
};

// A PIN of digits alone is also a run of hex digits, so it turns up by chance
// in the traced hex of a random PSS signature. It is traced if it stands as
// text of its own (no hex digit beside it) or as the data of its VERIFY, the
// format-2 block "2L" followed by the digits.
bool tracesDigitPin(const std::string& trace, const std::string& pin)
{
    // The cast is needed because isxdigit is undefined for negative values, which a plain char
    // above 0x7F can be.
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Each hit is judged by its neighbours, and the start or end of the trace counts as a
    // boundary. "PIN=246810." is a hit, while "a246810f" is taken for part of a longer hex run.
    // The search goes on one character after a rejected hit, so a later real one is still found.
    for (size_t at = trace.find(pin); at != std::string::npos; at = trace.find(pin, at + 1)) {
        const size_t end = at + pin.size();
        if ((at == 0 || !isHex(trace[at - 1])) && (end == trace.size() || !isHex(trace[end]))) {
            return true;
        }
    }
    // For "246810" the block is "26246810": the format digit 2, the length 6, then the PIN. The
    // decimal length equals the hex digit in the block for PINs of up to nine digits.
    const std::string block = "2" + std::to_string(pin.size()) + pin;
    return trace.find(block) != std::string::npos;
}

const AuthSignatureType kX001(AuthSignatureType::X001);
const AuthSignatureType kX002(AuthSignatureType::X002);
const DigitalSignatureType kA004(DigitalSignatureType::A004);
const DigitalSignatureType kA005(DigitalSignatureType::A005);
const DigitalSignatureType kA006(DigitalSignatureType::A006);

// Contains CR, LF and Ctrl-Z on purpose, so the filtered and the unfiltered data have different
// hash values. A signature made over the wrong one of the two fails its check.
const ByteArray kOrderData(std::string("<order>\r\n  <amount>12.50</amount>\r\n</order>\r\n\x1a"));

// Makes every signature version on each card, first by naming the version and finally with the
// box's own choice. X001 and X002 are checked over the order data as it is, A004, A005 and A006
// over the filtered data.
TEST(CardSecurityBoxEbicsSigning, EveryVersionVerifiesWithOpenssl)
{
    ZsTest::CardFrontEnd front;
    const struct {
        const char* name;
        Image::Options card;
        const char* method;
    } cases[] = {
        {"SECCOS 5, 1024 bits", cardOptions(5, 1024), "X001/A004"},
        {"SECCOS 5, 2048 bits", cardOptions(5, 2048), "X001/A005"},
        {"SECCOS 6", cardOptions(6), "X002/A006"},
        {"SECCOS 7", cardOptions(7), "X002/A005"},
    };
    // The EBICS hash value. It serves both as input for signing a ready hash and as the message of
    // the PSS checks.
    const ByteArray hashValue = SecurityApi::sha256(filtered(kOrderData));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front.insert(0, Image::make(c.card));
        {
            // The inner block ends the run before the card is removed and the next one is
            // inserted.
            EbicsRun run(c.method);
            const SecurityApi::RsaPublicKey aut = Image::keys(c.card).aut->publicKey;
            const SecurityApi::RsaPublicKey ds = Image::keys(c.card).ds->publicKey;
            // True for the 2048-bit case alone, as the SECCOS 6 and 7 cases use the default of
            // 1024 bits. The other three cases therefore expect A005 with the digital key to be
            // refused.
            const bool longDigitalKey = c.card.dsKeyBits > 1024;

            // X001 is checked with SHA-1 and X002 with SHA-256, both with the signing key and
            // whatever method the box was created with.
            EXPECT_TRUE(dgstVerifies(aut, "sha1", kOrderData, run.box->signAut(kOrderData, kX001)));
            EXPECT_TRUE(
                dgstVerifies(aut, "sha256", kOrderData, run.box->signAut(kOrderData, kX002)));
            // A004 hashes the filtered data with RIPEMD-160 and is checked under the ISO 9796
            // scheme, not as a PKCS#1 v1.5 signature.
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(ds, ZsTest::SignatureCheck::Iso9796Ripemd,
                                                       SecurityApi::ripemd160(filtered(kOrderData)),
                                                       run.box->signDigitally(kOrderData, kA004)));
            // A005 over the filtered data, with either key when it is long
            // enough.
            EXPECT_TRUE(dgstVerifies(aut, "sha256", filtered(kOrderData),
                                     run.box->signDig(kOrderData, kA005)));
            if (longDigitalKey) {
                EXPECT_TRUE(dgstVerifies(ds, "sha256", filtered(kOrderData),
                                         run.box->signDigitally(kOrderData, kA005)));
            } else {
                EXPECT_THROW(run.box->signDigitally(kOrderData, kA005),
                             SecurityApi::SelectCardApplicationException);
            }
            // A006: PSS with the EBICS hash value as the message.
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(ds, ZsTest::SignatureCheck::PssOverHash,
                                                       SecurityApi::sha256(hashValue),
                                                       run.box->signDigitally(kOrderData, kA006)));
            // Signing the ready hash value must satisfy the same check as signing the order data.
            // The hash value is the PSS message and is hashed once more, so the check gets the
            // SHA-256 of a SHA-256.
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
                ds, ZsTest::SignatureCheck::PssOverHash, SecurityApi::sha256(hashValue),
                run.box->signHashValueDigitally(hashValue, kA006)));
            // A006 with the signing key is verified here on the SECCOS 6 and 7 cards.
            if (c.card.generation != 5) {
                EXPECT_TRUE(ZsTest::signatureVerifiesByCli(aut, ZsTest::SignatureCheck::PssOverHash,
                                                           SecurityApi::sha256(hashValue),
                                                           run.box->signDig(kOrderData, kA006)));
            }
            // The box's own versions when none is given.
            const SecurityMethod method = SecurityMethod::parseEbics(c.method);
            // Without a version the box falls back on its method, so the digest follows the case:
            // SHA-1 for the two X001 cases, SHA-256 for the two X002 cases.
            const ByteArray own = run.box->signAut(kOrderData, std::nullopt);
            EXPECT_TRUE(dgstVerifies(
                aut,
                method.getAuthSignatureType().getCode() == AuthSignatureType::X001 ? "sha1"
                                                                                   : "sha256",
                kOrderData, own));
            // Checked last, so that the trace covers all the signatures above. The digit PIN needs
            // the helper, while "card1234" contains an "r" and cannot turn up by chance in hex, so
            // a plain search is enough.
            EXPECT_FALSE(tracesDigitPin(run.trace(), "246810"));
            EXPECT_EQ(run.trace().find("card1234"), std::string::npos);
        }
        front.remove(0);
    }
}

// A box created without a method starts with its digital part unknown. The first digital signature
// settles it by the length of the card's digital key: 1024 bits give A004, 2048 bits give A005.
// The choice then holds for the rest of the run.
TEST(CardSecurityBoxEbicsSigning, CompletionByTheDigitalKeyLengthStaysForTheBox)
{
    ZsTest::CardFrontEnd front;
    const struct {
        int bits;
        const char* completed;
    } cases[] = {{1024, "X001/A004"}, {2048, "X001/A005"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const Image::Options options = cardOptions(5, c.bits);
        const auto card = Image::make(options);
        front.insert(0, card);
        {
            // No method: a SECCOS 5 card's default has no digital part.
            EbicsRun run;
            EXPECT_EQ(run.box->getSecurityMethod().toString(), "X001/unknown");
            // Asking without a version is what makes the box choose; the method is read again
            // right after to see the result.
            const ByteArray signature = run.box->signDigitally(kOrderData, std::nullopt);
            EXPECT_EQ(run.box->getSecurityMethod().toString(), c.completed);
            const SecurityApi::RsaPublicKey ds = Image::keys(options).ds->publicKey;
            if (c.bits == 1024) {
                EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
                    ds, ZsTest::SignatureCheck::Iso9796Ripemd,
                    SecurityApi::ripemd160(filtered(kOrderData)), signature));
            } else {
                EXPECT_TRUE(dgstVerifies(ds, "sha256", filtered(kOrderData), signature));
            }
            // Later signatures neither read the key again nor choose anew.
            run.box->signAut(kOrderData, std::nullopt);
            // Both kinds of signature have been made once by now, so anything read from the card
            // for the first of each is not counted. From here on a READ BINARY would mean that the
            // key was read again.
            card->clearLog();
            run.box->signDigitally(kOrderData, std::nullopt);
            run.box->signAut(kOrderData, std::nullopt);
            EXPECT_TRUE(commandsWith(card->log(), kInsReadBinary).empty());

            EXPECT_EQ(run.box->getSecurityMethod().toString(), c.completed);
        }
        front.remove(0);
    }
}

// A box set to A005 over a 1024-bit digital key must refuse before the card gets a signing
// command. The refusal concerns that key and version only: the signing key still signs A005, and
// the digital key still signs A004 when asked to.
TEST(CardSecurityBoxEbicsSigning, A005WithAShortDigitalKeyReachesNoSigningCommand)
{
    ZsTest::CardFrontEnd front;
    const auto card = Image::make(cardOptions(5, 1024));
    front.insert(0, card);
    EbicsRun run("X001/A005");
    // The first round passes order data, the second a ready hash value, so both entry points are
    // held to the same refusal.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        card->clearLog();
        try {
            if (call == 0) {
                run.box->signDigitally(kOrderData, std::nullopt);
            } else {
                run.box->signHashValueDigitally(SecurityApi::sha256(kOrderData), std::nullopt);
            }
            // Reached only if the call returned a signature instead of throwing.
            ADD_FAILURE() << "signed";
        } catch (const SecurityApi::SelectCardApplicationException& e) {
            // The message names the version, and the status word is 0 instead of an answer from
            // the card.
            EXPECT_EQ(e.getMessage(), "Card does not support A005");
            EXPECT_EQ(e.getStatusWord(), 0);
        }
        // Neither the command that sets up the key nor the one that computes with it may appear in
        // the log.
        EXPECT_TRUE(commandsWith(card->log(), kInsMse).empty());
        EXPECT_TRUE(commandsWith(card->log(), kInsPso).empty());
    }
    // The signing key signs A005.
    EXPECT_TRUE(dgstVerifies(Image::keys().aut->publicKey, "sha256", filtered(kOrderData),
                             run.box->signDig(kOrderData, std::nullopt)));
    // The version asked for decides, not the box's: the short key signs A004.
    EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
        Image::keys().ds->publicKey, ZsTest::SignatureCheck::Iso9796Ripemd,
        SecurityApi::ripemd160(filtered(kOrderData)), run.box->signDigitally(kOrderData, kA004)));
}

// Looks at the bytes sent to the card for A006. The digital key gets the hash of the hash value on
// every generation. The signing key gets it on SECCOS 5 only, while SECCOS 6 and 7 receive the
// hash value itself.
TEST(CardSecurityBoxEbicsSigning, A006TellsTheKeyTypesApartInWhatTheCardReceives)
{
    ZsTest::CardFrontEnd front;
    const ByteArray hashValue = SecurityApi::sha256(filtered(kOrderData));
    const ByteArray hashOfHash = SecurityApi::sha256(hashValue);
    for (uint8_t generation : {5, 6, 7}) {
        SCOPED_TRACE(static_cast<int>(generation));
        const auto card = Image::make(cardOptions(generation));
        front.insert(0, card);
        {
            // The version is named in each signing call below, so the A004 in the SECCOS 5 method
            // does not affect what is signed.
            EbicsRun run(generation == 5 ? "X001/A004" : "X001/A006");
            card->clearLog();
            run.box->signHashValueDig(hashValue, kA006);
            const auto authenticate = commandsWith(card->log(), kInsInternalAuthenticate);
            // Stops the test here if the count is wrong, because the next check reads the first
            // entry.
            ASSERT_EQ(authenticate.size(), 1u);
            // A SECCOS 6 or 7 card hashes its data itself.
            EXPECT_EQ(dataOf(authenticate[0]), generation == 5 ? hashOfHash : hashValue);

            card->clearLog();
            run.box->signHashValueDigitally(hashValue, kA006);
            bool hashSent = false;
            // Signing can send several PSO commands, so the loop looks for the one that carries
            // the hash: first parameter 0x90 and 34 data bytes, two for tag and length plus 32 for
            // SHA-256.
            for (const CardSim::Bytes& pso : commandsWith(card->log(), kInsPso)) {
                const ByteArray data = dataOf(pso);
                // PSO HASH: 90 20 and the value.
                if (pso[2] == 0x90 && data.size() == 34) {
                    EXPECT_EQ(data.subArray(2, 32), hashOfHash);
                    hashSent = true;
                }
            }
            // Without this the test would pass even if the loop had found no hash command and
            // compared nothing.
            EXPECT_TRUE(hashSent);
        }
        front.remove(0);
    }
}

// Signs the same text with and without line ends and Ctrl-Z and expects equal signatures, then
// checks that the trace shows the same hash value for both calls.
TEST(CardSecurityBoxEbicsSigning, LineEndsAndCtrlZAreLeftOutOfTheHashValue)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, Image::make(cardOptions(7, 2048)));
    EbicsRun run("X002/A005");
    const ByteArray withBreaks(std::string("first line\r\nsecond line\r\n\x1a"));
    const ByteArray without(std::string("first linesecond line"));
    const ByteArray a = run.box->signDigitally(withBreaks, std::nullopt);
    // Marks where the first signature's trace ends, so the text can be split and each call must
    // have logged its own lines.
    const size_t before = run.trace().size();
    const ByteArray b = run.box->signDigitally(without, std::nullopt);
    // PKCS#1 v1.5 is deterministic: the same hash value, the same signature.
    EXPECT_EQ(a, b);
    const std::string base64 = Tools::byteArrayToBase64(SecurityApi::sha256(without));
    const std::string trace = run.trace();
    for (const std::string& part : {trace.substr(0, before), trace.substr(before)}) {
        // The calculated value must come before the given one within each part. The position found
        // is the start of the second search, so the assertion stops the test if there is none.
        const size_t calculated = part.find("Calculated hashvalue: " + base64);
        ASSERT_NE(calculated, std::string::npos);
        EXPECT_NE(part.find("Given hashvalue: " + base64, calculated), std::string::npos);
    }
}

// Plays the bank with a software key: OpenSSL signs the answer, and the box verifies it with the
// stored bank key. The authentication part of the method decides the digest, SHA-1 for X001 and
// SHA-256 for X002, while the digital part plays no role.
TEST(CardSecurityBoxEbicsSigning, BankSignaturesVerifyByTheAuthenticationVersion)
{
    ZsTest::CardFrontEnd front;
    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(1536);
    const ByteArray data(std::string("a bank's answer"));
    const struct {
        const char* method;
        const EVP_MD* md;
    } cases[] = {{"X001/A005", EVP_sha1()}, {"X002/A006", EVP_sha256()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        front.insert(0, Image::make(cardOptions(7)));
        {
            EbicsRun run(c.method);
            // Stored, not validated: only the unchecked verification takes it.
            run.box->setBankSignKey(bank.publicKey.getModulus(), bank.publicKey.getExponent(), 1, 1,
                                    "");
            const ByteArray signature = ZsTest::opensslSign(bank, data, c.md, false);
            EXPECT_TRUE(run.box->verifySignature(data, signature, true));
            // A signature that does not fit the data is reported by an exception, not by returning
            // false.
            EXPECT_THROW(
                run.box->verifySignature(ByteArray(std::string("another answer")), signature, true),
                InvalidSignatureException);
            // The signature is the one just accepted; only the last argument differs, which asks
            // for the checked verification.
            EXPECT_THROW(run.box->verifySignature(data, signature, false),
                         SecurityApi::BaseException);
        }
        front.remove(0);
    }
}

// The key number follows the digital part of the method: 8 for A005 and 9 for A006. A SECCOS 5
// card without a given method has no digital version yet and gets 5.
TEST(CardSecurityBoxEbicsKeys, UserKeyNumbersFollowTheDigitalVersion)
{
    ZsTest::CardFrontEnd front;
    const struct {
        uint8_t generation;
        const char* method;
        int32_t number;
    } cases[] = {
        {5, "", 5},
        {5, "X001/A005", 8},
        {6, "", 8},
        {7, "X002/A006", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.generation) + " " + c.method);
        front.insert(0, Image::make(cardOptions(c.generation)));
        {
            EbicsRun run(c.method);
            // Carries the numbers over from the method into the user key data, which the getters
            // below read. Signing, ciphering and digital signature keys all get the same number,
            // each with version 1.
            run.box->updateUserKeyInfoFromSecurityMethod();
            EXPECT_EQ(run.box->getUserSignKeyNumber(), c.number);
            EXPECT_EQ(run.box->getUserSignKeyVersion(), 1);
            EXPECT_EQ(run.box->getUserCiphKeyNumber(), c.number);
            EXPECT_EQ(run.box->getUserCiphKeyVersion(), 1);
            EXPECT_EQ(run.box->getUserDigSignKeyNumber(), c.number);
            EXPECT_EQ(run.box->getUserDigSignKeyVersion(), 1);
        }
        front.remove(0);
    }
}

// The letter presents the signing key, not the digital one, although its key number 9 comes from
// the A006 part of the method. The number has to be updated from the method before the letter is
// made.
TEST(CardSecurityBoxEbicsKeys, IniLetterOfTheSigningKey)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, Image::make(cardOptions(6)));
    EbicsRun run("X002/A006");
    run.box->updateUserKeyInfoFromSecurityMethod();
    const HeapObjectPtr<IniLetter> letter = run.box->getIniLetter();
    EXPECT_EQ(letter->getKind(), IniLetter::KindEbics);
    EXPECT_EQ(letter->getUserId(), run.box->getUserId());
    EXPECT_EQ(letter->getKeyNumber(), 9);
    EXPECT_EQ(letter->getSecurityMethod().toString(), "X002/A006");
    // Searched for and not compared as a whole, because the letter holds the modulus with padding
    // around it.
    EXPECT_NE(letter->getPaddedModulus().toHexString().find(
                  Image::keys().aut->publicKey.getModulus().toHexString()),
              std::string::npos);
}

// Two card types are listed. The trace must show the db signature card tried first and SECCOS7
// after it, and the box must end up with the SECCOS7 card. A starter made from the box is then
// called directly for other card types.
TEST(CardSecurityBoxEbicsStart, DbSignIsTracedAndSkippedAndTheStarterKeepsItsParameters)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, Image::make(cardOptions(7)));
    EbicsRun run("", "DBSIGN,SECCOS7");
    const std::string trace = run.trace();
    EXPECT_LT(trace.find("Initializing db signature card..."),
              trace.find("Initializing SECCOS7 card..."));
    EXPECT_EQ(run.box->getCardType(), "SECCOS7");
    // The default of a SECCOS 7 card.
    EXPECT_EQ(run.box->getSecurityMethod().toString(), "X001/A005");

    auto& box = dynamic_cast<CardSecurityBoxEBICS&>(*run.box);
    // Uses the box's own reader, which is already started, so the starter talks to the inserted
    // card.
    const HeapObjectPtr<CardStarter> starter = box.createCardStarter(box.getCardReader());
    auto& ebics = dynamic_cast<CardStarterEBICS&>(*starter);
    // The starter must return the same input parameters as the box that made it.
    EXPECT_EQ(ebics.getInputParameters(), box.getInputParameters());
    // A SECCOS card has no SafeSign application.
    EXPECT_THROW(starter->start(11), SecurityApi::CardCommandException);
    // The same card type as above: start throws the card's error, while tryStart turns it into a
    // result that is not started.
    EXPECT_FALSE(starter->tryStart(11).isStarted());
    // DES and BDB cards are the HBCI starter's.
    for (int32_t type : {1, 2, 3, 7}) {
        // For these types start returns an unstarted result and does not throw, unlike type 11
        // above.
        EXPECT_FALSE(starter->start(type).isStarted()) << type;
    }
}

// Creates one box from each factory with equal arguments and tells them apart by their dynamic
// type. No card is inserted and no reader started, so this covers creation alone.
TEST(CardSecurityBoxEbicsFactory, EachFactoryMakesItsVariant)
{
    const ZsTest::SettingsSandbox settings;
    const auto make = [](const CardSecurityBoxFactory& factory) {
        return factory.createSecurityBox(
            std::nullopt, SignatureKindAuthentication, 0, makeHeapObject<CidChecker>("", ""),
            makeHeapObject<InputParameters>(), nullptr, nullptr, "", 0, 2, 5);
    };
    const HeapObjectPtr<BaseSecurityBox> ebics = make(CardSecurityBoxFactoryEBICS());
    auto* const ebicsBox = dynamic_cast<CardSecurityBoxEBICS*>(ebics.get());
    // Stops the test on a wrong type, since the pointer is used in the lines that follow.
    ASSERT_NE(ebicsBox, nullptr);
    EXPECT_EQ(ebicsBox->getTerminalCodeFlags(), 0);
    EXPECT_TRUE(ebicsBox->isValidSecurityMethod("X002/A006"));
    // RDH9 is an HBCI method and must not pass as valid for an EBICS box.
    EXPECT_FALSE(ebicsBox->isValidSecurityMethod("RDH9"));
    EXPECT_FALSE(ebicsBox->isSecoderBox());
    const HeapObjectPtr<BaseSecurityBox> hbci = make(CardSecurityBoxFactoryHBCI());
    EXPECT_NE(dynamic_cast<CardSecurityBoxHBCI*>(hbci.get()), nullptr);
    // The HBCI box must not be usable as an EBICS box either, so its class cannot derive from the
    // EBICS one.
    EXPECT_EQ(dynamic_cast<CardSecurityBoxEBICS*>(hbci.get()), nullptr);
}

// Hands HBCI signature types to an EBICS box. Both calls must throw, and the card's log must show
// no MSE command, so the failure comes before a key is set up on the card.
TEST(CardSecurityBoxEbicsSigning, NoMethodPartFailsBeforeTheCard)
{
    ZsTest::CardFrontEnd front;
    const auto card = Image::make(cardOptions(7));
    front.insert(0, card);
    EbicsRun run("X002/A006");
    // Drops the commands of the start, so the check at the end sees only what the two signing
    // calls sent.
    card->clearLog();
    // An HBCI type given to the EBICS box.
    EXPECT_THROW(
        run.box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::RDH9)),
        SecurityApi::SimpleException);
    EXPECT_THROW(run.box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::RDH9)),
                 SecurityApi::SimpleException);
    EXPECT_TRUE(commandsWith(card->log(), kInsMse).empty());
}

} // namespace
