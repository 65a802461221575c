/*
 * Runs the Secoder variant of the card box against a simulated keypad reader and compares it with
 * a plain reader and with the HBCI box. SecoderFront sets up the reader's Secoder model and
 * inserts the card, and a BoxRun on top of it creates the box and collects its trace. The model
 * records the commands it receives and can be given answers in advance, so tests check both what
 * the box sends and how it takes odd replies. The front has to outlive the run, because ending the
 * box still sends a command to the reader. Signatures are checked with the openssl program.
 */
#include "support/CardFrontEnd.h"
#include "support/CardSignatureCli.h"
#include "support/OpensslCli.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SecoderNotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/Logger.h"
#include "SeccosCard/SeccosCard.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxFactorySecoder.h"
#include "SecurityBox/CardSecurityBoxHBCI.h"
#include "SecurityBox/CardSecurityBoxSecoder.h"
#include "Signing/SignProcessor.h"
#include "Signing/SigningInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

namespace Image = ZsTest::SeccosImage;

// The name of the reader profile. The front end is built with it and the reader is looked up by
// it, so both have to use this one constant.
constexpr const char* kSecoderProfile = "tunnel";

// A keypad types digits only.
Image::Options digitPins(uint8_t generation)
{
    Image::Options options;
    options.generation = generation;
    // Only the card PIN is replaced. The signature PIN stays as the image sets it, and the signing
    // test types it from these same options.
    options.cardPin = "13572468";
    return options;
}

ByteArray joined(ByteArray first, const ByteArray& second)
{
    first.append(second);
    return first;
}

ByteArray arrayOf(const SecoderSim::Bytes& bytes)
{
    // The cast narrows the size to 32 bits, which is ample for the short commands and digests
    // handled here.
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Whether the trace holds the text as one whole line.
bool hasLine(const std::string& trace, const std::string& text)
{
    // Only the end of the match has to be the end of a line; other text may stand before it. A
    // search for "display lines:   4" thus does not accept a line ending in "40", and a hit that
    // goes on is passed over for the next one.
    for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) {
        const size_t end = at + text.size();
        if (end == trace.size() || trace[end] == '\n' || trace[end] == '\r') {
            return true;
        }
    }
    return false;
}

// One run's chip-card box of the given factory, its settings and trace.
struct BoxRun {
    explicit BoxRun(const CardSecurityBoxFactory& factory, const std::string& method = {})
    {
        // Without a method the box gets none and chooses a default from the card. The factory is
        // used only inside this constructor, which lets the tests pass a temporary.
        box = factory.createSecurityBox(
            method.empty() ? std::nullopt
                           : Optional<SecurityMethod>(SecurityMethod::parseHbci(method)),
            SignatureKindAuthentication, 0, makeHeapObject<CidChecker>("", ""),
            makeHeapObject<InputParameters>(), nullptr, logger, "", 0, 2, 0);
    }
    // The box goes first, while the logger and the settings still exist. Its end makes the reader
    // select the default application again, which one test checks after the run's scope has
    // closed.
    ~BoxRun() { box.release(); }

    std::string trace() const { return logger->getTraceText(); }

    // Declared first, so the settings are in place before the logger and the box are made and are
    // taken down after both.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    HeapObjectPtr<BaseSecurityBox> box;
};

// The Secoder reader of the front end with a SECCOS card in it, its model
// first made to describe itself by `info`.
struct SecoderFront {
    explicit SecoderFront(const Image::Options& made = digitPins(7),
                          const SecoderSim::SecoderInfo& info = SecoderSim::SecoderInfo::secoder())
        : front({kSecoderProfile}), options(made)
    {
        // The model is exchanged before the card goes in and before a box exists, so the box sees
        // just one description of the reader.
        withModel([&](SecoderSim::SecoderModel& model) { model = SecoderSim::SecoderModel(info); });
        front.insertInto(kSecoderProfile, Image::make(options));
    }

