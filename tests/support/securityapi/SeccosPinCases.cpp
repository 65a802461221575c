/*
 * Holds a table of PIN scenarios for SeccosCard and the runner that plays one of them against a
 * simulated card. The runner adapts the card options, starts a PinRun, queues the entries, runs
 * the operation and then compares the exception, statuses, host requests and keypad message
 * indices with the case. PinRun ties the reader rig, the scripted host, the card and the medium
 * together, and its start() must come before a script or check uses the card or medium. Host cases
 * take their entries from ScriptedCallbacks and keypad cases from the rig, so the script must fit
 * the entry mode.
 */
#include "support/SeccosPinCases.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SecurityApi;
using CardSim::Bytes;

namespace ZsTest {

namespace {

namespace Image = SeccosImage;

std::string hexOf(const Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

Bytes hex(const std::string& text)
{
    const ByteArray bytes = ByteArray::fromHex(text);
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

} // namespace

// The mode is set for both kinds of case, so one left by an earlier run on the same rig does not
// carry over.
PinRun::PinRun(CardReaderRig& rigUnderTest, bool keypad) : rig(rigUnderTest)
{
    rig.reader()->setPinEntryMode(keypad ? AbstractCardReader::kPinOnKeypad
                                         : AbstractCardReader::kPinOnPc);
}

void PinRun::start(const Image::Options& options)
{
    card = Image::make(options);
    rig.insert(card);
    medium = std::make_unique<SeccosCard>(rig.reader(), host.container(), true, "card PIN",
                                          "signature PIN", "TAN PIN", "card PUK", "signature PUK");
    medium->start();
    // Drops the commands of the start itself, so that sent() and the log checks judge only what
    // comes afterwards.
    card->clearLog();
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test:
// 0020 finds a VERIFY with any parameters. The prefix must be written as toHexString writes its
// digits.
bool PinRun::sent(const std::string& prefix) const
{
    return std::any_of(card->log().begin(), card->log().end(),
                       [&](const Bytes& command) { return hexOf(command).rfind(prefix, 0) == 0; });
}

namespace {

// The getter is read from each concrete exception type, so the types are tried in turn and others
// give 0. In the cases below 1 is the card PIN, 2 the signature PIN, 3 the TAN PIN, 4 the card PUK
// and 5 the signature PUK.
int32_t pinKindOf(const BaseException& e)
{
    if (const auto* v = dynamic_cast<const VerificationException*>(&e)) {
        return v->getPinKind();
    }
    if (const auto* b = dynamic_cast<const AuthenticationBlockedException*>(&e)) {
        return b->getPinKind();
    }
    if (const auto* i = dynamic_cast<const PasswordInvalidException*>(&e)) {
        return i->getPinKind();
    }
    if (const auto* l = dynamic_cast<const PasswordLengthException*>(&e)) {
        return l->getPinKind();
    }
    if (const auto* p = dynamic_cast<const InitialPasswordException*>(&e)) {
        return p->getPinKind();
    }
    return 0;
}

// The statuses of the PIN loops and initial-PIN checks, without the
// per-command ones.
std::vector<int32_t> pinStatuses(const std::vector<int32_t>& statuses)
{
    std::vector<int32_t> kept;
    for (const int32_t status : statuses) {
        if (status != MediaStatus::PinEntryAtReader) {
            kept.push_back(status);
        }
    }
    return kept;
}

// A wrong PUK costs one of its tries, which the medium keeps as the last
// retry counter; the card PIN is not asked for and nothing is changed.
template <uint8_t reference> void checkWrongPuk(PinRun& r)
{
    // The signature PIN is local to DF_SIG and must be looked up there; the card PIN is looked up
    // without a DF.
    const std::optional<uint16_t> df = reference == Image::kSignaturePinReference
                                           ? std::optional<uint16_t>(Image::kDfSig)
                                           : std::nullopt;
    // One wrong entry takes the PUK from 3 tries to 2, while the PIN's own counter keeps its 3.
    EXPECT_EQ(r.card->pukTriesLeft(reference, df), 2);
    EXPECT_EQ(r.card->triesLeft(reference, df), 3);
    EXPECT_EQ(r.medium->getLastRetryCounter(), 2);
    EXPECT_FALSE(r.sent("0020000308"));
}

void keep(Image::Options&) {}
void none(PinRun&) {}
// With a single try the first wrong PIN already blocks, so the blocked cases need just one
// scripted entry.
void oneTry(Image::Options& o)
{
    o.tries = 1;
}

} // namespace

const std::vector<PinCase>& seccosPinCases()
{
    // Entries are filled by position: name, keypad mode, options change, script, operation,
    // expected exception name and PIN kind, statuses, PIN requests, medium requests, keypad
    // message indices, final check and an optional message. An empty exception name expects
    // success, and without a message the text is not compared. A new field in the middle would
    // shift every entry.
    static const std::vector<PinCase> cases = {
        {"card PIN wrong then right",
         false,
         keep,
         [](PinRun& r) {
             // The card holds 13572468, so the first entry costs a try and the second restores the
             // counter to 3. The host sees request 0, then 1 for the repeat. Status 3800004 opens
             // the entry and 3800005 follows success; it is missing from the card PIN cases that
             // end in an exception.
             r.host.answerPin("99999999");
             r.host.answerPin("13572468");
         },
         [](SeccosCard& c) { c.verify(); },
         "",
         0,
         {3800004, 3800005},
         {0, 1},
         {},
         {},
         [](PinRun& r) { EXPECT_EQ(r.medium->getPinRetryCounter(), 3); }},
        {"card PIN wrong then right on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // The keypad takes the entries from the rig, so the host gets no PIN requests but the
             // medium requests 0, 1, 0. The empty second text means that no new PIN is entered;
             // the change and reset cases fill it.
             r.rig.scriptKeypad({"99999999", "", 0});
             r.rig.scriptKeypad({"13572468", "", 0});
         },
         [](SeccosCard& c) { c.verify(); },
         "",
         0,
         {3800004, 3800005},
         {},
         {0, 1, 0},
         {{0}, {0}},
         none},
        {"card PIN blocked",
         false,
         oneTry,
         [](PinRun& r) { r.host.answerPin("99999999"); },
         [](SeccosCard& c) { c.verify(); },
         std::string(AuthenticationBlockedException::Name),
         1,
         {3800004},
         {0},
         {},
         {},
         none},
        {"signature PIN blocked",
         false,
         oneTry,
         [](PinRun& r) { r.host.answerPin("000000"); },
         [](SeccosCard& c) {
             // The signature PIN belongs to DF_SIG, so the application is selected before the PIN
             // is verified.
             c.selectDF_SIG();
             c.verifyDigitalPin();
         },
         std::string(AuthenticationBlockedException::Name),
         2,
         {3800008},
         {4},
         {},
         {},
         none},
        {"TAN PIN blocked",
         false,
         oneTry,
         [](PinRun& r) { r.host.answerPin("0000"); },
         [](SeccosCard& c) { c.verifyTanPin(); },
         std::string(AuthenticationBlockedException::Name),
         3,
         {3800012},
         {12},
         {},
         {},
         none},
        {"signature PIN wrong then right on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // The same course as for the card PIN with codes of its own: requests 4 and 5 in
             // place of 0 and 1, statuses 3800008 and 3800009 in place of 3800004 and 3800005.
             r.rig.scriptKeypad({"000000", "", 0});
             r.rig.scriptKeypad({"246810", "", 0});
         },
         [](SeccosCard& c) {
             c.selectDF_SIG();
             c.verifyDigitalPin();
         },
         "",
         0,
         {3800008, 3800009},
         {},
         {4, 5, 4},
         {{0}, {0}},
         none},
        {"transport card PIN changed during 3800014",
         false,
         keep,
         [](PinRun& r) {
             // The host changes the transport PIN when told of it: the card
             // answers the first test as a transport PIN, the second as its
             // own changed one.
             r.card->scriptAnswer(hex("00200003"), {{}, 0x63D3});
             // The options leave the transport state off, so the card accepts this PIN as it
             // stands and one request is enough.
             r.host.answerPin("13572468");
         },
         [](SeccosCard& c) { c.verify(); },
         "",
         0,
         {3800004, 3800014, 3800005},
         {0},
         {},
         {},
         [](PinRun& r) {
             EXPECT_TRUE(r.sent("00A4040C09D2760000254E500100")); // the application again
             EXPECT_EQ(r.medium->getSelectedApplication(), SeccosCard::StdApplication);
         }},
        {"transport card PIN unchanged",
         false,
         [](Image::Options& o) { o.transportCardPin = true; },
         none,
         [](SeccosCard& c) { c.verify(); },
         std::string(InitialPasswordException::Name),
         1,
         {3800004, 3800014},
         {},
         {},
         {},
         none},
        {"transport card PIN on SECCOS 5",
         false,
         [](Image::Options& o) {
             // The generation goes into byte 23 of the medium id. For 5 the medium leaves out the
             // initial test, so the entered PIN goes straight to the card, and the case ends in a
             // command exception and not in InitialPasswordException.
             o.transportCardPin = true;
             o.generation = 5;
         },
         [](PinRun& r) { r.host.answerPin("13572468"); },
         [](SeccosCard& c) { c.verify(); },
         "CardCommandOrCardPinException",
         0,
         {3800004},
         {0},
         {},
         {},
         [](PinRun& r) {
             // Compares whole commands, because 00200003 without length and data is the initial
             // test. The prefix match of sent() would also find the real verification, which
             // begins 0020000308.
             for (const Bytes& command : r.card->log()) {
                 EXPECT_NE(hexOf(command), "00200003"); // no initial test
             }
         }},
        {"transport signature PIN",
         false,
         [](Image::Options& o) { o.transportSignaturePin = true; },
         none,
         [](SeccosCard& c) {
             // No PIN is scripted: the initial test ends the operation before an entry is asked
             // for, which keeps the list of PIN requests empty.
             c.selectDF_SIG();
             c.verifyDigitalPin();
         },
         std::string(InitialPasswordException::Name),
         2,
         {3800008, 3800015},
         {},
         {},
         {},
         none},
        {"6A 80 to a host TAN PIN",
         false,
         keep,
         [](PinRun& r) {
             // The PIN 5678 is the right one, so the exception comes from the scripted status word
             // alone. Unlike the card PIN in the next case, the TAN PIN is not asked for again.
             r.card->scriptAnswer(hex("00200080"), {{}, 0x6A80});
             r.host.answerPin("5678");
         },
         [](SeccosCard& c) { c.verifyTanPin(); },
         "CardCommandException",
         0,
         {3800012},
         {12},
         {},
         {},
         none},
        {"6A 80 to a host card PIN asks again",
         false,
         keep,
         [](PinRun& r) {
             // The length byte 08 is part of the scripted command, so the answer is meant for the
             // entered PIN and not for the empty initial test 00200003. The same PIN then succeeds
             // at the second entry.
             r.card->scriptAnswer(hex("0020000308"), {{}, 0x6A80});
             r.host.answerPin("13572468");
             r.host.answerPin("13572468");
         },
         [](SeccosCard& c) { c.verify(); },
         "",
         0,
         {3800004, 3800005},
         {0, 1},
         {},
         {},
         none},
        {"card PIN changed on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // The index is not used as it stands: 25 leads to the messages 20, 21 and 22.
             r.medium->setCardPinMessageIndex(0x25);
             r.rig.scriptKeypad({"13572468", "24681357", 0});
         },
         [](SeccosCard& c) { c.changePin(); },
         "",
         0,
         {},
         {},
         {0},
         {{0x20, 0x21, 0x22}},
         [](PinRun& r) {
             // Proves the change at the card itself: the new PIN 24681357 is sent as its eight
             // ASCII digits 32 34 36 38 31 33 35 37.
             EXPECT_EQ(r.card->transmit(hex("00200003083234363831333537")).statusWord, 0x9000);
         }},
        {"card PIN changed on the keypad to six digits",
         true,
         keep,
         [](PinRun& r) {
             // The new PIN is shorter than the old one. No message index is set, so the messages
             // are 0, 1 and 2.
             r.rig.scriptKeypad({"13572468", "246813", 0});
         },
         [](SeccosCard& c) { c.changePin(); },
         "",
         0,
         {},
         {},
         {0},
         {{0, 1, 2}},
         [](PinRun& r) {
             // Length 06 and six ASCII digits: the card takes the short PIN without filler bytes.
             EXPECT_EQ(r.card->transmit(hex("0020000306323436383133")).statusWord, 0x9000);
         }},
        {"card PIN reset on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // A reset takes the PUK as its first entry. With an index set, the first message is
             // then 03 where a change has 20, while 21 and 22 stay the same.
             r.medium->setCardPinMessageIndex(0x25);
             r.rig.scriptKeypad({"11223344", "24681357", 0});
         },
         [](SeccosCard& c) { c.resetPinRetryCounter(); },
         "",
         0,
         {},
         {},
         {14},
         {{0x03, 0x21, 0x22}},
         none},
        {"card PIN reset on the keypad, index 0",
         true,
         keep,
         [](PinRun& r) {
             // Without an index the reset has no special first message: 0, 1 and 2, as for a
             // change.
             r.rig.scriptKeypad({"11223344", "24681357", 0});
         },
         [](SeccosCard& c) { c.resetPinRetryCounter(); },
         "",
         0,
         {},
         {},
         {14},
         {{0, 1, 2}},
         none},
        {"signature PIN changed on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // The signature PIN has a message index of its own; 40 leads to 40, 41 and 42.
             r.medium->setSignaturePinMessageIndex(0x40);
             r.rig.scriptKeypad({"246810", "135791", 0});
         },
         [](SeccosCard& c) { c.changeDigitalPin(); },
         "",
         0,
         {},
         {},
         {4},
         {{0x40, 0x41, 0x42}},
         [](PinRun& r) {
             // The signature PIN goes out in format 2: 26 for six digits, then 13 57 91, then FF
             // up to eight bytes.
             EXPECT_EQ(r.card->transmit(hex("002000810826135791FFFFFFFF")).statusWord, 0x9000);
         }},
        {"signature PIN reset with a one-byte EF_RCD",
         false,
         [](Image::Options& o) { o.signaturePukRecord = {0x01}; },
         none,
         [](SeccosCard& c) { c.resetDigitalPinRetryCounter(); },
         "NotSupportedException",
         0,
         {},
         {},
         {},
         {},
         [](PinRun& r) { EXPECT_FALSE(r.sent("002C")); }},
        {"card PIN changed on the host",
         false,
         keep,
         [](PinRun& r) {
             // The current PIN answers request 0 and the new one request 3.
             r.host.answerPin("13572468");
             r.host.answerPin("24681357");
         },
         [](SeccosCard& c) { c.changePin(); },
         "",
         0,
         {},
         {0, 3},
         {},
         {},
         [](PinRun& r) {
             EXPECT_EQ(r.card->transmit(hex("00200003083234363831333537")).statusWord, 0x9000);
         }},
        {"wrong current card PIN on change",
         false,
         keep,
         [](PinRun& r) {
             // Both entries are collected before the card judges the first, so the new PIN must be
             // scripted although the change fails.
             r.host.answerPin("wrong");
             r.host.answerPin("24681357");
         },
         [](SeccosCard& c) { c.changePin(); },
         std::string(VerificationException::Name),
         1,
         {},
         {0, 3},
         {},
         {},
         none},
        {"signature PIN reset on the host",
         false,
         keep,
         [](PinRun& r) {
             // Selects DF_SIG and spends one try with the wrong PIN 000000, so that the check for
             // 3 tries after the reset shows a restored counter and not an untouched one.
             r.card->transmit(hex("00A4040C06D27600006601"));
             r.card->transmit(hex("002000810826000000FFFFFFFF"));
             // The PUK answers request 15 and the new PIN request 6.
             r.host.answerPin("13579024");
             r.host.answerPin("112233");
         },
         [](SeccosCard& c) { c.resetDigitalPinRetryCounter(); },
         "",
         0,
         {},
         {15, 6},
         {},
         {},
         [](PinRun& r) {
             EXPECT_EQ(r.card->triesLeft(Image::kSignaturePinReference, Image::kDfSig), 3);
             EXPECT_EQ(r.card->transmit(hex("002000810826112233FFFFFFFF")).statusWord, 0x9000);
         }},
        {"wrong card PUK on the host",
         false,
         keep,
         [](PinRun& r) {
             // The card's PUK is 11223344, so this entry is wrong. As with a change, the new PIN
             // is asked for before the card refuses.
             r.host.answerPin("99999999");
             r.host.answerPin("24681357");
         },
         [](SeccosCard& c) { c.resetPinRetryCounter(); },
         std::string(VerificationException::Name),
         4,
         {},
         {14, 3},
         {},
         {},
         checkWrongPuk<Image::kCardPinReference>,
         MessageId::VerificationError},
        {"wrong card PUK on the keypad",
         true,
         keep,
         [](PinRun& r) {
             // Same exception and PIN kind as on the host, but the message differs:
             // ModificationPinFailed here, VerificationError there.
             r.rig.scriptKeypad({"99999999", "24681357", 0});
         },
         [](SeccosCard& c) { c.resetPinRetryCounter(); },
         std::string(VerificationException::Name),
         4,
         {},
         {},
         {14},
         {{0, 1, 2}},
         checkWrongPuk<Image::kCardPinReference>,
         MessageId::ModificationPinFailed},
        {"wrong signature PUK on the host",
         false,
         keep,
         [](PinRun& r) {
             // Wrong against the signature PUK 13579024; the new PIN is still asked for, as
             // request 6.
             r.host.answerPin("99999999");
             r.host.answerPin("112233");
         },
         [](SeccosCard& c) { c.resetDigitalPinRetryCounter(); },
         std::string(VerificationException::Name),
         5,
         {},
         {15, 6},
         {},
         {},
         checkWrongPuk<Image::kSignaturePinReference>,
         MessageId::VerificationError},
        {"wrong signature PUK on the keypad",
         true,
         keep,
         [](PinRun& r) {
             r.rig.scriptKeypad({"99999999", "112233", 0});
         },
         [](SeccosCard& c) { c.resetDigitalPinRetryCounter(); },
         std::string(VerificationException::Name),
         5,
         {},
         {},
         {15},
         {{0, 1, 2}},
         checkWrongPuk<Image::kSignaturePinReference>,
         MessageId::ModificationPinFailed},
        {"automatic TAN PIN",
         false,
         keep,
         none,
         [](SeccosCard& c) { c.verifyAutoTanPin(); },
         "",
         0,
         {},
         {},
         {},
         {},
         [](PinRun& r) { EXPECT_TRUE(r.card->isVerified(Image::kAutoTanPinReference)); }},
        {"automatic TAN PIN of a non-digit medium id",
         false,
         [](Image::Options& o) { o.cardNumber = "67204918351A"; },
         none,
         [](SeccosCard& c) { c.verifyAutoTanPin(); },
         std::string(PasswordInvalidException::Name),
         0,
         {},
         {},
         {},
         {},
         [](PinRun& r) { EXPECT_FALSE(r.sent("0020")); }},
    };
    return cases;
}

