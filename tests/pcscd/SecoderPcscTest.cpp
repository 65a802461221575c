/*
 * Tests chipTAN through SecoderBaseApplication on readers behind pcscd, on both routes a reader
 * can offer for Secoder commands. SecoderOnPcsc joins a test card, the emulated reader and the
 * application; results are compared with the reader's model, which also records the commands it
 * received. A TAN takes two calls: computeHhducTAN leaves the connection open and finalizeHhducTAN
 * closes it. A vpcd reader serves as the counterexample without Secoder functions, and HBCI4Java
 * as an independent client.
 */
#include "KeypadRig.h"
#include "VpcdRig.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SecoderNotSupportedException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/ChipTanChallenge.h"
#include "SeccosCard/SecoderBaseApplication.h"

#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
using ZsTest::KeypadRig;

namespace {

// The two ways a PC/SC reader takes Secoder commands: in the FF 91 tunnel
// of SCardTransmit, and by MCT_READERDIRECT of SCardControl.
constexpr const char* kRoutes[] = {"chiptan", "chiptandirect"};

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

// The result is 25 bytes long, a length that the expected command in the first test contains as
// hex 19.
ByteArray challenge25()
{
    return ChipTanChallenge::build(4, "1234567", "ABCDEFGHIJKLMNOP", "", "");
}

struct SecoderOnPcsc {
    explicit SecoderOnPcsc(const std::string& profile) : rig(profile)
    {
        rig.insert(ZsTest::TestCard::make("CARD-A"));
        application = SecoderBaseApplication::create(rig.reader(), rig.host.container());
    }

    // Runs `use` on the driver's Secoder model.
    template <class Use> void withModel(Use use) { ASSERT_TRUE(rig.emulated().withSecoder(use)); }
    // The card handle is 0 while no connection is open, which lets the tests see when the
    // application closes it.
    bool connected() { return rig.pcscReader().getCardHandle() != 0; }

    // Declared before the application so that it outlives it: the application was created with
    // this rig's reader and callbacks.
    KeypadRig rig;
    HeapObjectPtr<SecoderBaseApplication> application;
};

} // namespace

TEST(SecoderPcsc, ChallengeGivesTheReadersTanAndAtcOnBothRoutes)
{
    for (const char* route : kRoutes) {
        SCOPED_TRACE(route);
        SecoderOnPcsc s(route);
        EXPECT_TRUE(s.application->isChipTanSupported());
        // Counts the info commands, those with 70 as their second byte. The size test comes first
        // so that a shorter command is not read past its end.
        const auto infoCommands = [&] {
            long count = 0;
            s.withModel([&](SecoderSim::SecoderModel& model) {
                count = std::count_if(model.commands().begin(), model.commands().end(),
                                      [](const auto& c) { return c.size() > 1 && c[1] == 0x70; });
            });
            return count;
        };
        // Taken after the first query, which has already fetched the reader's description; from
        // here on the count must not grow.
        const long infoBefore = infoCommands();
        EXPECT_TRUE(s.application->isTanGenerator());
        EXPECT_FALSE(s.application->isSecoderSupported());
        EXPECT_EQ(s.application->getNumberOfCharsPerLine(), 16u);
        const ByteArray challenge = challenge25();
        std::string tan;
        uint32_t atc = 0;
        // Read before the reader makes its TAN, because the card's counter moves on with each one.
        s.withModel([&](SecoderSim::SecoderModel& model) {
            tan = model.tanOf(bytesOf(challenge));
            atc = model.nextAtc("CARD-A");
        });
        const SecoderTransmitHhducAnswer answer = s.application->computeHhducTAN(challenge);
        EXPECT_EQ(answer.getTan().toStdString(), tan);
        EXPECT_EQ(answer.getAtc(), std::to_string(atc));
        s.withModel([&](SecoderSim::SecoderModel& model) {
            // Hex 21 is 33, the length of the data: 8 bytes of fields, whose last one gives the
            // challenge length 19 (25), and the 25 bytes of the challenge itself.
            EXPECT_EQ(hexOf(model.commands().back()),
                      "207600000000210000000001000019" + challenge.toHexString() + "0000");
        });
        EXPECT_TRUE(s.connected());
        EXPECT_TRUE(s.application->finalizeHhducTAN(false).empty());
        EXPECT_FALSE(s.connected());
        // The connection was closed just above, so this call has to open it again by itself; the
        // counter has gone up by exactly one.
        EXPECT_EQ(s.application->computeHhducTAN(challenge).getAtc(), std::to_string(atc + 1));
        s.application->finalizeHhducTAN(false);
        // The description is asked for once per application, not again
        // after the connection was closed.
        EXPECT_EQ(infoCommands(), infoBefore);
        for (const std::string& line : s.rig.traceLines()) {
            EXPECT_EQ(line.find(tan), std::string::npos) << line;
        }
    }
}

