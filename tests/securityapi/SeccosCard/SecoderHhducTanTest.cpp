/*
 * Drives the HHD-UC TAN exchange against a simulated reader and Secoder. A challenge goes out as
 * command 20 76, the answer is parsed into TAN and counter, and 20 77 then ends the procedure and
 * closes the reader. The tests follow the state that these calls share, namely whether the reader
 * is still initialised and which statuses the host has seen, through success, time-out, cancel and
 * failure. The parser, the decimal conversion of the counter and the model's check of a challenge
 * are also tested on their own.
 */
#include "SeccosCard/ChipTanChallenge.h"
#include "SeccosCard/SecoderBaseApplication.h"
#include "SeccosCard/SecoderTransmitHhducAnswer.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/BigInteger.h"

#include "secodersim/SecoderModel.h"
#include "support/ExceptionMessage.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace SecurityApi;

namespace {

// The host gets these two statuses in this order around the 20 76 exchange, also when the exchange
// fails, so a host that opened a prompt on the first can rely on the second to close it.
// Finalising reports neither.
constexpr int32_t kConfirmOnReader = 3800010;
constexpr int32_t kConfirmedOnReader = 3800011;

SecoderSim::Bytes bytesOf(const ByteArray& bytes)
{
    return SecoderSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

std::string hexOf(const SecoderSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

// Message 452 with the explanation of the status word (appended, which g++
// 12 at -O2 does not take for an overflowing copy).
std::string transmissionFailed(uint16_t statusWord)
{
    std::string text = formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed);
    text.append(" ");
    text.append(getStatusWordText(statusWord));
    return text;
}

// The HHD 1.4 challenge of 25 bytes.
ByteArray challenge25()
{
    // The start code's seven digits take 4 packed bytes and the first data element 16 characters.
    // With the length byte, the start code length, the control byte, the element's length and the
    // check byte that makes 4 + 16 + 5 = 25. The two empty elements add nothing.
    return ChipTanChallenge::build(4, "1234567", "ABCDEFGHIJKLMNOP", "", "");
}

// Puts the card, the Secoder model and the logger in place before initializeOnce(), so that the
// connection is set up with all of them. A test therefore starts with an open reader.
struct TanRig {
    TanRig()
        : model(
              std::make_shared<SecoderSim::SecoderModel>(SecoderSim::SecoderInfo::tanGenerator())),
          logger(new ZsTest::RecordingLogger),
          reader(new ZsTest::SimulatedCardReader(slot, {}, host.container()))
    {
        slot.insert(ZsTest::TestCard::make("CARD-A"));
        reader->attachSecoder(model);
        reader->setLogger(logger);
        application = SecoderBaseApplication::create(reader, host.container());
        reader->initializeOnce();
    }

    // Members are initialised in the order of declaration, whatever the initialiser list says. The
    // reader is built from slot and host.container(), so host and slot have to stay above it.
    ZsTest::ScriptedCallbacks host;
    CardSim::CardSlot slot;
    std::shared_ptr<SecoderSim::SecoderModel> model;
    HeapObjectPtr<ZsTest::RecordingLogger> logger;
    HeapObjectPtr<ZsTest::SimulatedCardReader> reader;
    HeapObjectPtr<SecoderBaseApplication> application;
};

} // namespace

TEST(SecoderHhducTan, GetsTanAndAtcFromTheReader)
{
    TanRig rig;
    const ByteArray challenge = challenge25();
    ASSERT_EQ(challenge.size(), 25u);
    const SecoderTransmitHhducAnswer first = rig.application->computeHhducTAN(challenge);
    // The length 00 00 21 is 33: six parameter bytes, two bytes for the challenge length 00 19,
    // and the 25 challenge bytes. The closing 00 00 is the expected length of the answer.
    EXPECT_EQ(hexOf(rig.model->commands().back()), "20760000000021000000000100"
                                                   "0019" +
                                                       challenge.toHexString() + "0000");
    EXPECT_EQ(first.getTan().toStdString(), rig.model->tanOf(bytesOf(challenge)));
    EXPECT_EQ(first.getTan().size(), 7u);
    // The counter starts at 255 so that the second TAN takes it to 256, which needs the second
    // byte and would show a wrong byte order.
    EXPECT_EQ(first.getAtc(), "255");
    EXPECT_EQ(first.getField(3).toHexString(), "01");
    EXPECT_EQ(rig.host.statuses(), (std::vector<int32_t>{kConfirmOnReader, kConfirmedOnReader}));
    // A successful TAN leaves the connection open, because 20 77 still has to go over it.
    EXPECT_TRUE(rig.reader->isInitialised());

    EXPECT_TRUE(rig.application->finalizeHhducTAN(false).empty());
    EXPECT_EQ(hexOf(rig.model->commands().back()), "207700000000060000000000000000");
    EXPECT_FALSE(rig.reader->isInitialised()); // the connection is closed

    // No initializeOnce() is called here although finalising closed the reader: computing a TAN
    // works from a closed reader too.
    const SecoderTransmitHhducAnswer second = rig.application->computeHhducTAN(challenge);
    EXPECT_EQ(second.getAtc(), "256");
    rig.application->finalizeHhducTAN(true);
    // The flag passed to finalizeHhducTAN() ends up in the fifth of the six data bytes, 00 for
    // false and 01 for true.
    EXPECT_EQ(hexOf(rig.model->commands().back()), "207700000000060000000001000000");

    // No trace line holds the TAN.
    const std::string tan = first.getTan().toStdString();
    for (const auto& line : rig.host.traceLines()) {
        EXPECT_EQ(line.find(tan), std::string::npos) << line;
    }
    for (const auto& line : rig.logger->lines) {
        EXPECT_EQ(line.find(tan), std::string::npos) << line;
    }
    // The logger records an answer as its byte count and status word. Finding this line also
    // proves that the exchange was logged at all, so the search for the TAN above did not pass on
    // an empty log.
    EXPECT_TRUE(rig.logger->anyLineContains("(15 bytes hidden) 9000"));
}

TEST(SecoderHhducTan, ReaderAnswersThatEndTheProcedure)
{
    // A field is a length byte followed by that many bytes, and six are needed. In "short answer"
    // the second field announces two bytes and only one follows. In "five fields" the fields are
    // 12345678, 00 and three empty ones, so the sixth is lacking. "no fields" carries the success
    // status 91 00 but no data. These three are refused without a status word in the exception,
    // since the status itself was no error.
    const struct {
        const char* name;
        const char* answer;
        MessageId message;
        bool closed;
        std::optional<uint16_t> status;
    } cases[] = {
        {"time-out", "6400", MessageId::TimeoutDuringSecoderVisualisation, false, {}},
        {"Secoder time-out", "6F0C", MessageId::TimeoutDuringSecoderVisualisation, false, {}},
        {"cancel", "6401", MessageId::TransactionIstCancelledDuringSecoderVisualisation, false, {}},
        {"Secoder cancel",
         "6F01",
         MessageId::TransactionIstCancelledDuringSecoderVisualisation,
         false,
         {}},
        {"wrong data", "6A80", MessageId::TransmissionSecoderCommandCardReaderFailed, true, 0x6A80},
        {"other status", "6982", MessageId::TransmissionSecoderCommandCardReaderFailed, true,
         0x6982},
        {"short answer",
         "04123456780200"
         "9000",
         MessageId::AnswerSecoderTransmitHHdUCInvalid,
         true,
         {}},
        {"five fields",
         "04123456780100000000"
         "9000",
         MessageId::AnswerSecoderTransmitHHdUCInvalid,
         true,
         {}},
        {"no fields", "9100", MessageId::AnswerSecoderTransmitHHdUCInvalid, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own rig, as a failure may have closed the reader of the one before.
        TanRig rig;
        rig.model->scriptAnswer(0x76, bytesOf(ByteArray::fromHex(c.answer)));
        std::string message;
        std::optional<uint16_t> status;
        try {
            rig.application->computeHhducTAN(challenge25());
            ADD_FAILURE() << "no failure";
        } catch (const SecoderCommandException& e) {
            message = e.getMessage();
            status = e.getSecoderStatus();
        } catch (const BaseException& e) {
            // The type check accepts either exception; it is the message compared below that tells
            // a time-out from a cancel.
            EXPECT_TRUE(e.is(SecoderTimeoutException::Name) ||
                        e.is(SecoderUserbreakException::Name));
            message = e.getMessage();
        }
        std::string expected = formatMessage(c.message);
        if (c.status) {
            expected = transmissionFailed(*c.status);
        }
        EXPECT_EQ(message, expected);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(rig.reader->isInitialised(), !c.closed);
        EXPECT_EQ(rig.host.statuses(),
                  (std::vector<int32_t>{kConfirmOnReader, kConfirmedOnReader}));
    }
}

namespace {

// A reader whose next HHD-UC TAN command fails with the given exception, as
// a reader does whose own wait ran out or whose user cancelled.
class FailingTanReader : public ZsTest::SimulatedCardReader {
public:
    using ZsTest::SimulatedCardReader::SimulatedCardReader;

    // An empty function lets commands through to the simulated reader; a set one is used up by the
    // first command 76.
    std::function<void()> failure;

    CardResponse sendTerminalCommand(const ByteArray& command, const std::string& caller) override
    {
        // The instruction is the second byte of a command, so the size is checked before it is
        // read. Other commands, such as those of the connection set-up, pass unharmed.
        if (failure && command.size() > 1 && command.get()[1] == 0x76) {
            // The function is moved out and the member cleared before the call, because the call
            // leaves by an exception and nothing after it would run. The explicit nullptr is
            // needed as a moved-from std::function need not be empty.
            const std::function<void()> fail = std::move(failure);
            failure = nullptr;
            fail();
        }
        return ZsTest::SimulatedCardReader::sendTerminalCommand(command, caller);
    }
};

// Throws E by its own static type, so that handlers for exactly that class are exercised. It fits
// exceptions built from message, line and file; the communication failure takes a fourth argument
// and is written out in the table.
template <class E> std::function<void()> raising()
{
    return [] { throw E("reader failure", __LINE__, __FILE__); };
}

} // namespace

// A time-out or a cancel that the reader itself reports ends the TAN with
// the connection to the reader open; any other failure closes it.
TEST(SecoderHhducTan, TheReadersOwnTimeoutOrCancelKeepsTheReaderOpen)
{
    const struct {
        const char* name;
        std::function<void()> failure;
        bool closed;
    } cases[] = {
        {"time-out", raising<TimeoutException>(), false},
        {"Secoder time-out", raising<SecoderTimeoutException>(), false},
        {"user break", raising<UserBreakException>(), false},
        {"PIN entry cancelled", raising<PasswordAbortException>(), false},
        {"Secoder cancel", raising<SecoderUserbreakException>(), false},
        {"communication failure",
         [] { throw CardReaderCommunicationException("reader failure", __LINE__, __FILE__, 0); },
         true},
        {"other failure", [] { throw std::runtime_error("reader failure"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZsTest::ScriptedCallbacks host;
        CardSim::CardSlot slot;
        slot.insert(ZsTest::TestCard::make("CARD-A"));
        const auto model =
            std::make_shared<SecoderSim::SecoderModel>(SecoderSim::SecoderInfo::tanGenerator());
        // TanRig creates a plain SimulatedCardReader, so the same set-up is repeated here with the
        // failing reader.
        const HeapObjectPtr<FailingTanReader> reader(
            new FailingTanReader(slot, {}, host.container()));
        reader->attachSecoder(model);
        const HeapObjectPtr<SecoderBaseApplication> application =
            SecoderBaseApplication::create(reader, host.container());
        reader->initializeOnce();
        reader->failure = c.failure;
        EXPECT_ANY_THROW(application->computeHhducTAN(challenge25()));
        EXPECT_EQ(reader->isInitialised(), !c.closed);
        EXPECT_EQ(host.statuses(), (std::vector<int32_t>{kConfirmOnReader, kConfirmedOnReader}));
    }
}

TEST(SecoderHhducTan, FinalisingClosesTheReaderAlsoOnFailure)
{
    TanRig rig;
    rig.model->scriptAnswer(0x77, {0x6A, 0x80});
    EXPECT_EQ(ZsTest::exactMessageOf<SecoderCommandException>(
                  [&] { rig.application->finalizeHhducTAN(false); }),
              transmissionFailed(0x6A80));
    EXPECT_FALSE(rig.reader->isInitialised());
    // The failed call above has closed the reader, so it is opened again for the second half.
    rig.reader->initializeOnce();
    // 91 00 counts as success like 90 00, and the returned data is what stands in front of the
    // status word.
    rig.model->scriptAnswer(0x77, {0xAB, 0x91, 0x00});
    EXPECT_EQ(rig.application->finalizeHhducTAN(false).toHexString(), "AB");
    EXPECT_TRUE(rig.host.statuses().empty());
}

TEST(SecoderHhducTan, AnswerFieldsGiveTanAndAtc)
{
    // The first field is the TAN, the second the counter. An F that pads an odd number of digits
    // is dropped, so 12 34 56 7F gives 1234567. Where another hex letter occurs, as in 3A 1F or 12
    // FA, the digits are kept in full. An empty counter reads as 0, and nine bytes of FF give 2^72
    // - 1, which no 64-bit integer could hold.
    const struct {
        const char* answer;
        const char* tan;
        const char* atc;
    } cases[] = {
        {"04123456780000000000", "12345678", "0"},
        {"041234567F0200FF00000000", "1234567", "255"},
        {"01 5F 04 00000100 00 00 00 00", "5", "256"},
        {"02A12F0000000000", "A12F", "0"},
        {"023A1F0000000000", "3A1F", "0"},
        {"0212FA0000000000", "12FA", "0"},
        {"00 0A 00000000000000000001 00000000", "", "1"},
        {"00 09 FFFFFFFFFFFFFFFFFF 00000000", "", "4722366482869645213695"},
        // Bytes after the sixth field are ignored.
        {"0112 01 07 00 00 00 00 FFFF", "12", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string hex = c.answer;
        // The blanks only separate the fields for the reader of the table. They have to go before
        // the comparison with the raw answer's hex text, which has none.
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        const auto answer = SecoderTransmitHhducAnswer::parse(ByteArray::fromHex(hex));
        EXPECT_EQ(answer.getTan().toStdString(), c.tan);
        EXPECT_EQ(answer.getAtc(), c.atc);
        EXPECT_EQ(answer.getRawAnswer().toHexString(), hex);
        // The TAN and the fields it comes from are wiped when they go.
        EXPECT_TRUE(answer.getRawAnswer().isSensitive());
        // An empty value has nothing to wipe and is exempt from the check.
        EXPECT_TRUE(answer.getTan().empty() || answer.getTan().isSensitive());
        EXPECT_TRUE(answer.getField(1).empty() || answer.getField(1).isSensitive());
    }
}

TEST(SecoderHhducTan, BigIntegerWritesAnySizeInDecimal)
{
    using Sign = BigInteger::Sign;
    // The magnitude is read with the highest byte first and leading zeros do not count, so 00 00
    // 01 00 is 256. An empty or all-zero magnitude gives 0, and Sign::Zero gives 0 whatever the
    // magnitude says. The ten-byte row is beyond 64 bits.
    const struct {
        Sign sign;
        const char* magnitude;
        const char* decimal;
    } cases[] = {
        {Sign::Positive, "", "0"},
        {Sign::Positive, "0000", "0"},
        {Sign::Zero, "1234", "0"},
        {Sign::Positive, "00000100", "256"},
        {Sign::Negative, "0100", "-256"},
        {Sign::Positive, "0102030405060708090A", "4759477275222530853130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.magnitude);
        EXPECT_EQ(BigInteger::create(c.sign, ByteArray::fromHex(c.magnitude))->toDecimalString(),
                  c.decimal);
    }
}

TEST(SecoderHhducTan, ModelRefusesChallengesWithWrongControlDigits)
{
    TanRig rig;
    ByteArray challenge = challenge25();
    // The last byte holds two check digits, the XOR digit in its lower half and the Luhn digit in
    // its upper half. Flipping one bit in the lower half spoils the XOR digit alone.
    challenge.at(challenge.size() - 1) ^= 0x01; // XOR digit
    EXPECT_EQ(ZsTest::exactMessageOf<SecoderCommandException>(
                  [&] { rig.application->computeHhducTAN(challenge); }),
              transmissionFailed(0x6A80));
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        rig.reader->initializeOnce();
        const ByteArray good = ChipTanChallenge::build(version, "9876543", "1234", "EUR 5,00", "");
        // The intact challenge is checked first; otherwise a model that refused everything would
        // pass the two negative checks. Each defect below is then made on a separate copy, so a
        // refusal can be put down to that defect.
        EXPECT_TRUE(SecoderSim::SecoderModel::isChallengeValid(bytesOf(good)));
        ByteArray badLuhn = good;
        badLuhn.at(badLuhn.size() - 1) ^= 0x10;
        EXPECT_FALSE(SecoderSim::SecoderModel::isChallengeValid(bytesOf(badLuhn)));
        ByteArray badLc = good;
        // The first byte is the length of what follows, so raising it announces two bytes that are
        // not there.
        badLc.at(0) += 2;
        EXPECT_FALSE(SecoderSim::SecoderModel::isChallengeValid(bytesOf(badLc)));
    }
}