    void withModel(const std::function<void(SecoderSim::SecoderModel&)>& use)
    {
        // ASSERT works only in functions that return void, which is why results leave through the
        // captured variables of the callback. When it fails it ends this helper, not the calling
        // test.
        ASSERT_TRUE(front.driverReader(kSecoderProfile).withSecoder(use));
    }
    void typeOnKeypad(const std::string& pin)
    {
        // The keys are queued for a later PIN entry, so this has to be called before the operation
        // that asks for the PIN.
        front.driverReader(kSecoderProfile).scriptKeypad({pin, "", 0});
    }
    // The Secoder commands with this instruction the model received.
    std::vector<SecoderSim::Bytes> commandsOf(uint8_t ins)
    {
        // The commands are copied out of the model, so the caller can keep them after the access
        // to it has ended.
        std::vector<SecoderSim::Bytes> found;
        withModel([&](SecoderSim::SecoderModel& model) {
            for (const SecoderSim::Bytes& command : model.commands()) {
                // The second byte of a command is its instruction. The size check keeps a command
                // of a single byte from being read past its end.
                if (command.size() > 1 && command[1] == ins) {
                    found.push_back(command);
                }
            }
        });
        return found;
    }
    // The application name of the last select ("def", "aut", ...).
    std::string lastSelected()
    {
        // 71 is the instruction of the Secoder select. Before the first select there is nothing to
        // take a name from and the result is empty.
        const std::vector<SecoderSim::Bytes> selects = commandsOf(0x71);
        if (selects.empty()) {
            return {};
        }
        // 85 03 and the name end the data, before Le 00 00.
        const SecoderSim::Bytes& last = selects.back();
        // Takes the three letters in front of the two closing zero bytes: a command ending in 73
        // 69 67 00 00 gives "sig".
        return std::string(last.end() - 5, last.end() - 2);
    }

    ZsTest::CardFrontEnd front;
    Image::Options options;
};

// Turns the outcome into text that can be compared. The expected type gives its plain message,
// another library exception gets the prefix "other: " and its name, and success gives "no
// exception". A wrong type therefore cannot pass for the right one even if the messages are equal.
template <class E> std::string failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const E& e) {
        return e.getMessage();
    } catch (const SecurityApi::BaseException& e) {
        return std::string("other: ") + e.getName() + ": " + e.getMessage();
    }
    return "no exception";
}

TEST(CardSecurityBoxSecoder, APlainReaderHasNoSecoderAndTheOperationsRefuse)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, Image::make(digitPins(7)));
    // The braces matter: with round ones this would declare a function named run that returns a
    // BoxRun.
    BoxRun run{CardSecurityBoxFactorySecoder()};
    run.box->initCardReader(nullptr);
    EXPECT_TRUE(hasLine(run.trace(), "Secoder not supported"));
    EXPECT_EQ(run.trace().find("Secoder: Card reader manufacturer:"), std::string::npos);
    BaseSecurityBox& box = *run.box;
    // Without a Secoder the queries answer with false, zero or empty values and do not throw. Only
    // the operations further down refuse.
    EXPECT_FALSE(box.isSecoderCardReader());
    EXPECT_EQ(box.getCardReaderClass().getCode(), 0);
    EXPECT_EQ(box.getSecoderSpecification(), "");
    EXPECT_FALSE(box.isChipTanSupported());
    EXPECT_EQ(box.getChipTanSupportedText(), "false");
    EXPECT_EQ(box.getSecoderCharsPerLine(), 0);
    EXPECT_EQ(box.getSecoderCardReaderId().size(), 0u);
    EXPECT_FALSE(box.isSecoderTanApplicationSupported());
    EXPECT_FALSE(box.isSecoder2Supported());
    EXPECT_FALSE(box.isSecoderDataConfirmed());

    // What needs the Secoder fails before anything is sent.
    const uint64_t apdus = front.apduCount(0);
    // The text is formatted while the run exists, because messages follow the language of its
    // settings.
    const std::string notSupported =
        SecurityApi::formatMessage(SecurityApi::MessageId::SecoderNotSupported);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"select default", [&] { box.selectSecoderDefaultApplication(); }},
        {"select aut", [&] { box.selectSecoderAutApplication(); }},
        {"select sig", [&] { box.selectSecoderSigApplication(); }},
        {"select tan", [&] { box.selectSecoderTanApplication(); }},
        {"card PIN index", [&] { box.setSecoderCardPinMessageIndex(1); }},
        {"signature PIN index", [&] { box.setSecoderSignaturePinMessageIndex(1); }},
        {"TAN PIN index", [&] { box.setSecoderTanPinMessageIndex(1); }},
        {"confirm", [&] { box.confirmSecoderData("Betrag", "", 2, ByteArray(5, 0x11)); }},
        {"AC", [&] { box.generateSecoderAC(); }},
        {"AC signature", [&] { box.generateSecoderACSignature(); }},
        {"signature", [&] { box.generateSecoderSignature(box.createAutHasher()); }},
    };
    // The operation's name is added to the failure text, since the same check runs for the whole
    // list.
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(failureOf<SecurityApi::SecoderNotSupportedException>(operation), notSupported)
            << name;
    }
    EXPECT_EQ(front.apduCount(0), apdus);

    // Without a reader the reader queries fail; the Secoder version text is empty.
    run.box->releaseCardReader();
    const std::string invalid = "internal error: cardReader is invalid";
    // The first four of these gave false, zero or nothing while a reader without Secoder was held.
    // With no reader at all they throw, so the two situations can be told apart.
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { box.isSecoder2Supported(); }, [&] { box.isSecoderTanApplicationSupported(); },
             [&] { box.getSecoderCharsPerLine(); }, [&] { box.getSecoderCardReaderId(); },
             [&] { box.selectSecoderTanApplication(); }}) {
        EXPECT_EQ(failureOf<SecurityApi::SimpleException>(operation), invalid);
    }
    EXPECT_EQ(box.getSecoderSpecification(), "");
    EXPECT_EQ(box.getChipTanSupportedText(), "false");
}

