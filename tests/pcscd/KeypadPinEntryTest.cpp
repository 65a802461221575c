#include "KeypadRig.h"

#include "CardCommon/CardBaseFunctions.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "support/ExceptionMessage.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

using namespace SecurityApi;
using CardSim::Bytes;
using ZsTest::KeypadRig;
namespace Apdu = SecurityApi::CardBaseFunctions;

namespace {

constexpr int32_t kBinary = 0;
constexpr int32_t kBcd = 1;
constexpr int32_t kAscii = 2;
constexpr int32_t kBlock = 3;
// PIN objects added to the test card: the card PIN "4711" as packed BCD
// digits and as binary digit values.
constexpr uint8_t kBcdPinReference = 0x83;
constexpr uint8_t kBinaryPinReference = 0x84;

Bytes bytesOf(const ByteArray& bytes)
{
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

Bytes hex(const char* text)
{
    return bytesOf(ByteArray::fromHex(text));
}

// The test card in the rig's slot, the reader connected to it (keypad and
// features known) and the card's log emptied.
std::shared_ptr<CardSim::SimulatedCard> startCard(KeypadRig& rig)
{
    auto card = ZsTest::TestCard::make("CARD-A");
    card->addPin(kBcdPinReference, {{0x47, 0x11}, false, 3, 3, {}});
    card->addPin(kBinaryPinReference, {{4, 7, 1, 1}, false, 3, 3, {}});
    rig.insert(card);
    rig.pcscReader().initializeOnce();
    rig.pcscReader().connect();
    card->clearLog();
    return card;
}

ByteArray filled(const char* header, uint32_t filler)
{
    ByteArray command = ByteArray::fromHex(header);
    for (uint32_t i = 0; i < filler; ++i) {
        command.append(0xFF);
    }
    return command;
}

// Name and message of what a call raised; empty when it returned.
std::pair<std::string, std::string> failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const BaseException& e) {
        return {e.getName(), e.getMessage()};
    }
    return {};
}

std::string withoutBlanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

// The structures of the Part 10 features, byte for byte as they reach the
// reader, and the commands the keypad made of them for the card.
TEST(KeypadPinEntry, VerifyStructuresArriveByteForByte)
{
    KeypadRig rig("direct");
    auto card = startCard(rig);
    PCSCCardReader& reader = rig.pcscReader();

    rig.scriptKeypad({ZsTest::TestCard::kCardPin, "", 0});
    const ByteArray ascii = filled("0020008108", 8);
    // The card compares the bytes as sent: the filler after the PIN makes
    // them differ, and its retry counter comes back as the answer.
    EXPECT_EQ(reader.verifyPinClass2AndUp(ascii, 4, 8, 0, kAscii, "", 0).getStatusWord(), 0x63C2);
    Bytes expected = hex("000F82000008040201070400000000"
                         "0D000000");
    const Bytes command = bytesOf(ascii);
    expected.insert(expected.end(), command.begin(), command.end());
    ASSERT_EQ(rig.emulated().structures().size(), 1u);
    EXPECT_EQ(rig.emulated().structures()[0], expected);
    EXPECT_EQ(rig.emulated().keypadCommands().back(), hex("002000810834373131FFFFFFFF"));

    rig.scriptKeypad({ZsTest::TestCard::kDigitPin, "", 0});
    EXPECT_EQ(reader.verifyPinClass2AndUp(filled("0020008208", 8), 4, 8, 0, kBlock, "", 0)
                  .getStatusWord(),
              0x9000);
    const Bytes block = rig.emulated().structures()[1];
    EXPECT_EQ(Bytes(block.begin() + 2, block.begin() + 5), hex("894704"));
    EXPECT_EQ(block[19 + 5], 0x20);
    EXPECT_EQ(rig.emulated().keypadCommands().back(), hex("002000820826246813FFFFFFFF"));
}