TEST(SecoderPcsc, ReaderAnswersThatEndTheProcedureOnBothRoutes)
{
    ByteArray wrongXor = challenge25();
    // Only the last byte, the control digit, is changed, so the refusal can have no other cause.
    wrongXor.at(wrongXor.size() - 1) ^= 0x01;
    const struct {
        const char* name;
        const char* scripted; // empty: the model answers itself
        ByteArray challenge;
        std::string message;
        // A cancellation by the user leaves the connection open, while a refused command or an
        // unusable answer closes it.
        bool stillConnected;
    } cases[] = {
        {"cancelled", "6F01", challenge25(),
         formatMessage(MessageId::TransactionIstCancelledDuringSecoderVisualisation), true},
        {"wrong control digit", "", wrongXor, transmissionFailed(0x6A80), false},
        {"short answer", "041234567802009000", challenge25(),
         formatMessage(MessageId::AnswerSecoderTransmitHHdUCInvalid), false},
    };
    for (const char* route : kRoutes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route) + ": " + c.name);
            SecoderOnPcsc s(route);
            ASSERT_TRUE(s.application->isChipTanSupported());
            // An empty entry must not be scripted, as the model is to check the challenge and
            // answer by itself.
            if (*c.scripted != '\0') {
                s.withModel([&](SecoderSim::SecoderModel& model) {
                    model.scriptAnswer(0x76, bytesOf(ByteArray::fromHex(c.scripted)));
                });
            }
            // Caught by the common base class because the cases end in different failures; the
            // message tells them apart.
            EXPECT_EQ(ZsTest::messageOf<BaseException>(
                          [&] { s.application->computeHhducTAN(c.challenge); }),
                      c.message);
            EXPECT_EQ(s.connected(), c.stillConnected);
        }
    }
}

// vpcd takes neither the FF 91 tunnel nor reader commands: it is no
// Secoder.
TEST(SecoderPcsc, VpcdReaderIsNoSecoder)
{
    ZsTest::VpcdRig vpcd(false);
    vpcd.insert(ZsTest::TestCard::make("CARD-A"));
    auto application = SecoderBaseApplication::create(vpcd.reader(), vpcd.host.container());
    EXPECT_FALSE(application->isChipTanSupported());
    EXPECT_FALSE(application->isSecoderSupported());
    // The support queries above answer false, but asking for a display property of a reader that
    // is no Secoder throws.
    EXPECT_EQ(ZsTest::exactMessageOf<SecoderNotSupportedException>(
                  [&] { application->getNumberOfDisplayLines(); }),
              formatMessage(MessageId::SecoderNotSupported));
    EXPECT_EQ(ZsTest::exactMessageOf<NotSupportedException>([&] {
                  vpcd.reader()->sendTerminalCommand(ByteArray::fromHex("20700000000001000000"),
                                                     "test");
              }),
              formatMessage(MessageId::DirectCardTerminalCommandsNotSupportedCard));
}