TEST(CardSecurityBoxSecoder, APlainCardBoxAnswersEmptyAndDoesNothing)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, Image::make(digitPins(7)));
    BoxRun run{CardSecurityBoxFactoryHBCI()};
    run.box->initCardReader(nullptr);
    BaseSecurityBox& box = *run.box;
    // The HBCI box does not ask for a Secoder at all, so it does not report that one is missing
    // either.
    EXPECT_EQ(run.trace().find("Secoder not supported"), std::string::npos);
    EXPECT_EQ(box.getSecoderSpecification(), "");
    // Empty here, where the Secoder box on the same kind of reader answers "false".
    EXPECT_EQ(box.getChipTanSupportedText(), "");
    EXPECT_EQ(box.getSecoderCharsPerLine(), 0);
    EXPECT_EQ(box.getSecoderCardReaderId().size(), 0u);
    const uint64_t apdus = front.apduCount(0);
    // The same calls that the Secoder box refuses with an exception are silently ignored by this
    // box, so no handler is needed around them.
    box.selectSecoderSigApplication();
    box.setSecoderCardPinMessageIndex(3);
    box.confirmSecoderData("Betrag", "", 2, ByteArray(5, 0x11));
    EXPECT_FALSE(box.isSecoderDataConfirmed());
    const SecoderAcResult ac = box.generateSecoderAC();
    // Sizes cannot be negative, so a sum of zero means that each of the three fields is empty.
    EXPECT_EQ(ac.cryptogramInformationData.size() + ac.applicationCryptogram.size() +
                  ac.issuerApplicationData.size(),
              0u);
    EXPECT_EQ(ac.applicationTransactionCounter, 0);
    EXPECT_EQ(box.generateSecoderACSignature().size(), 0u);
    // There is no hasher to be had from this box, so a caller has to test for null before using
    // the result.
    EXPECT_EQ(box.createAutHasher(), nullptr);
    EXPECT_EQ(box.createDigHasher(), nullptr);
    EXPECT_EQ(front.apduCount(0), apdus);
}

