/*
 * Runs SecoderApplication on a SECCOS card in an emulated Secoder reader behind pcscd and checks
 * its signatures, MAC, TAN and failures. Each test builds a Secoder2OnPcsc, which starts the card
 * and verifies its PIN on the keypad; the test then selects an application and, where the
 * operation needs it, confirms data before asking for the result. Expected values come from the
 * reader's model, reached through withModel, or from the openssl program working on files in a
 * temporary folder. Three of the tests also search the traces for PINs or the TAN.
 */
#include "KeypadRig.h"

#include "CardCommon/CardRetryPolicy.h"
#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"
#include "SeccosCard/ChipTanChallenge.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SecoderApplication.h"

#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/SeccosCardImage.h"
#include "support/TestPaths.h"

#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::SeccosImage;

// A keypad types digits only.
Image::Options digitPins(uint8_t generation = 7)
{
    Image::Options options;
    options.cardPin = "13572468";
    options.generation = generation;
    return options;
}

SecoderSim::Bytes bytesOf(const ByteArray& value)
{
    return SecoderSim::Bytes(value.get(), value.get() + value.size());
}

// The stream closes when the function returns, so the whole content is on disk before openssl
// reads it. Opening truncates an older file, which lets the signature test reuse the same two
// paths for each case.
void writeFile(const std::filesystem::path& path, const SecoderSim::Bytes& content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

std::string publicPem(const std::filesystem::path& folder, EVP_PKEY* key, const char* name)
{
    const std::filesystem::path path = folder / name;
    BIO* bio = BIO_new_file(path.c_str(), "w");
    EXPECT_EQ(PEM_write_bio_PUBKEY(bio, key), 1);
    // Freeing the BIO flushes and closes the file. This has to happen before the path is handed
    // out, because another process opens it.
    BIO_free(bio);
    return path.string();
}

// The SECCOS card in the driver's Secoder reader behind pcscd ("tunnel":
// PIN entry and Secoder commands in the FF 91 tunnel), started, its card
// PIN verified on the keypad, and the Secoder application on both.
struct Secoder2OnPcsc {
    explicit Secoder2OnPcsc(const Image::Options& made = digitPins()) : rig("tunnel"), options(made)
    {
        rig.insert(Image::make(options));
        rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
        medium =
            std::make_unique<SeccosCard>(rig.reader(), rig.host.container(), true, "card PIN",
                                         "signature PIN", "TAN PIN", "card PUK", "signature PUK");
        // Retries wait zero milliseconds and the wait function does nothing, so a missing card
        // costs the tests no time. The limit of 3 bounds the requests that the pulled-card test
        // counts.
        medium->setRetryPolicy(
            CardRetryPolicy(3, std::chrono::milliseconds(0), [](std::chrono::milliseconds) {}));
        medium->start();
        application = SecoderApplication::create(rig.reader(), medium.get(), rig.host.container());
        // The keypad entry has to be queued before verify(), which asks for the card PIN at once.
        rig.scriptKeypad({options.cardPin, "", 0});
        medium->verify();
    }

    // ASSERT_TRUE leaves only this method when it fails: the calling test goes on, and variables
    // that the lambda should have filled keep their initial values.
    template <class Use> void withModel(Use use) { ASSERT_TRUE(rig.emulated().withSecoder(use)); }
    // The message the card signed: the data, zeros to the block, the rest.
    SecoderSim::Bytes signedMessage(const SecoderSim::Bytes& data)
    {
        SecoderSim::Bytes message = data;
        // Rounds up to whole 64-byte blocks: 150 bytes give (150 + 63) / 64 * 64 = 192, so 42
        // zeros are added. Data that already fills its last block gets none.
        message.resize((message.size() + 63) / 64 * 64, 0x00);
        withModel([&](SecoderSim::SecoderModel& model) {
            message.insert(message.end(), model.lastHashRest().begin(), model.lastHashRest().end());
        });
        return message;
    }
    std::vector<std::string> allTraceLines() const
    {
        // The rig and the host callbacks keep separate lists, so a search of one alone would miss
        // a secret written to the other.
        std::vector<std::string> lines = rig.traceLines();
        lines.insert(lines.end(), rig.host.traceLines().begin(), rig.host.traceLines().end());
        return lines;
    }

    // Declared first and so destroyed last: the medium and the application were built with this
    // rig's reader and callbacks.
    ZsTest::KeypadRig rig;
    // A copy, since the default argument is a temporary that is gone after construction, while the
    // tests still read the PINs from here later.
    Image::Options options;
    std::unique_ptr<SeccosCard> medium;
    HeapObjectPtr<SecoderApplication> application;
};

// The hasher is returned with the data fed in but no digest taken, because the signed message goes
// on after these bytes, as signedMessage rebuilds it.
HeapObjectPtr<Hasher> hasherWith(int32_t algorithm, const SecoderSim::Bytes& data)
{
    HeapObjectPtr<Hasher> hasher = HasherFactory::createHasher(algorithm);
    hasher->update(ByteArray(data.data(), static_cast<uint32_t>(data.size())));
    return hasher;
}

} // namespace

