/*
 * Drives a simulated card through the medium and checks how PINs and terminal codes are presented,
 * changed and refused. Bdb::Options fixes the card's state at the start, the host callbacks supply
 * the typed PINs, and scripted answers take the place of the card's own for a given command
 * prefix. Results are judged on two sides: by what a call returns or throws, and by the command
 * log, compared as hex text. Where a test expects an exact command list, the log is cleared after
 * the preparation, so that order has to be kept.
 */
#include "BdbCardTestBase.h"

#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/PinEgAuthenticationBlockedException.h"
#include "Common/Exceptions/PinEgAuthenticationFailureException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include <optional>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// The terminal codes a log presents, in order: "S" standard, "N"
// non-standard.
std::vector<std::string> codesPresented(const std::vector<std::string>& log,
                                        const Bdb::Options& options)
{
    std::vector<std::string> codes;
    for (const std::string& line : log) {
        // The prefix is the five-byte header of a VERIFY for reference 91 with eight bytes of
        // data. Ten hex characters make five bytes, so what follows position 10 is the code
        // itself.
        if (line.rfind("0020009108", 0) != 0) {
            continue;
        }
        const std::string code = line.substr(10);
        // A code that is neither of the two becomes "?", which no expected list contains, so it
        // fails the comparison instead of being dropped.
        codes.push_back(code == textHex(Bdb::standardCode(options))
                            ? "S"
                            : (code == textHex(kNonStandardCode) ? "N" : "?"));
    }
    return codes;
}

} // namespace