TEST(CardSecurityBoxSecoder, TheSecoderDescribesItselfAndGoesBackToDefaultAtTheEnd)
{
    SecoderFront secoder;
    {
        BoxRun run{CardSecurityBoxFactorySecoder()};
        run.box->initCardReader(nullptr);
        const std::string trace = run.trace();
        // The lines in the order the trace must have them, each split into its label and the value
        // the model reports.
        const std::vector<std::pair<std::string, std::string>> lines = {
            {"Secoder: Card reader manufacturer:  ", "Zantrel Test"},
            {"Secoder: Card reader id:            ", "5A5330303031"},
            {"Secoder: Number of display lines:   ", "4"},
            {"Secoder: Number of chars per line:  ", "20"},
            {"Secoder: Specification:             ", "1.2.0"},
            {"Secoder: Default language:          ", "de"},
        };
        // Holds the position of the label before. Each label has to stand further on than the last
        // one, which checks the order as well as the presence.
        size_t previous = 0;
        for (const auto& [label, value] : lines) {
            // The labels are padded to 36 characters so that the values stand in one column.
            EXPECT_EQ(label.size(), 36u);
            EXPECT_TRUE(hasLine(trace, label + value)) << label;
            EXPECT_GT(trace.find(label), previous) << label;
            previous = trace.find(label);
        }
        EXPECT_EQ(trace.find("Secoder not supported"), std::string::npos);
        // The card start selected the default application.
        EXPECT_EQ(secoder.commandsOf(0x71).size(), 1u);
        EXPECT_EQ(secoder.lastSelected(), "def");

        BaseSecurityBox& box = *run.box;
        EXPECT_TRUE(box.isSecoderCardReader());
        // The Secoder reader counts as class 3, where the plain reader in the first test has class
        // 0.
        EXPECT_EQ(box.getCardReaderClass().getCode(), 3);
        EXPECT_EQ(box.getSecoderCardReaderId(), ByteArray::fromHex("5A5330303031"));
        EXPECT_EQ(box.getSecoderSpecification(), "1.2.0");
        EXPECT_EQ(box.getSecoderCharsPerLine(), 20);
        EXPECT_TRUE(box.isChipTanSupported());
        EXPECT_EQ(box.getChipTanSupportedText(), "true");
        EXPECT_TRUE(box.isSecoderTanApplicationSupported());
        EXPECT_TRUE(box.isSecoder2Supported());

        // Another application is selected on purpose. If "def" were still active, the check after
        // the block would pass without the box having sent anything.
        box.selectSecoderSigApplication();
        EXPECT_TRUE(hasLine(run.trace(), "Secoder: Selecting Sig-Application..."));
        EXPECT_EQ(secoder.lastSelected(), "sig");
    }
    // Releasing the box deselects the reader, which goes back to "def".
    EXPECT_EQ(secoder.lastSelected(), "def");
}