TEST(Secoder2Pcsc, ConfirmedDataSignedWithTheAutAndSigKeysVerifyWithOpenssl)
{
    Secoder2OnPcsc s;
    ZsTest::TempDir folder;
    const std::string autPem =
        publicPem(folder.path(), Image::keys().aut->openssl.get(), "aut.pem");
    const std::string dsPem = publicPem(folder.path(), Image::keys().ds->openssl.get(), "ds.pem");
    // 150 is no multiple of 64, so the padding in signedMessage is really exercised.
    const SecoderSim::Bytes data(150, 0x4B);
    const std::filesystem::path message = folder.path() / "message.bin";
    const std::filesystem::path signatureFile = folder.path() / "signature.bin";
    // Added for scheme 0 only. The salt length of 32 is the size of a SHA-256 digest, and both PSS
    // cases hash with SHA-256; a PSS case with another hash would need options of its own.
    const std::vector<std::string> pss = {"-sigopt", "rsa_padding_mode:pss",
                                          "-sigopt", "rsa_pss_saltlen:32",
                                          "-sigopt", "rsa_mgf1_md:sha256"};
    // Scheme 0 is PSS, 1 is PKCS#1 and 2 is ISO 9796-2. The flag sig picks the application, the
    // public key and whether a signature PIN is typed. The RIPEMD-160 case has no options because
    // it is checked on the recovered block and never reaches dgst -verify.
    const struct {
        const char* name;
        bool sig;
        int32_t scheme;
        int32_t hash;
        std::vector<std::string> options; // of openssl dgst -verify
    } cases[] = {
        {"aut PKCS#1 SHA-256", false, 1, HashAlgorithmSha256, {"-sha256"}},
        {"aut PKCS#1 SHA-1", false, 1, HashAlgorithmSha1, {"-sha1"}},
        {"aut PSS SHA-256", false, 0, HashAlgorithmSha256, {"-sha256"}},
        {"sig PSS SHA-256", true, 0, HashAlgorithmSha256, {"-sha256"}},
        {"sig PKCS#1 SHA-256", true, 1, HashAlgorithmSha256, {"-sha256"}},
        {"sig ISO 9796-2 RIPEMD-160", true, 2, HashAlgorithmRipemd160, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sig) {
            s.application->selectSigApplication();
        } else {
            s.application->selectAutApplication();
        }
        // Repeated in each round, after the application is selected and before the signature, so
        // that every signature has its own confirmation.
        s.application->dataConfirmation("Betrag 12,50", "Konto 1234", 2, ByteArray());
        // Only the sig cases script a PIN; the aut cases rely on the card PIN verified when the
        // fixture was built.
        if (c.sig) {
            s.rig.scriptKeypad({s.options.signaturePin, "", 0});
        }
        const ByteArray signature =
            s.application->computeSignature(c.scheme, hasherWith(c.hash, data));
        // Has to follow computeSignature and come before the next one, as the model holds the rest
        // of the last hash only.
        writeFile(message, s.signedMessage(data));
        writeFile(signatureFile, bytesOf(signature));
        const std::string pem = c.sig ? dsPem : autPem;
        if (c.hash == HashAlgorithmRipemd160) {
            // The ISO 9796-2 block ends in the digest and BC.
            const std::string block = ZsTest::opensslOutput(
                {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", pem, "-in",
                 signatureFile.string(), "-pkeyopt", "rsa_padding_mode:none"});
            const std::string digest =
                ZsTest::opensslOutput({"dgst", "-rmd160", "-binary", message.string()});
            ASSERT_EQ(digest.size(), 20u);
            // The last 21 bytes are the 20 of the digest and the one trailer byte. Without padding
            // removal openssl returns the whole block, so the end can be compared directly.
            EXPECT_EQ(block.substr(block.size() - 21), digest + "\xBC");
            // The mask keeps the high four bits, so any first byte from 0x60 to 0x6F passes.
            EXPECT_EQ(static_cast<unsigned char>(block.front()) & 0xF0, 0x60);
            continue;
        }
        std::vector<std::string> arguments = {"dgst"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.scheme == 0) {
            arguments.insert(arguments.end(), pss.begin(), pss.end());
        }
        for (const std::string& argument : {std::string("-verify"), pem, std::string("-signature"),
                                            signatureFile.string(), message.string()}) {
            arguments.push_back(argument);
        }
        const ZsTest::OpensslRun run = ZsTest::runOpenssl(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Verified OK"), std::string::npos) << run.output;
    }
    // The visual acknowledgement signs the placeholder and the last digest.
    s.application->selectAutApplication();
    s.application->dataConfirmation("Betrag 12,50", "", 0, ByteArray());
    s.application->computeSignature(1, hasherWith(HashAlgorithmSha256, data));
    SecoderSim::Bytes last;
    // Copied out before the acknowledgement is requested, so that it is surely the digest of the
    // signature just made.
    s.withModel([&](SecoderSim::SecoderModel& model) { last = *model.lastDigest(); });
    writeFile(signatureFile, bytesOf(s.application->computeVisualAckSignature(1, false)));
    // With no padding option openssl strips the PKCS#1 padding and returns what was signed: the 20
    // characters of the placeholder followed by the digest, 52 bytes for SHA-256.
    const std::string recovered = ZsTest::opensslOutput(
        {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", autPem, "-in", signatureFile.string()});
    EXPECT_EQ(recovered, "SECODERSECODERSECODE" +
                             std::string(reinterpret_cast<const char*>(last.data()), last.size()));
    // No PIN went into a trace.
    for (const std::string& line : s.allTraceLines()) {
        // Traces show bytes in hex. A PIN packed two digits to a byte would appear as its own
        // digits, while one sent as characters would appear as their codes, 12 as 3132 for
        // example; the signature PIN is searched in both forms.
        for (const std::string& secret :
             {s.options.cardPin, s.options.signaturePin,
              ByteArray(std::string_view(s.options.signaturePin)).toHexString()}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Each case makes one good signature, scripts the reader's next answer to instruction 74 and signs
// again. The failure is a function because the expected exception type is a template argument and
// cannot be stored as a table value.
TEST(Secoder2Pcsc, SecoderAnswersThatEndASignature)
{
    const struct {
        const char* name;
        const char* answer;
        std::function<std::string(SecoderApplication&)> failure;
        MessageId message;
    } cases[] = {
        {"cancelled on the keypad", "6401",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<PasswordAbortException>(
                 [&] { a.computeSignature(1, nullptr); });
         },
         MessageId::UserCancelledTransaction},
        {"cancelled on the Secoder", "6F01",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderUserbreakException>(
                 [&] { a.computeSignature(1, nullptr); });
         },
         MessageId::TransactionIstCancelledDuringSecoderVisualisation},
        {"Secoder time-out", "6F0C",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderTimeoutException>(
                 [&] { a.computeSignature(1, nullptr); });
         },
         MessageId::TimeoutDuringSecoderVisualisation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Secoder2OnPcsc s;
        s.application->selectAutApplication();
        s.application->dataConfirmation("Betrag 12,50", "", 0, ByteArray());
        // This signature must succeed before the answer is scripted, so that there is a last
        // signature which the failing call could wrongly replace.
        s.application->computeSignature(1, hasherWith(HashAlgorithmSha1, {}));
        s.withModel([&](SecoderSim::SecoderModel& model) {
            model.scriptAnswer(0x74, bytesOf(ByteArray::fromHex(c.answer)));
        });
        EXPECT_EQ(c.failure(*s.application), formatMessage(c.message));
        // The last signature stays what it was.
        EXPECT_TRUE(s.application->getLastSignature().made);
        EXPECT_EQ(s.application->getLastSignature().hashAlgorithm, HashAlgorithmSha1);
    }
}

TEST(Secoder2Pcsc, VisualAcknowledgementAndMacRefusals)
{
    {
        Secoder2OnPcsc s;
        s.application->selectAutApplication();
        // Nothing has been signed since the fixture was built, so there is no last digest to
        // acknowledge.
        EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                      [&] { s.application->computeVisualAckSignature(1, false); }),
                  formatMessage(MessageId::InternalError));
    }
    {
        // A generation 5 card refuses a MAC over SHA-256, whereas the variant that uses the card's
        // own hash works after a data confirmation.
        Secoder2OnPcsc s(digitPins(5));
        s.application->selectTanApplication();
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>(
                      [&] { s.application->computeVisualAckEmvMac(HashAlgorithmSha256); }),
                  formatMessage(MessageId::InvalidParameterSignature));
        // With the card's own hash the MAC comes.
        s.application->dataConfirmation("TAN-Freigabe", "", 0, ByteArray());
        const ByteArray mac = s.application->computeVisualAckEmvMacForCard();
        EXPECT_EQ(mac.size(), 13u);
        for (const std::string& line : s.allTraceLines()) {
            // The PIN is looked up with this fixture's options, because its card was not made from
            // the defaults.
            EXPECT_EQ(line.find(Image::autoTanPin(s.options)), std::string::npos) << line;
        }
    }
}

TEST(Secoder2Pcsc, APulledCardIsAskedForABoundedNumberOfTimes)
{
    Secoder2OnPcsc s;
    s.application->selectAutApplication();
    s.rig.remove();
    // Requests made while the card was being started are left out; only those after this index are
    // compared.
    const size_t before = s.rig.host.mediaRequests().size();
    EXPECT_THROW(s.application->dataConfirmation("Betrag 12,50", "", 0, ByteArray()),
                 InitMediaException);
    const std::vector<int32_t> requests(s.rig.host.mediaRequests().begin() +
                                            static_cast<long>(before),
                                        s.rig.host.mediaRequests().end());
    // Two requests and then the exception: the host is asked again between attempts, but not
    // without end.
    EXPECT_EQ(requests, (std::vector<int32_t>{PinRequest::MediumStillMissing,
                                              PinRequest::MediumStillMissing}));
    bool confirmed = false;
    s.withModel(
        [&](SecoderSim::SecoderModel& model) { confirmed = !model.visualisations().empty(); });
    // With no card present the reader must not have shown the text to the user either.
    EXPECT_FALSE(confirmed);
}

TEST(Secoder2Pcsc, TheTanThroughTheCardStaysOutOfTheTrace)
{
    Secoder2OnPcsc s;
    s.application->selectTanApplication();
    const ByteArray challenge =
        ChipTanChallenge::build(4, "1234567", "DE12500105170648489890", "150,00", "");
    std::string tan;
    s.withModel([&](SecoderSim::SecoderModel& model) { tan = model.tanOf(bytesOf(challenge)); });
    EXPECT_EQ(s.application->computeHhducTAN(challenge).getTan().toStdString(), tan);
    // Finished before the search, so that the trace of the closing step is covered too.
    s.application->finalizeHhducTAN(false);
    for (const std::string& line : s.allTraceLines()) {
        EXPECT_EQ(line.find(tan), std::string::npos) << line;
        EXPECT_EQ(line.find(s.options.cardPin), std::string::npos) << line;
    }
}
