/*
 * Checks how the DBSIGN driver handles PIN, PUK and transport PIN by comparing the commands it
 * sends to a simulated card with expected hex strings. The card tests start the driver with
 * startOn, queue any PINs the host is to enter, run the operation and then look at the command
 * log, the exception or the state of the simulated card. Queued PINs are used in order, so a
 * change needs the current PIN queued before the new one.
 */
#include "DbSignCardTestBase.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"
#include "support/TraceSecrets.h"

#include <gmock/gmock.h>

namespace ZsTest {
namespace {

using SecurityApi::DbSignTransportPinSource;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// 'Z' 'a' give their high nibbles, 't' 'r' their low ones: 5 6 4 2.
constexpr const char* kSourceSetting = "0,1,2,3:Zatr";
constexpr const char* kTransportPin = "5642";
const std::string kCardPin = DbSignImage::Options().pin;

// Each character takes one byte, hence two hex digits, so the field of 98765 begins with ten
// digits of PIN before the filler.
std::string fieldHex(const std::string& pin)
{
    return dbSignHex(DbSignImage::pinField(pin));
}

std::string repeated(char c)
{
    return fieldHex(std::string(15, c));
}

// Positions count from zero and may repeat. In "3,3,0,0:a:b!" the text is a:b!, so position 3 is
// '!' (0x21), whose high nibble 2 is taken twice, and position 0 is 'a' (0x61), whose low nibble 1
// is taken twice: 2211.
TEST(DbSignTransportPinSourceTest, ParsesPositionsAndTextAndRefusesTheRest)
{
    const auto parsed = DbSignTransportPinSource::parse(kSourceSetting);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::string(kTransportPin), parsed->transportPin().toStdString());
    EXPECT_TRUE(parsed->transportPin().isSensitive());
    // The text runs from the first colon on, colons and all.
    EXPECT_EQ("2211",
              DbSignTransportPinSource::parse("3,3,0,0:a:b!")->transportPin().toStdString());
    // Refused in turn: nothing at all, no colon, no text, three positions, five positions, a
    // position past the four characters, a wrong separator, a negative position and a space before
    // the colon.
    for (const char* bad : {"", "0,1,2,3", "0,1,2,3:", "0,1,2:abc", "0,1,2,3,4:abcde",
                            "0,1,2,9:abcd", "0;1;2;3:abcd", "-1,0,0,0:abcd", "0,1,2,3 :abcd"}) {
        EXPECT_FALSE(DbSignTransportPinSource::parse(bad)) << bad;
    }
    EXPECT_FALSE(DbSignTransportPinSource().isConfigured());
    EXPECT_TRUE(DbSignTransportPinSource().transportPin().empty());
}

TEST_F(DbSignCardTest, TheHostPinGoesInAFifteenByteFieldFilledWithZeros)
{
    // Four digits leave 11 bytes to fill, 15 digits leave none; Lc is 0F both times.
    for (const std::string pin : {"1234", "123456789012345"}) {
        DbSignImage::Options options;
        options.pin = pin;
        startOn(options);
        factory->getMedia()->verify();
        EXPECT_THAT(log(), ElementsAre("002000030F" + fieldHex(pin))) << pin;
        EXPECT_TRUE(card().isPinVerified());
        rig.remove();
    }
}

TEST_F(DbSignCardTest, TheCardsVerifyAnswersBecomeTheirExceptions)
{
    // The checks take the base class and cast down, so one table can hold different exception
    // types. An ASSERT that fails in a check returns from that lambda alone, and the loop still
    // runs the other cases.
    struct Case {
        uint16_t statusWord;
        std::function<void(const SecurityApi::BaseException&)> check;
    };
    const Case cases[] = {
        {0x6A80,
         [](const SecurityApi::BaseException& e) {
             const auto* invalid = dynamic_cast<const SecurityApi::PasswordInvalidException*>(&e);
             ASSERT_NE(nullptr, invalid);
             EXPECT_EQ(SecurityApi::PinRequest::CurrentPinAgain, invalid->getPinKind());
             EXPECT_THAT(e.getMessage(), HasSubstr(SecurityApi::formatMessage(
                                             SecurityApi::MessageId::VerificationPinFailed)));
         }},
        {0x63C2,
         [](const SecurityApi::BaseException& e) {
             // The low nibble of 63C2 is the number of tries left, here 2.
             const auto* wrong = dynamic_cast<const SecurityApi::VerificationException*>(&e);
             ASSERT_NE(nullptr, wrong);
             EXPECT_EQ(2, wrong->getRemainingTries());
         }},
        {0x6983,
         [](const SecurityApi::BaseException& e) {
             EXPECT_NE(nullptr,
                       dynamic_cast<const SecurityApi::AuthenticationBlockedException*>(&e));
         }},
        {0x6A88,
         [](const SecurityApi::BaseException& e) {
             ASSERT_NE(nullptr, dynamic_cast<const SecurityApi::CardCommandException*>(&e));
             EXPECT_THAT(
                 e.getMessage(),
                 HasSubstr(SecurityApi::formatMessage(
                     SecurityApi::MessageId::VerificationPinCardClassReaderFailed, "DBSIGN", "1")));
         }},
    };
    for (const Case& c : cases) {
        startOn();
        made.applet->refuse(0x20, c.statusWord);
        try {
            card().verifyMediaPassword(SecurityApi::PinRequest::CurrentPin);
            // FAIL would return from the test and skip the remaining status words.
            ADD_FAILURE() << std::hex << c.statusWord << " accepted";
        } catch (const SecurityApi::BaseException& e) {
            c.check(e);
        }
        EXPECT_FALSE(card().isPinVerified());
        rig.remove();
    }
}

// Lc is 1E, 30 bytes: two fields of 15, the current PIN first and the new one directly after it.
// The change alone sets the verified flag, as no VERIFY is logged.
TEST_F(DbSignCardTest, TheHostPinChangeSendsBothFieldsAndTheNewPinVerifies)
{
    startOn();
    host.answerPin(kCardPin);
    host.answerPin("98765");
    factory->getMedia()->changePin();
    EXPECT_THAT(log(), ElementsAre("002400031E" + fieldHex(kCardPin) + fieldHex("98765")));
    EXPECT_TRUE(card().isPinVerified());
    made.card->clearLog();
    host.answerPin("98765");
    card().verifyPinClassI(0);
    EXPECT_THAT(log(), ElementsAre("002000030F" + fieldHex("98765")));
}

TEST_F(DbSignCardTest, AWrongCurrentPinInAChangeAsksForTheCurrentPinAgain)
{
    startOn();
    // Must differ from the default PIN of the card image, or the change would succeed.
    host.answerPin("4321");
    host.answerPin("98765");
    try {
        factory->getMedia()->changePin();
        FAIL() << "changed";
    } catch (const SecurityApi::VerificationException& e) {
        EXPECT_EQ(SecurityApi::PinRequest::CurrentPinAgain, e.getPinKind());
    }
    // The applet now refuses instruction 24 itself, so even the right current PIN fails, and with
    // another exception type than a wrong PIN gives.
    made.applet->refuse(0x24, 0x6A80);
    host.answerPin(kCardPin);
    host.answerPin("98765");
    try {
        factory->getMedia()->changePin();
        FAIL() << "changed";
    } catch (const SecurityApi::PasswordInvalidException& e) {
        EXPECT_EQ(SecurityApi::PinRequest::CurrentPinAgain, e.getPinKind());
        EXPECT_THAT(e.getMessage(), HasSubstr(SecurityApi::formatMessage(
                                        SecurityApi::MessageId::PinLengthMayInvalidClass3Readers)));
    }
    EXPECT_FALSE(card().isPinVerified());
}

// The second byte of the answer is the number of PUK tries and the third tells the PIN state: 02
// is initial, 01 is not. A missing byte reads as zero tries or as not initial, so 03 02 alone
// gives two tries and a PIN that is not initial.
TEST_F(DbSignCardTest, ThePinStateAndThePukCounterReadTheirBytes)
{
    struct Case {
        const char* answer;
        bool initial;
        uint32_t pukTries;
    };
    const Case cases[] = {
        {"0302029000", true, 2}, {"0303019000", false, 3}, {"03029000", false, 2},
        {"039000", false, 0},    {"9000", false, 0},
    };
    for (const Case& c : cases) {
        startOn();
        const SecurityApi::ByteArray answer = SecurityApi::ByteArray::fromHex(c.answer);
        const CardSim::Bytes bytes(answer.get(), answer.get() + answer.size());
        // The last two bytes of the text are the status word, which the script takes separately.
        // For 0302029000 the data is 03 02 02, for 9000 it is empty.
        made.card->scriptAnswer({0x80, 0x34, 0x00, 0x03},
                                {CardSim::Bytes(bytes.begin(), bytes.end() - 2), 0x9000});
        made.card->scriptAnswer({0x80, 0x34, 0x00, 0x01},
                                {CardSim::Bytes(bytes.begin(), bytes.end() - 2), 0x9000});
        EXPECT_EQ(c.initial, factory->getMedia()->isPinInitial()) << c.answer;
        EXPECT_EQ(c.pukTries, card().getPukRetryCounter()) << c.answer;
        rig.remove();
    }
}

// The counter is read before and after each attempt: 3 at first, 2 after the ones, 1 after the
// twos and 0 after the threes, which ends the attempts. One more read follows, so two reads close
// the log.
TEST_F(DbSignCardTest, BlockingThePukPresentsFifteenOnesTwosAndThrees)
{
    startOn();
    card().assurePukIsBlocked();
    EXPECT_THAT(log(), ElementsAre("8034000103", "002000010F" + repeated('1'), "8034000103",
                                   "002000010F" + repeated('2'), "8034000103",
                                   "002000010F" + repeated('3'), "8034000103", "8034000103"));
    EXPECT_EQ(0, DbSignImage::pukTriesLeft(*made.card));
}

// Attempts go on only while the counter falls. It reads 3 before and after this one, so a loop
// waiting for zero alone would never end.
TEST_F(DbSignCardTest, APukThatNoLongerFallsEndsTheBlocking)
{
    startOn();
    // The card refuses the PUK without counting: one try, then the end.
    made.applet->refuse(0x20, 0x6A88);
    card().assurePukIsBlocked();
    EXPECT_THAT(log(), ElementsAre("8034000103", "002000010F" + repeated('1'), "8034000103"));
    EXPECT_EQ(3, DbSignImage::pukTriesLeft(*made.card));
}

TEST_F(DbSignCardTest, APukCounterOfNothingSendsNoPuk)
{
    startOn();
    made.card->scriptAnswer({0x80, 0x34, 0x00, 0x01}, {{0x03}, 0x9000});
    card().assurePukIsBlocked();
    EXPECT_THAT(log(), ElementsAre("8034000103"));
}

TEST_F(DbSignCardTest, WithoutATransportPinSourceTheChangeSendsNothing)
{
    DbSignImage::Options options;
    options.transport = true;
    startOn(options);
    EXPECT_THROW(factory->getMedia()->changeTransportPin(), SecurityApi::NotSupportedException);
    EXPECT_THAT(log(), IsEmpty());
}

// The current PIN comes from the transport source, so the host is asked for the new one alone. The
// change goes out first and instruction 46, which generates the key pair, last, so a failed change
// leaves the keys as they were.
TEST_F(DbSignCardTest, TheTransportPinIsReplacedAndKeyPair0Generated)
{
    DbSignImage::Options options;
    options.transport = true;
    options.pin = kTransportPin;
    options.key1Bits = 1024;
    startOn(options, *DbSignTransportPinSource::parse(kSourceSetting));
    const CardSim::DbSignApplet::Key before = made.applet->key(0);
    host.answerPin("24681357");
    factory->getMedia()->changeTransportPin();
    EXPECT_THAT(log(),
                ElementsAre("002400031E" + fieldHex(kTransportPin) + fieldHex("24681357"),
                            "80390000", "80380000152002080021010F0605010302010307050103020103",
                            "00460000"));
    EXPECT_TRUE(card().isPinVerified());
    EXPECT_EQ(0, card().getCurrentKeyId());
    EXPECT_NE(before, made.applet->key(0));
    EXPECT_FALSE(made.card->isTransport(DbSignImage::kPinReference));
    // The new key is read on the next request.
    made.card->clearLog();
    EXPECT_EQ(dbSignHex(CardSim::DbSignApplet::modulusOf(made.applet->key(0))),
              card().getPublicKey(false).getModulus().toHexString());

    // Eight hex digits are the first four characters of a field, so a trace that shows the field
    // cut short is caught too. The letters of the source text count as a secret because the
    // transport PIN can be worked out from them.
    const std::vector<std::string> traces = rig.traceLines();
    for (const std::string& secret :
         {fieldHex(kTransportPin).substr(0, 8), fieldHex("24681357").substr(0, 8),
          dbSignHex(CardSim::Bytes{'Z', 'a', 't', 'r'})}) {
        EXPECT_FALSE(traceShows(traces, secret)) << secret;
        EXPECT_FALSE(traceShows(host.traceLines(), secret)) << secret;
    }
}

// The source yields 5642 but the card holds 9999, so the change is refused and must stay the only
// command in the log.
TEST_F(DbSignCardTest, AFailedTransportPinChangeGeneratesNothing)
{
    DbSignImage::Options options;
    options.transport = true;
    options.pin = "9999";
    startOn(options, *DbSignTransportPinSource::parse(kSourceSetting));
    host.answerPin("24681357");
    try {
        factory->getMedia()->changeTransportPin();
        FAIL() << "changed";
    } catch (const SecurityApi::VerificationException& e) {
        EXPECT_EQ(SecurityApi::PinRequest::CurrentPinAgain, e.getPinKind());
    }
    EXPECT_EQ(1u, made.card->log().size());
    EXPECT_EQ(0u, made.applet->generationCount());
}

TEST_F(DbSignCardTest, NoTraceShowsThePinOrThePuk)
{
    startOn();
    factory->getMedia()->verify();
    host.answerPin(kCardPin);
    host.answerPin("98765");
    factory->getMedia()->changePin();
    card().assurePukIsBlocked();
    const std::vector<std::string> traces = rig.traceLines();
    // With no traces at all the searches below would pass without having checked anything.
    ASSERT_FALSE(traces.empty());
    for (const std::string& secret :
         {fieldHex(kCardPin).substr(0, 8), fieldHex("98765").substr(0, 10),
          repeated('1').substr(0, 8), repeated('2').substr(0, 8)}) {
        EXPECT_FALSE(traceShows(traces, secret)) << secret;
        EXPECT_FALSE(traceShows(host.traceLines(), secret)) << secret;
    }
}

} // namespace
} // namespace ZsTest