TEST(CardSecurityBoxSecoder, DataIsBoundToTheConfirmationFromInterface112On)
{
    // The older reader reports interface 1.1.1 and no applications; the other row uses the model's
    // usual description with 1.2.0.
    SecoderSim::SecoderInfo older = SecoderSim::SecoderInfo::secoder();
    older.versions = {"1.1.1"};
    older.applications.clear();
    // Five bytes, so the length given in the bound block below is 05.
    const ByteArray data = ByteArray::fromHex("00A4040C05");
    const struct {
        const char* name;
        SecoderSim::SecoderInfo info;
        bool bound;
    } cases[] = {
        {"1.1.1", older, false},
        {"1.2.0", SecoderSim::SecoderInfo::secoder(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderFront secoder(digitPins(7), c.info);
        BoxRun run{CardSecurityBoxFactorySecoder()};
        run.box->initCardReader(nullptr);
        EXPECT_EQ(run.box->getSecoderSpecification(), c.name);
        run.box->selectSecoderAutApplication();
        run.box->confirmSecoderData("Betrag 12,50", "", 2, data);
        EXPECT_TRUE(hasLine(run.trace(), "Secoder: Data confirmation..."));
        std::vector<SecoderSim::Bytes> shown;
        // The list is copied out so that it can be examined after the access to the model has
        // ended.
        secoder.withModel([&](SecoderSim::SecoderModel& model) { shown = model.visualisations(); });
        ASSERT_EQ(shown.size(), 1u);
        // Handle, control byte, 01, then the bound data (A1 00 m m) or the
        // first display element (EF).
        ASSERT_GT(shown[0].size(), 6u);
        EXPECT_EQ(shown[0][4], 0x10);
        // The handle takes bytes 0 to 3, the control byte is at 4 and 01 at 5, so the first
        // element begins at 6.
        EXPECT_EQ(shown[0][6], c.bound ? 0xA1 : 0xEF);
        if (c.bound) {
            // Nine bytes are compared: A1 00, the length 5 twice, and then the five bytes of data,
            // which gives A1 00 05 05 00 A4 04 0C 05.
            EXPECT_EQ(arrayOf(SecoderSim::Bytes(shown[0].begin() + 6, shown[0].begin() + 15)),
                      joined(ByteArray::fromHex("A1000505"), data));
        }
        // On the older interface the text is shown but the data is not bound to it, so the box
        // does not call the data confirmed although the confirmation succeeded.
        EXPECT_EQ(run.box->isSecoderDataConfirmed(), c.bound);
        // A confirmation without data leaves the flag as it was.
        run.box->confirmSecoderData("Konto 1234", "", 2, ByteArray());
        EXPECT_EQ(run.box->isSecoderDataConfirmed(), c.bound);
        // Another select keeps it too.
        run.box->selectSecoderTanApplication();
        EXPECT_EQ(run.box->isSecoderDataConfirmed(), c.bound);
    }
}

TEST(CardSecurityBoxSecoder, TheApplicationCryptogramIsTakenFromItsOffsets)
{
    const SecoderSim::Bytes cryptogram = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    const SecoderSim::Bytes issuerData = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    // The outer tag 77 announces 1E, which is 30 bytes, so the whole answer has 32. The
    // information byte 80 is at offset 5, the counter 00 2A at 9 and 10, the cryptogram at 14 to
    // 21 and the seven issuer bytes at 25 to 31.
    SecoderSim::Bytes full = {0x77, 0x1E, 0x9F, 0x27, 0x01, 0x80, 0x9F,
                              0x36, 0x02, 0x00, 0x2A, 0x9F, 0x26, 0x08};
    full.insert(full.end(), cryptogram.begin(), cryptogram.end());
    full.insert(full.end(), {0x9F, 0x10, 0x07});
    full.insert(full.end(), issuerData.begin(), issuerData.end());
    ASSERT_EQ(full.size(), 32u);

    SecoderFront secoder;
    BoxRun run{CardSecurityBoxFactorySecoder()};
    run.box->initCardReader(nullptr);
    // The PIN is queued first because verifyPin on this reader takes it from the keypad.
    secoder.typeOnKeypad(secoder.options.cardPin);
    run.box->verifyPin();
    run.box->selectSecoderTanApplication();
    run.box->confirmSecoderData("TAN-Freigabe", "", 0, ByteArray());

    // Appends the success status 90 00 and queues the answer for instruction 74, the one that
    // generates the cryptogram.
    auto answerWith = [&](SecoderSim::Bytes answer) {
        answer.insert(answer.end(), {0x90, 0x00});
        secoder.withModel(
            [&](SecoderSim::SecoderModel& model) { model.scriptAnswer(0x74, answer); });
    };
    answerWith(full);
    const SecoderAcResult ac = run.box->generateSecoderAC();
    EXPECT_TRUE(hasLine(run.trace(), "Secoder: Generating AC..."));
    EXPECT_EQ(ac.cryptogramInformationData, ByteArray::fromHex("80"));
    // The counter is read with its high byte first: 00 2A is 42.
    EXPECT_EQ(ac.applicationTransactionCounter, 42);
    EXPECT_EQ(ac.applicationCryptogram, arrayOf(cryptogram));
    EXPECT_EQ(ac.issuerApplicationData, arrayOf(issuerData));

    // One byte short: the last field runs past the end and ByteArray says so.
    run.box->selectSecoderTanApplication();
    // With 31 bytes the issuer data would need offset 25 plus 7, which is 32. The length byte
    // still says 30, so it is the fixed offsets that notice the missing byte.
    answerWith(SecoderSim::Bytes(full.begin(), full.end() - 1));
    EXPECT_EQ(failureOf<SecurityApi::ParameterException>([&] { run.box->generateSecoderAC(); }),
              SecurityApi::formatMessage(SecurityApi::MessageId::OffsetLengthBiggerThanByteArray));
    // Far too short: the first read already fails.
    run.box->selectSecoderTanApplication();
    // With three bytes even offset 5 lies outside, so a different message is expected than for a
    // field that begins inside and runs over.
    answerWith({0x77, 0x1E, 0x9F});
    EXPECT_EQ(failureOf<SecurityApi::ParameterException>([&] { run.box->generateSecoderAC(); }),
              SecurityApi::formatMessage(SecurityApi::MessageId::OffsetOutBounds));
}

TEST(CardSecurityBoxSecoder, ThePaddingFollowsTheSelectedApplicationAndOpensslVerifies)
{
    // RDH5 on a SECCOS 5 card: PKCS#1 with SHA-1 for the signature type,
    // ISO 9796-2 with RIPEMD-160 for the digital type.
    SecoderFront secoder(digitPins(5));
    BoxRun run{CardSecurityBoxFactorySecoder(), "RDH5"};
    run.box->initCardReader(nullptr);
    secoder.typeOnKeypad(secoder.options.cardPin);
    run.box->verifyPin();
    // 150 bytes are not a multiple of the 64-byte hash block, so the completion to a full block
    // below has something to add.
    const ByteArray data(150, 0x4B);
    enum Application { Aut, Sig };
    // Going back to the first application shows that the padding follows the latest select and
    // does not stay with the signature application. It also leaves the signature type in force for
    // the acknowledgement after the loop.
    for (const Application application : {Aut, Sig, Aut}) {
        const bool sig = application == Sig;
        SCOPED_TRACE(sig ? "sig" : "aut");
        if (sig) {
            run.box->selectSecoderSigApplication();
        } else {
            run.box->selectSecoderAutApplication();
        }
        // The display is confirmed after each select and before the signature is asked for.
        run.box->confirmSecoderData("Betrag 12,50", "Konto 1234", 2, ByteArray());
        const BaseSecurityBox::HasherPtr hasher =
            sig ? run.box->createDigHasher() : run.box->createAutHasher();
        ASSERT_NE(hasher, nullptr);
        // The preparer and generateSecoderSignature share one hasher. The data is passed through
        // the preparer first, and the signature is then made from what the hasher holds.
        const auto preparer = sig ? SignProcessor::makeDigSigningPreparer(run.box, hasher)
                                  : SignProcessor::makeAutSigningPreparer(run.box, hasher);
        preparer->sign(data);
        if (sig) {
            // The digital key asks for the signature PIN at the keypad, while the other key relies
            // on the card PIN verified at the start. The keys have to be queued before the
            // signature is requested.
            secoder.typeOnKeypad(secoder.options.signaturePin);
        }
        const ByteArray signature = run.box->generateSecoderSignature(hasher);
        // The card signed the data completed to a hash block, then what the
        // Secoder hashed behind it.
        ByteArray message = data;
        // Rounds up to whole blocks: 150 plus 63 is 213, which holds three blocks, so the message
        // grows to 192 bytes with 42 zero bytes at its end.
        message.padRight((data.size() + 63) / 64 * 64, 0x00);
        // What the Secoder hashed last is known only to the model. It is appended after the filled
        // block, since the order of the parts decides the digest.
        secoder.withModel([&](SecoderSim::SecoderModel& model) {
            message.append(arrayOf(model.lastHashRest()));
        });
        // The digests come from the openssl program, not from our hashing.
        const std::string signedBytes = message.toStdString();
        if (sig) {
            // The binary form gives the 20 raw digest bytes; the default output of the program
            // would be hex text with a label.
            const ByteArray digest(
                ZsTest::opensslOutput({"dgst", "-rmd160", "-binary"}, signedBytes));
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(Image::keys().ds->publicKey,
                                                       ZsTest::SignatureCheck::Iso9796Ripemd,
                                                       digest, signature));
        } else {
            // The DER DigestInfo header of SHA-1.
            ByteArray digestInfo = ByteArray::fromHex("3021300906052B0E03021A05000414");
            digestInfo.append(
                ByteArray(ZsTest::opensslOutput({"dgst", "-sha1", "-binary"}, signedBytes)));
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(Image::keys().aut->publicKey,
                                                       ZsTest::SignatureCheck::Pkcs1Raw, digestInfo,
                                                       signature));
        }
    }
    EXPECT_TRUE(hasLine(run.trace(), "Secoder: Generating Signature..."));

    // The visual acknowledgement signs the placeholder and the last digest
    // with the signature type's padding.
    SecoderSim::Bytes last;
    // Taken before the acknowledgement is made, so that it is the digest of the last signature.
    // The value is there only because the loop has signed at least once.
    secoder.withModel([&](SecoderSim::SecoderModel& model) { last = *model.lastDigest(); });
    const ByteArray acSignature = run.box->generateSecoderACSignature();
    EXPECT_TRUE(hasLine(run.trace(), "Secoder: Generating AC-Sig..."));
    // The placeholder has 20 characters, as long as a SHA-1 value. No DigestInfo header is put in
    // front, so the raw check compares both parts exactly as they were signed.
    EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
        Image::keys().aut->publicKey, ZsTest::SignatureCheck::Pkcs1Raw,
        joined(ByteArray(std::string("SECODERSECODERSECODE")), arrayOf(last)), acSignature));
    // Both PINs were typed in this run, and neither may show up in the trace.
    for (const std::string& secret : {secoder.options.cardPin, secoder.options.signaturePin}) {
        EXPECT_EQ(run.trace().find(secret), std::string::npos);
    }
}