// A PIN typed on the keypad, in each PIN type, is what the card compares.
TEST(KeypadPinEntry, EachPinFormatIsVerifiedByTheCard)
{
    const struct {
        int32_t format;
        uint8_t reference;
        const char* pin;
    } cases[] = {
        {kBinary, kBinaryPinReference, ZsTest::TestCard::kCardPin},
        {kBcd, kBcdPinReference, ZsTest::TestCard::kCardPin},
        {kAscii, ZsTest::TestCard::kCardPinReference, ZsTest::TestCard::kCardPin},
        {kBlock, ZsTest::TestCard::kDigitPinReference, ZsTest::TestCard::kDigitPin},
    };
    for (const char* profile : {"direct", "startfinish", "tunnel", "t0"}) {
        KeypadRig rig(profile);
        auto card = startCard(rig);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(profile) + " format " + std::to_string(k.format));
            rig.scriptKeypad({k.pin, "", 0});
            const ByteArray command =
                k.format == kBlock ? filled("0020008208", 8) : Apdu::verifyApdu(k.reference, {});
            EXPECT_EQ(rig.pcscReader()
                          .verifyPinClass2AndUp(command, 4, 8, 0, k.format, "", 0)
                          .getStatusWord(),
                      0x9000);
            EXPECT_EQ(card->triesLeft(k.reference), 3);
        }
        if (std::string(profile) == "t0") {
            const auto lines = rig.traceLines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("T=0") != std::string::npos;
            }));
        }
    }
}

// A change with format-2 blocks: the KOBIL reader is given offsets one
// further on, and on each reader the card takes the change.
TEST(KeypadPinEntry, ChangeStructuresFollowTheManufacturer)
{
    const struct {
        const char* profile;
        uint8_t oldOffset;
        uint8_t newOffset;
    } cases[] = {{"direct", 0, 8}, {"kobil", 1, 9}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.profile);
        KeypadRig rig(k.profile);
        auto card = startCard(rig);
        rig.scriptKeypad({ZsTest::TestCard::kDigitPin, "13579", 0});
        const ByteArray command =
            Apdu::changeReferenceDataFormat2Apdu(ZsTest::TestCard::kDigitPinReference, "", "");
        EXPECT_EQ(rig.pcscReader()
                      .modifyPinClass2AndUp(command, 4, 12, 0, 8, kBlock, "", 1, 2, 3)
                      .getStatusWord(),
                  0x9000);
        const Bytes s = rig.emulated().structures().back();
        EXPECT_EQ(Bytes(s.begin(), s.begin() + 24),
                  (Bytes{0x00, 0x0F, 0x89, 0x46, 0x04, k.oldOffset, k.newOffset, 0x0C,
                         0x04, 0x03, 0x02, 0x03, 0x07, 0x04,        0x01,        0x02,
                         0x03, 0x00, 0x00, 0x00, 0x15, 0x00,        0x00,        0x00}));
        EXPECT_EQ(card->transmit(bytesOf(Apdu::verifyFormat2Apdu(
                                     ZsTest::TestCard::kDigitPinReference, "13579")))
                      .statusWord,
                  0x9000);
    }
}

// Only the new PIN is typed: the command brings the current one, and it
// reaches no trace line in any form, on each route.
TEST(KeypadPinEntry, NewPinOnlyChangeKeepsTheCurrentPinOutOfTheTrace)
{
    for (const char* profile : {"direct", "startfinish", "tunnel"}) {
        SCOPED_TRACE(profile);
        KeypadRig rig(profile);
        auto card = startCard(rig);
        rig.scriptKeypad({"", "8642", 0});
        const ByteArray command = Apdu::changeReferenceDataApdu(
            ZsTest::TestCard::kCardPinReference,
            ByteArray(std::string_view(ZsTest::TestCard::kCardPin)), ByteArray());
        const size_t mark = rig.host.statuses().size();
        EXPECT_EQ(rig.pcscReader()
                      .modifyPinClass2AndUpWithFormat(command, 4, 4, 4, kAscii, "", 1, 2)
                      .getStatusWord(),
                  0x9000);
        const Bytes s = rig.emulated().structures().back();
        EXPECT_EQ(s[9], 0x01);                                           // bConfirmPIN
        EXPECT_EQ(s[11], 0x02);                                          // bNumberMessage
        EXPECT_EQ(Bytes(s.begin() + 14, s.begin() + 17), hex("010200")); // bMsgIndex1-3
        EXPECT_EQ(card->transmit(bytesOf(Apdu::verifyApdu(ZsTest::TestCard::kCardPinReference,
                                                          ByteArray(std::string_view("8642")))))
                      .statusWord,
                  0x9000);
        if (std::string(profile) == "startfinish") {
            const std::vector<int32_t> statuses(rig.host.statuses().begin() +
                                                    static_cast<ptrdiff_t>(mark),
                                                rig.host.statuses().end());
            EXPECT_EQ(statuses, (std::vector<int32_t>{MediaStatus::ReaderPinChangeCurrentPin,
                                                      MediaStatus::ReaderPinChangeNewPin,
                                                      MediaStatus::ReaderPinChangeRepeatPin,
                                                      MediaStatus::ReaderPinChangeEnd}));
        }
        const std::string pinHex =
            ByteArray(std::string_view(ZsTest::TestCard::kCardPin)).toHexString();
        for (const std::string& line : rig.traceLines()) {
            const std::string flat = withoutBlanks(line);
            EXPECT_EQ(flat.find(pinHex), std::string::npos) << line;
            EXPECT_EQ(line.find(ZsTest::TestCard::kCardPin), std::string::npos) << line;
        }
    }
}