// HBCI4Java's ChipTanCardService, a second HHD-UC client, gets the same TAN
// from the reader on both routes (SCardControl where the reader lists
// MCT_READERDIRECT, the FF 91 tunnel of SCardTransmit otherwise).
TEST(SecoderPcsc, Hbci4JavaGetsTheTanOnBothRoutes)
{
    for (const char* route : kRoutes) {
        SCOPED_TRACE(route);
        KeypadRig rig(route);
        rig.insert(ZsTest::TestCard::make("CARD-B"));
        const ByteArray challenge = ChipTanChallenge::build(3, "1234567", "12345", "150,00", "");
        std::string tan;
        uint32_t atc = 0;
        ASSERT_TRUE(rig.emulated().withSecoder([&](SecoderSim::SecoderModel& model) {
            tan = model.tanOf(bytesOf(challenge));
            atc = model.nextAtc("CARD-B");
        }));
        const HbciPeer::Run run = HbciPeer::chipTanTan(KeypadRig::readerNameOf(route), challenge);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Takes the last line of the output. The search starts at size - 2 to skip the final line
        // break: in "log\n123456\n", 11 characters long, it finds index 3 and the text from index
        // 4 is kept. With a single line rfind returns npos, and npos + 1 is 0, so all of it is
        // kept.
        EXPECT_EQ(run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1), tan + "\n");
        rig.emulated().withSecoder([&](SecoderSim::SecoderModel& model) {
            EXPECT_EQ(model.nextAtc("CARD-B"), atc + 1);
            ASSERT_GE(model.commands().size(), 2u);
            // The client closes with instruction 77, so the TAN command is the last but one; the
            // size check above keeps this index valid.
            const auto& tanCommand = model.commands()[model.commands().size() - 2];
            // Hex 1A is 26: the 8 bytes of fields and the 18 (hex 12) of this challenge.
            EXPECT_EQ(hexOf(tanCommand),
                      "2076000000001A0000000001000012" + challenge.toHexString() + "0000");
            EXPECT_EQ(model.commands().back()[1], 0x77);
        });
    }
}

// Below specification 1.2.0 the reader's own chipTAN probe decides, once
// per reader: the tunnel takes the probe's TAN command, the card behind a
// reader-direct route does not.
TEST(SecoderPcsc, OlderSecodersGetChipTanFromTheReadersProbeOnce)
{
    SecoderSim::SecoderInfo older = SecoderSim::SecoderInfo::secoder();
    older.versions = {"1.1.2"};
    SecoderSim::Bytes answer = older.encode();
    // A scripted answer is sent as it stands, so the status word 9000 has to be appended to the
    // encoded description.
    answer.push_back(0x90);
    answer.push_back(0x00);
    const struct {
        const char* route;
        bool chipTan;
    } cases[] = {{"chiptan", true}, {"chiptandirect", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        SecoderOnPcsc s(c.route);
        s.withModel([&](SecoderSim::SecoderModel& model) {
            // The tunnel's probe is an info command too.
            for (int i = 0; i < 3; ++i) {
                // Three answers cover the description request of each of the two applications and
                // the one info command of the tunnel's probe.
                model.scriptAnswer(0x70, answer);
            }
        });
        EXPECT_EQ(s.application->isChipTanSupported(), c.chipTan);
        EXPECT_TRUE(s.application->isSecoder2Supported());
        // A second application on the same reader has to reuse the result of the first probe.
        auto second = SecoderBaseApplication::create(s.rig.reader(), s.rig.host.container());
        EXPECT_EQ(second->isChipTanSupported(), c.chipTan);
        s.withModel([&](SecoderSim::SecoderModel& model) {
            // Two applications have asked by now, yet the tunnel shows one TAN command, not two.
            // On the direct route none reaches the reader's model.
            EXPECT_EQ(std::count_if(model.commands().begin(), model.commands().end(),
                                    [](const auto& command) { return command[1] == 0x76; }),
                      c.chipTan ? 1 : 0);
        });
    }
}