TEST(CardSecurityBoxSecoder, ThePinPromptIndexGoesToTheCardTheSecoderDrives)
{
    SecoderFront secoder;
    BoxRun run{CardSecurityBoxFactorySecoder()};
    run.box->initCardReader(nullptr);
    // Three different values, so an index that ends up with the wrong PIN is noticed. They are set
    // once the card has started and before the PIN is asked for.
    run.box->setSecoderCardPinMessageIndex(0x21);
    run.box->setSecoderSignaturePinMessageIndex(0x22);
    run.box->setSecoderTanPinMessageIndex(0x23);
    secoder.typeOnKeypad(secoder.options.cardPin);
    run.box->verifyPin();
    const std::vector<PcscDriver::Bytes> structures =
        secoder.front.driverReader(kSecoderProfile).structures();
    // Stops the test here, because back on an empty list is undefined.
    ASSERT_FALSE(structures.empty());
    const std::optional<PcscDriver::PinStructure> verify =
        PcscDriver::PinStructure::parseVerify(structures.back());
    ASSERT_TRUE(verify.has_value());
    // verifyPin asks for the card PIN, so the prompt index must be 21 and neither 22 nor 23.
    EXPECT_EQ(verify->msgIndex[0], 0x21);
}

TEST(CardSecurityBoxSecoder, AReaderFailureOtherThanNoSecoderReachesTheCardStart)
{
    using SecurityApi::MessageId;
    // Each row names the instruction that gets a scripted answer, the answer itself and the way
    // the start is expected to end.
    const struct {
        const char* name;
        uint8_t ins;
        SecoderSim::Bytes answer;
        // Returns the message of the failure, or an empty text when the start succeeds. Each row
        // has its own function because the expected exception type differs.
        std::function<std::string(BaseSecurityBox&)> start;
        // The message the card start fails with; none: it succeeds, without
        // a Secoder application.
        std::optional<MessageId> failure;
    } cases[] = {
        {"no Secoder",
         0x70,
         {0x6D, 0x00},
         [](BaseSecurityBox& box) {
             // 6D 00 is the status for an unknown instruction. A reader that does not know the
             // Secoder command is an ordinary case, so the start goes through without a Secoder.
             box.initMedium();
             return std::string();
         },
         std::nullopt},
        {"malformed description",
         0x70,
         {0x84, 0x05, 0x64, 0x65, 0x90, 0x00},
         [](BaseSecurityBox& box) {
             // The block announces five bytes but only two, 64 and 65, follow before the status 90
             // 00. The reader does answer as a Secoder here, so the broken description counts as
             // an error and not as a missing Secoder.
             return failureOf<SecurityApi::ContentException>([&] { box.initMedium(); });
         },
         MessageId::SizeTlvBlockExceeded},
        {"default application refused",
         0x71,
         {0x6A, 0x80},
         [](BaseSecurityBox& box) {
             // The description is read as usual and only the select that follows it is refused
             // with 6A 80, so the failure comes one step later than in the row above.
             return failureOf<SecurityApi::SecoderCommandException>([&] { box.initMedium(); });
         },
         MessageId::TransmissionSecoderCommandCardReaderFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderFront secoder;
        BoxRun run{CardSecurityBoxFactorySecoder()};
        // A good start comes first and the odd answer is queued after it. The checks at the end
        // therefore show that the new start drops the earlier Secoder and card state.
        run.box->initCardReader(nullptr);
        ASSERT_TRUE(run.box->isSecoderCardReader());
        secoder.withModel(
            [&](SecoderSim::SecoderModel& model) { model.scriptAnswer(c.ins, c.answer); });
        const std::string outcome = c.start(*run.box);
        // The messages are in the language of the run's settings.
        const std::string failure =
            c.failure.has_value() ? SecurityApi::formatMessage(*c.failure) : std::string();
        // Only the beginning is compared, so details after the fixed message are allowed. With no
        // failure expected this compares two empty texts, and the next check catches an unexpected
        // message.
        EXPECT_EQ(outcome.substr(0, failure.size()), failure);
        EXPECT_EQ(outcome.empty(), failure.empty()) << outcome;
        EXPECT_FALSE(run.box->isSecoderCardReader());
        // A failed start leaves no card behind.
        EXPECT_EQ(run.box->isMediumInitialized(), failure.empty());
        if (failure.empty()) {
            EXPECT_TRUE(hasLine(run.trace(), "Secoder not supported"));
        }
    }
}

// The type that started last is tried first by the next start: a start
// that the Secoder then fails leaves it as it was.
TEST(CardSecurityBoxSecoder, OnlyAStartThatStandsIsStoredAsTheLastStartedType)
{
    SecoderFront secoder;
    BoxRun run{CardSecurityBoxFactorySecoder()};
    // Nothing has been started in this run's settings yet, so a later change can only come from
    // the starts below.
    ASSERT_EQ(CardSecurityBox::getLastStartedMediumType(), 0);
    secoder.withModel([](SecoderSim::SecoderModel& model) {
        model.scriptAnswer(0x71, {0x6A, 0x80});
    });
    // The first twenty characters are enough to recognise the message and leave out details that
    // may follow it.
    EXPECT_EQ(failureOf<SecurityApi::SecoderCommandException>([&] {
                  run.box->initCardReader(nullptr);
              }).substr(0, 20),
              SecurityApi::formatMessage(
                  SecurityApi::MessageId::TransmissionSecoderCommandCardReaderFailed)
                  .substr(0, 20));
    EXPECT_FALSE(run.box->isMediumInitialized());
    // The card was good and only the Secoder refused, so a type stored too early, right after the
    // card had answered, would show up here.
    EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 0);
    // The same card with its Secoder answering: the start stands.
    run.box->initCardReader(nullptr);
    EXPECT_TRUE(run.box->isSecoderCardReader());
    // 6 is the type of the SECCOS 7 card that SecoderFront inserts by default.
    EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 6);
}