// What the reader answers itself becomes the exception of its meaning, in
// each route; the card's own answers come back to the caller.
TEST(KeypadPinEntry, ReaderEndingsBecomeExceptions)
{
    const struct {
        uint16_t status;
        bool change;
        const char* name;
        MessageId message;
    } cases[] = {
        {0x6400, false, "TimeoutException", MessageId::CardReaderTimeout},
        {0x6F0C, true, "TimeoutException", MessageId::CardReaderTimeout},
        {0x6401, false, "PasswordAbortException", MessageId::UserCancelledTransaction},
        {0x6F01, true, "PasswordAbortException", MessageId::UserCancelledTransaction},
        {0x6B80, false, "ParameterException",
         MessageId::TransmissionSecoderCommandCardReaderFailed},
        {0x6402, true, "NewPinNotWellDefinedException", MessageId::NewPinNotUnique},
        {0x6402, false, "InitMediaException", MessageId::NoChipcardInserted},
        {0x6700, true, "PasswordLengthException", MessageId::InvalidPinLength},
        {0x6403, false, "InitMediaException", MessageId::NoChipcardInserted},
    };
    for (const char* profile : {"direct", "startfinish", "tunnel"}) {
        KeypadRig rig(profile);
        auto card = startCard(rig);
        PCSCCardReader& reader = rig.pcscReader();
        const ByteArray verify = Apdu::verifyApdu(ZsTest::TestCard::kCardPinReference, {});
        const ByteArray change =
            Apdu::changeReferenceDataApdu(ZsTest::TestCard::kCardPinReference, {}, {});
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(profile) + " " + std::to_string(k.status));
            rig.scriptKeypad({"", "", k.status});
            const auto failure = failureOf([&] {
                if (k.change) {
                    reader.modifyPinClass2AndUp(change, 4, 4, 0, 4, kAscii, "", 0, 0, 0);
                } else {
                    reader.verifyPinClass2AndUp(verify, 4, 8, 0, kAscii, "", 0);
                }
            });
            EXPECT_EQ(failure.first, k.name);
            EXPECT_EQ(failure.second, formatMessage(k.message));
        }
        // The card's answers: a wrong PIN gives the retry counter, a
        // blocked PIN the blocked exception.
        rig.scriptKeypad({"0000", "", 0});
        EXPECT_EQ(reader.verifyPinClass2AndUp(verify, 4, 8, 0, kAscii, "", 0).getStatusWord(),
                  0x63C2);
        rig.scriptKeypad({"0000", "", 0});
        rig.scriptKeypad({"0000", "", 0});
        reader.verifyPinClass2AndUp(verify, 4, 8, 0, kAscii, "", 0);
        EXPECT_EQ(
            failureOf([&] { reader.verifyPinClass2AndUp(verify, 4, 8, 0, kAscii, "", 0); }).first,
            "AuthenticationBlockedException");
    }
}