void runSeccosPinCase(const PinCase& c, CardReaderRig& rig, const KeypadIndices& indices)
{
    SCOPED_TRACE(c.name);
    PinRun run(rig, c.keypad);
    Image::Options options;
    // Eight digits replace the default card1234, which has letters that a keypad could not enter.
    // Set before prepare, so a case can still change it.
    options.cardPin = "13572468";
    c.prepare(options);
    run.start(options);
    // Runs after the start because scripts use the card and the medium, which do not exist
    // earlier.
    c.script(run);
    std::string raised;
    std::string message;
    int32_t pinKind = 0;
    // Only BaseException is turned into a result to compare; anything else passes on to the
    // caller. If nothing is thrown, the texts stay empty and the kind 0, as the successful cases
    // expect.
    try {
        c.operation(*run.medium);
    } catch (const BaseException& e) {
        raised = e.getName();
        message = e.getMessage();
        pinKind = pinKindOf(e);
    }
    EXPECT_EQ(raised, c.raised);
    if (c.message) {
        EXPECT_EQ(message, formatMessage(*c.message));
    }
    EXPECT_EQ(pinKind, c.pinKind);
    EXPECT_EQ(pinStatuses(run.host.statuses()), c.statuses);
    EXPECT_EQ(run.host.pinRequests(), c.pinRequests);
    EXPECT_EQ(run.host.mediaRequests(), c.mediaRequests);
    // Called after the operation, when the keypad entries whose indices it reports have been made.
    EXPECT_EQ(indices(), c.indices);
    // Comes after the comparisons above because some checks send commands of their own to the
    // card.
    c.check(run);
    // A leftover answer means that the host was asked fewer times than the script foresaw.
    EXPECT_EQ(run.host.pendingPinAnswers(), 0u);
    // Takes the card out so that the next case can insert its own into the shared rig.
    rig.remove();
}

} // namespace ZsTest