TEST(CardSecurityBoxSecoder, EachFactoryCreatesItsVariant)
{
    // No reader front end is set up in this test: creating a box and asking for its method needs
    // neither reader nor card.
    BoxRun hbci{CardSecurityBoxFactoryHBCI()};
    ASSERT_NE(dynamic_cast<CardSecurityBoxHBCI*>(hbci.box.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CardSecurityBoxSecoder*>(hbci.box.get()), nullptr);
    // The flag is checked besides the cast, because it belongs to the card box itself and has to
    // agree with the actual class.
    EXPECT_FALSE(dynamic_cast<CardSecurityBox&>(*hbci.box).isSecoderBox());

    BoxRun secoder{CardSecurityBoxFactorySecoder(), "RDH9"};
    ASSERT_NE(dynamic_cast<CardSecurityBoxSecoder*>(secoder.box.get()), nullptr);
    EXPECT_TRUE(dynamic_cast<CardSecurityBox&>(*secoder.box).isSecoderBox());
    // The method was given to the factory, so it is known without a started card that would supply
    // a default.
    EXPECT_EQ(secoder.box->getSecurityMethod().toString(), "RDH9");
    // The HBCI part's signature formats and hash kinds: RDH9 hashes SHA-256.
    EXPECT_EQ(secoder.box->createAutHasher()->getAlgorithm(), SecurityApi::HashAlgorithmSha256);
    EXPECT_TRUE(secoder.box->isValidSecurityMethod("RDH9"));
    EXPECT_FALSE(secoder.box->isValidSecurityMethod("X002/A006"));

    // The temporaries are bound to reference members by brace initialisation, which keeps them
    // alive as long as the array. Copying such a row out would leave only a reference to them.
    const struct {
        const char* name;
        const CardSecurityBoxFactory& factory;
        bool secoder;
    } factories[] = {
        {"HBCI", CardSecurityBoxFactoryHBCI(), false},
        {"Secoder", CardSecurityBoxFactorySecoder(), true},
        {"EBICS", CardSecurityBoxFactoryEBICS(), false},
    };
    for (const auto& f : factories) {
        EXPECT_EQ(f.factory.isSecoder(), f.secoder) << f.name;
    }
    // The factory has to answer like the box it creates, so a method can be checked before there
    // is a box.
    const CardSecurityBoxFactorySecoder secoderFactory;
    EXPECT_TRUE(secoderFactory.isValidSecurityMethod("RDH9"));
    EXPECT_FALSE(secoderFactory.isValidSecurityMethod("X002/A006"));
}

} // namespace