// Cancel while the current PIN is typed: the later phases are skipped, the
// end is still reported and the finish command still sent.
TEST(KeypadPinEntry, CancelInTheFirstKeyPhaseStillFinishes)
{
    KeypadRig rig("startfinish");
    startCard(rig);
    rig.scriptKeypad({"", "", 0x6401});
    const size_t mark = rig.host.statuses().size();
    const ByteArray change =
        Apdu::changeReferenceDataApdu(ZsTest::TestCard::kCardPinReference, {}, {});
    EXPECT_EQ(ZsTest::messageOf<PasswordAbortException>([&] {
                  rig.pcscReader().modifyPinClass2AndUp(change, 4, 8, 0, 4, kAscii, "", 0, 0, 0);
              }),
              formatMessage(MessageId::UserCancelledTransaction));
    const std::vector<int32_t> statuses(rig.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                                        rig.host.statuses().end());
    EXPECT_EQ(statuses, (std::vector<int32_t>{MediaStatus::ReaderPinChangeCurrentPin,
                                              MediaStatus::ReaderPinChangeEnd}));
    const auto codes = rig.emulated().controlCodes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 3], PcscDriver::controlCodeOf(PcscDriver::kModifyPinStart));
    EXPECT_EQ(codes[codes.size() - 2], PcscDriver::controlCodeOf(PcscDriver::kGetKeyPressed));
    EXPECT_EQ(codes.back(), PcscDriver::controlCodeOf(PcscDriver::kModifyPinFinish));
}

// A watchdog against a hang only: far above any honest run on a loaded
// machine, and still well below the default key-wait limit that a reader
// ignoring the one set here would wait for.
constexpr std::chrono::seconds kKeyWaitWatchdog{120};
static_assert(PCSCCardReader::kDefaultKeyWaitLimit > 2 * kKeyWaitWatchdog);

// A keypad that never reports a key ends as a reader time-out once the
// key-wait limit is over.
TEST(KeypadPinEntry, SilentKeypadEndsAsTimeout)
{
    KeypadRig rig("startfinish");
    startCard(rig);
    rig.emulated().keepKeysSilent(true);
    rig.pcscReader().setKeyWaitLimit(std::chrono::milliseconds(100));
    rig.scriptKeypad({ZsTest::TestCard::kCardPin, "", 0});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ZsTest::messageOf<TimeoutException>([&] {
                  rig.pcscReader().verifyPinClass2AndUp(
                      Apdu::verifyApdu(ZsTest::TestCard::kCardPinReference, {}), 4, 8, 0, kAscii,
                      "", 0);
              }),
              formatMessage(MessageId::CardReaderTimeout));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kKeyWaitWatchdog);
}

// Refusals before anything reaches the reader.
TEST(KeypadPinEntry, BadArgumentsAndReadersWithoutKeypadAreRefused)
{
    {
        KeypadRig rig("nokey");
        startCard(rig);
        const ByteArray verify = Apdu::verifyApdu(ZsTest::TestCard::kCardPinReference, {});
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] {
                      rig.pcscReader().verifyPinClass2AndUp(verify, 4, 8, 0, kAscii, "", 0);
                  }),
                  formatMessage(MessageId::CardReaderDoesNotSupportPinVerification));
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] {
                      rig.pcscReader().modifyPinClass2AndUp(verify, 4, 8, 0, 4, kAscii, "", 0, 0,
                                                            0);
                  }),
                  formatMessage(MessageId::CardReaderDoesNotSupportPinModification));
    }
    KeypadRig rig("direct");
    startCard(rig);
    PCSCCardReader& reader = rig.pcscReader();
    const ByteArray verify = Apdu::verifyApdu(ZsTest::TestCard::kCardPinReference, {});
    const struct {
        std::function<void()> call;
        MessageId message;
    } cases[] = {
        {[&] { reader.verifyPinClass2AndUp(verify, 16, 8, 0, kAscii, "", 0); },
         MessageId::InvalidMinimumPinLength},
        {[&] { reader.verifyPinClass2AndUp(verify, 4, 0xFF, 0, kAscii, "", 0); },
         MessageId::InvalidMaximumPinLength},
        {[&] { reader.verifyPinClass2AndUp(verify, 4, 8, 16, kAscii, "", 0); },
         MessageId::InvalidPinPosition},
        {[&] { reader.verifyPinClass2AndUp(filled("0020008200", 0), 4, 8, 0, kBlock, "", 0); },
         MessageId::InvalidValueNewPinPositionInvalidCommand},
        {[&] { reader.modifyPinClass2AndUp(verify, 4, 8, 0, 0xFF, kBlock, "", 0, 0, 0); },
         MessageId::InvalidValueNewPinPositionInvalidCommand},
        {[&] {
             reader.modifyPinClass2AndUp(filled("0024008208", 8), 4, 8, 8, 0, kBlock, "", 0, 0, 0);
         },
         MessageId::InvalidValueOldPinPositionInvalidCommand},
        {[&] {
             reader.modifyPinClass2AndUp(filled("0024008208", 8), 4, 8, 0, 8, kBlock, "", 0, 0, 0);
         },
         MessageId::InvalidValueNewPinPositionInvalidCommand},
        // A template whose structure would not fit the one length byte of
        // the tunnel or the reader's buffer.
        {[&] { reader.verifyPinClass2AndUp(filled("00200081FF", 0xFF), 4, 8, 0, kAscii, "", 0); },
         MessageId::DataDoesNotFitIntoActualByteArray},
        {[&] {
             reader.modifyPinClass2AndUp(filled("00240081F0", 0xF0), 4, 8, 0, 4, kAscii, "", 0, 0,
                                         0);
         },
         MessageId::DataDoesNotFitIntoActualByteArray},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ZsTest::messageOf<ParameterException>(k.call), formatMessage(k.message));
    }
    EXPECT_TRUE(rig.emulated().structures().empty());
}