TEST_F(BdbCardTest, CodesArePaddedWithBlanksNeverCut)
{
    const auto medium = makeCard();
    // Five digits are 31 to 35 in ASCII, and three blanks (20) fill them up to eight bytes.
    EXPECT_EQ(medium->padWithSpaces(ByteArray(std::string("12345"))).toHexString(),
              "3132333435202020");
    // Nine characters stay nine. Padding does not enforce the upper limit, so a PIN that is too
    // long has to be caught by isPinValid.
    EXPECT_EQ(medium->padWithSpaces(ByteArray(std::string("123456789"))).size(), 9U);
    // Valid are five to eight characters, digits alone. The trailing blank in "1234 " shows that a
    // PIN must be checked before it is padded, since padding would add such blanks itself.
    const struct {
        const char* pin;
        bool valid;
    } cases[] = {{"1234", false},      {"12345", true},  {"12345678", true},
                 {"123456789", false}, {"12a45", false}, {"1234 ", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(medium->isPinValid(ByteArray(std::string(c.pin))), c.valid) << c.pin;
    }
    // The getter gives back completed flags, not the ones passed in: 5 (4 + 1) returns as 7
    // because bit 2 is added, while 8 comes back unchanged.
    EXPECT_EQ(makeCard(BdbCard::kDoNotTryStandardTerminalCode)->getTerminalCodeFlags(), 3);
    EXPECT_EQ(makeCard(BdbCard::kTryNonStandardTerminalCodeFirst)->getTerminalCodeFlags(), 6);
    EXPECT_EQ(makeCard(5)->getTerminalCodeFlags(), 7);
    EXPECT_EQ(makeCard(8)->getTerminalCodeFlags(), 8);
}

TEST_F(BdbCardTest, PinStateQueryTellsInitialFromSet)
{
    const auto medium = startOn();
    // The status word of a VERIFY without data carries the answer: 6985 means the PIN is still
    // initial, 6700 (wrong length) means one is set. Another status, here 6A82, must raise an
    // error and not be read as either state.
    const struct {
        uint16_t statusWord;
        int initial; // -1: CardCommandException 539
    } cases[] = {{0x6985, 1}, {0x6700, 0}, {0x6A82, -1}};
    for (const auto& c : cases) {
        card->scriptAnswer({0x00, 0x20, 0x00, 0x90}, CardSim::Response{{}, c.statusWord});
        if (c.initial < 0) {
            try {
                medium->isPinInitial();
                FAIL() << "answered";
            } catch (const CardCommandException& e) {
                EXPECT_EQ(e.getMessage(), formatMessageWithStatusText(
                                              MessageId::VerificationSignatureFailed, 0x6A82));
            }
        } else {
            EXPECT_EQ(medium->isPinInitial(), c.initial == 1);
        }
    }
    // Three queries send three commands, so the state is asked of the card each time and not
    // remembered from the query before.
    EXPECT_EQ(logStartingWith("00200090").size(), 3U);
}

TEST_F(BdbCardTest, PinStateQueryIsVerifyWithALengthByte)
{
    // No answer is scripted here; the simulated card replies from its own state, which ties the
    // status words of the previous test to real card behaviour.
    for (const bool initial : {true, false}) {
        SCOPED_TRACE(initial ? "initial" : "set");
        Bdb::Options options;
        options.initialPin = initial;
        const auto medium = startOn(options);
        EXPECT_EQ(medium->isPinInitial(), initial);
        // The closing 00 is the length byte. The comparison covers the whole command, so leaving
        // that byte out would fail here.
        EXPECT_EQ(logStartingWith("00200090"), (std::vector<std::string>{"0020009000"}));
    }
}

TEST_F(BdbCardTest, ClassIPinIsVerifiedInDfBankingWhateverIsSelected)
{
    Bdb::Options options;
    options.initialPin = false;
    const auto medium = startOn(options);
    // Moves the selection away from the banking directory, so verifyPinClassI has to select it
    // again itself before the PIN can count there.
    medium->selectMF();
    host.alwaysAnswerPin(options.pin);
    medium->verifyPinClassI(0);
    // Asks the simulated card directly, since a call that returned without presenting the PIN
    // would look like success from outside.
    EXPECT_TRUE(card->isVerified(Bdb::kPin));
}

TEST_F(BdbCardTest, InitialCardChangePinReplacesThePinAndSetsTheEgPin)
{
    // The flag changes nothing but the EG-PIN's new value, so both passes share one expected list
    // that differs in its last eight bytes.
    for (const int32_t flags : {0, BdbCard::kSetNonStandardTerminalCodeForInitialCard}) {
        SCOPED_TRACE(flags);
        // Callbacks, card and medium are made anew in each pass, so the recorded PIN requests and
        // the initial state do not carry over from the first flag to the second.
        ScriptedCallbacks fresh;
        const Bdb::Options options;
        card = Bdb::make(options);
        rig.insert(card);
        BdbCard medium(rig.reader(), fresh.container(), flags, ByteArray(kNonStandardCode));
        medium.start();
        // The initial PIN is the card's own code: the user types no
        // transport PIN, the host is asked for the new PIN alone.
        EXPECT_FALSE(medium.isTransportPinSupported());
        card->clearLog();
        fresh.answerPin("13579");
        medium.changePin();
        EXPECT_EQ(fresh.pinRequests(), (std::vector<int32_t>{PinRequest::InitialPin}));
        const std::string standard = textHex(Bdb::standardCode(options));
        const std::string egPin = flags == 0 ? standard : textHex(kNonStandardCode);
        // The order is select, state query, then two CHANGE REFERENCE DATA commands, for reference
        // 90 and then 91. Their length 10 is hex for 16 bytes: the old code of eight, then the new
        // one of eight. The old value is the standard code both times, and "13579" goes out padded
        // with three blanks.
        EXPECT_EQ(log(), (std::vector<std::string>{"00A4040C09D27600007448420110", "0020009000",
                                                   "0024009010" + standard + textHex("13579   "),
                                                   "0024009110" + standard + egPin}));
        EXPECT_FALSE(medium.isPinInitial());
        // Both codes are set: the new PIN verifies, the EG-PIN takes its code.
        fresh.answerPin("13579");
        medium.verify();
        EXPECT_TRUE(medium.verifyEgPin(
            ByteArray(flags == 0 ? Bdb::standardCode(options) : kNonStandardCode)));
    }
}

TEST_F(BdbCardTest, WrongCurrentPinOfAChangeAsksAgain)
{
    Bdb::Options options;
    options.initialPin = false;
    const auto medium = startOn(options);
    // Both answers must be queued, the wrong current PIN and the new one, because changePin
    // collects them before the card gets to refuse the first.
    host.answerPin("99999");
    host.answerPin("11111");
    try {
        medium->changePin();
        FAIL() << "changed";
    } catch (const VerificationException& e) {
        // The exception carries the kind of request to show next, so a caller can ask again with
        // the right prompt and the number of tries left.
        EXPECT_EQ(e.getPinKind(), PinRequest::CurrentPinAgain);
        EXPECT_EQ(e.getRemainingTries(), 2);
    }
    // The call itself does not ask a second time; repeating the change is left to the caller.
    EXPECT_EQ(host.pinRequests(),
              (std::vector<int32_t>{PinRequest::CurrentPin, PinRequest::NewPin}));
}

TEST_F(BdbCardTest, TerminalCodeFlagsChooseTheCodesPresented)
{
    enum Outcome { Standard, NonStandard, Failure, Blocked };
    // Bit 2 allows the non-standard code as a second choice, bit 4 puts it first, and bit 1 rules
    // out the standard code. A 63Cx moves on to the next allowed code, while 6983 ends the attempt
    // at once: flags 2 with 6983 present "S" alone, flags 6 with 63C2 and then 9000 present "N",
    // "S" and succeed with the standard code.
    const struct {
        int32_t flags;
        std::vector<uint16_t> answers;
        std::vector<std::string> presented;
        Outcome outcome;
    } cases[] = {
        {0, {0x63C2}, {"S"}, Failure},
        {0, {0x9000}, {"S"}, Standard},
        {0, {0x6983}, {"S"}, Blocked},
        {0, {0x6985}, {"S"}, Standard},
        {2, {0x63C2, 0x9000}, {"S", "N"}, NonStandard},
        {2, {0x9000}, {"S"}, Standard},
        {2, {0x6983}, {"S"}, Blocked},
        {2, {0x63C2, 0x63C1}, {"S", "N"}, Failure},
        {6, {0x9000}, {"N"}, NonStandard},
        {6, {0x63C2, 0x9000}, {"N", "S"}, Standard},
        {6, {0x63C2, 0x6983}, {"N", "S"}, Blocked},
        {6, {0x6985}, {"N"}, NonStandard},
        {3, {0x63C2}, {"N"}, Failure},
        {3, {0x9000}, {"N"}, NonStandard},
        {7, {0x63C2}, {"N"}, Failure},
        {7, {0x6983}, {"N"}, Blocked},
        {7, {0x9000}, {"N"}, NonStandard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " first " + std::to_string(c.answers[0]));
        Bdb::Options options;
        options.initialEgPin = false;
        const auto medium = startOn(options, c.flags);
        // Answers are queued in the order the codes are expected, one for each VERIFY of reference
        // 91.
        for (const uint16_t answer : c.answers) {
            card->scriptAnswer({0x00, 0x20, 0x00, 0x91}, CardSim::Response{{}, answer});
        }
        // Stays empty when the call throws, so the check of the returned value below is skipped
        // for refused cases.
        std::optional<bool> result;
        try {
            result = medium->verifyTerminalCode();
            // A normal return in a case that should have thrown is caught here, as neither handler
            // would run.
            EXPECT_NE(c.outcome, Failure);
            EXPECT_NE(c.outcome, Blocked);
        } catch (const PinEgAuthenticationBlockedException& e) {
            EXPECT_EQ(c.outcome, Blocked);
            EXPECT_EQ(e.getMessage(), formatMessage(MessageId::TerminalCodeBlockedRetryCounter0));
        } catch (const PinEgAuthenticationFailureException& e) {
            EXPECT_EQ(c.outcome, Failure);
            EXPECT_EQ(e.getMessage(), formatMessage(MessageId::VerificationTerminalCodeFailed));
        }
        if (result) {
            // 69 85 sets the initial EG-PIN and counts as the code's success.
            EXPECT_EQ(*result, c.outcome == NonStandard);
        }
        // Compares the VERIFY commands alone. The CHANGE REFERENCE DATA that follows a 6985 has
        // another prefix and is left out of the list.
        EXPECT_EQ(codesPresented(log(), options), c.presented);
    }
}

TEST_F(BdbCardTest, InitialEgPinIsSetToTheCodeTheFlagsName)
{
    for (const int32_t flags : {0, BdbCard::kSetNonStandardTerminalCodeForInitialCard}) {
        const Bdb::Options options;
        const auto medium = startOn(options, flags);
        // False tells that the standard code was the one presented. That holds for both flags,
        // even where the EG-PIN is then set to the non-standard code.
        EXPECT_TRUE(medium->verifyTerminalCode() == false);
        const std::string standard = textHex(Bdb::standardCode(options));
        EXPECT_EQ(logStartingWith("002400"),
                  (std::vector<std::string>{"0024009110" + standard +
                                            (flags == 0 ? standard : textHex(kNonStandardCode))}));
        // One VERIFY is enough: the freshly set code is not presented again to confirm it.
        EXPECT_EQ(logStartingWith("00200091").size(), 1U);
    }
}

TEST_F(BdbCardTest, WithoutTheSettingTheNonStandardCodeIsNeverPresented)
{
    // Only the non-standard code would do: 171 before any command.
    for (const int32_t flags : {1, 3, 7}) {
        // The last argument starts the medium without a non-standard code, which is the setting
        // this test is about.
        const auto medium = startOn({}, flags, false);
        EXPECT_THROW(medium->verifyTerminalCode(), PinEgAuthenticationFailureException);
        EXPECT_TRUE(log().empty());
    }
    // The standard code goes alone.
    {
        Bdb::Options options;
        options.initialEgPin = false;
        // Flags 6 would present the non-standard code first. Since it is missing, that step is
        // left out and does not count as a failure.
        const auto medium = startOn(options, 6, false);
        EXPECT_FALSE(medium->verifyTerminalCode());
        EXPECT_EQ(codesPresented(log(), options), (std::vector<std::string>{"S"}));
        // The log is not cleared in between, so the single "S" seen after this call is still the
        // earlier one: the refused change presented no code.
        EXPECT_THROW(medium->setTerminalCode(true), PinEgAuthenticationFailureException);
        EXPECT_EQ(codesPresented(log(), options), (std::vector<std::string>{"S"}));
    }
    // An initial card whose EG-PIN would take the setting keeps its PIN.
    {
        // The refusal has to come before the first CHANGE command. If it came at the EG-PIN, the
        // card would already hold a new PIN while the EG-PIN stayed initial. The queued answer is
        // not even asked for.
        const auto medium = startOn({}, BdbCard::kSetNonStandardTerminalCodeForInitialCard, false);
        host.answerPin("13579");
        EXPECT_THROW(medium->changePin(), PinEgAuthenticationFailureException);
        EXPECT_TRUE(logStartingWith("0024").empty());
        EXPECT_TRUE(medium->isPinInitial());
        EXPECT_TRUE(host.pinRequests().empty());
    }
}

TEST_F(BdbCardTest, TerminalCodeMovesBetweenTheTwoCodes)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options, BdbCard::kTryNonStandardTerminalCode);
    medium->setTerminalCode(true);
    EXPECT_TRUE(medium->verifyTerminalCode());
    medium->setTerminalCode(false);
    EXPECT_FALSE(medium->verifyTerminalCode());
    const std::string standard = textHex(Bdb::standardCode(options));
    // The first eight bytes have to be the code the card holds at that moment, so the second
    // command is the first with its halves exchanged.
    EXPECT_EQ(logStartingWith("00240091"),
              (std::vector<std::string>{"0024009110" + standard + textHex(kNonStandardCode),
                                        "0024009110" + textHex(kNonStandardCode) + standard}));
}