// The tunnel command gives the structure's length one byte: a structure
// that fits the reader's buffer but not that byte goes by SCardControl on
// a reader with the features and is refused on a tunnel reader.
TEST(KeypadPinEntry, TunnelRefusesStructuresBeyondItsLengthByte)
{
    const ByteArray command = filled("00200081EB", 0xEB); // 240 bytes: a structure of 259
    {
        KeypadRig rig("direct");
        startCard(rig);
        EXPECT_EQ(ZsTest::messageOf<TimeoutException>([&] {
                      rig.pcscReader().verifyPinClass2AndUp(command, 4, 8, 0, kAscii, "", 0);
                  }),
                  formatMessage(MessageId::CardReaderTimeout));
        EXPECT_EQ(rig.emulated().structures().back().size(), 259u);
    }
    KeypadRig rig("tunnel");
    startCard(rig);
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  [&] { rig.pcscReader().verifyPinClass2AndUp(command, 4, 8, 0, kAscii, "", 0); }),
              formatMessage(MessageId::DataDoesNotFitIntoActualByteArray));
    EXPECT_TRUE(rig.emulated().structures().empty());
}

// The key phases of a change follow the keys the reader reports: keys
// that are not an ending are polled past, a correction ends the phase like
// a cancel, and the reader's answer to the finish decides.
TEST(KeypadPinEntry, KeyPhasesFollowTheReportedKeys)
{
    using Statuses = std::vector<int32_t>;
    const struct {
        std::vector<uint8_t> keys;
        Statuses statuses;
    } cases[] = {
        {{0x00, 0x2B, 0x2B, 0x0D, 0x08, 0x0D, 0x0D},
         {MediaStatus::ReaderPinChangeCurrentPin, MediaStatus::ReaderPinChangeNewPin,
          MediaStatus::ReaderPinChangeRepeatPin, MediaStatus::ReaderPinChangeEnd}},
        {{0x0D, 0x0E},
         {MediaStatus::ReaderPinChangeCurrentPin, MediaStatus::ReaderPinChangeNewPin,
          MediaStatus::ReaderPinChangeEnd}},
        {{0x40}, {MediaStatus::ReaderPinChangeCurrentPin, MediaStatus::ReaderPinChangeEnd}},
    };
    KeypadRig rig("startfinish");
    auto card = startCard(rig);
    const ByteArray change =
        Apdu::changeReferenceDataApdu(ZsTest::TestCard::kCardPinReference, {}, {});
    for (const auto& k : cases) {
        rig.emulated().scriptKeys(k.keys);
        rig.scriptKeypad({ZsTest::TestCard::kCardPin, ZsTest::TestCard::kCardPin, 0});
        const size_t mark = rig.host.statuses().size();
        EXPECT_EQ(rig.pcscReader()
                      .modifyPinClass2AndUp(change, 4, 4, 0, 4, kAscii, "", 0, 0, 0)
                      .getStatusWord(),
                  0x9000);
        EXPECT_EQ(Statuses(rig.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                           rig.host.statuses().end()),
                  k.statuses);
    }
}