TEST_F(BdbCardTest, WithFlags0ABankRecordWriteIsOneVerifyAndOneUpdate)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_BNK* bnk = medium->getDF_BANKING()->getEF_BNK();
    // Changes the record in memory; clearing the log afterwards leaves just the commands of
    // writeRecord to be counted.
    bnk->setBankCode(2, ByteArray(std::string("10020030")));
    card->clearLog();
    bnk->writeRecord(2);
    const std::vector<std::string> sent = log();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].substr(0, 10), "0020009108");
    // UPDATE RECORD for record 02. In 94 the upper five bits are the short file identifier 12 hex
    // and the lower three say that the record number is given; 9A announces 154 bytes.
    EXPECT_EQ(sent[1].substr(0, 10), "00DC02949A");
}

TEST_F(BdbCardTest, NoTraceLineHoldsAPinACodeOrTheInitialPin)
{
    const Bdb::Options options;
    const auto medium = startOn(options, BdbCard::kSetNonStandardTerminalCodeForInitialCard |
                                             BdbCard::kTryNonStandardTerminalCode);
    host.answerPin("13579");
    // The first change starts from the initial PIN and needs one answer. The later one needs two,
    // the current PIN and then the new one, so both kinds of change leave their commands in the
    // trace.
    medium->changePin();
    host.answerPin("13579");
    medium->verify();
    host.answerPin("13579");
    host.answerPin("97531");
    medium->changePin();
    BdbCardDF_BANKING_EF_BNK* bnk = medium->getDF_BANKING()->getEF_BNK();
    bnk->setUserId(1, ByteArray(std::string("USER")));
    bnk->writeRecord(1);
    const std::string gdoDigits = options.cardNumber.substr(4, 5);
    // Each value is searched for as plain text and as hex, because a trace line may show a
    // command's bytes or a readable message.
    const std::vector<std::string> secrets{
        "13579",          "97531",          kNonStandardCode,          gdoDigits,
        textHex("13579"), textHex("97531"), textHex(kNonStandardCode), textHex(gdoDigits)};
    const std::vector<std::string> lines = rig.traceLines();
    // Without this check an empty trace would pass the loop below without testing anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}
