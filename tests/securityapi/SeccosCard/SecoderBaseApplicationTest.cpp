/*
 * Checks how a SecoderBaseApplication asks a reader for its description (instruction 70) and
 * derives the display size, versions and supported applications from it. The description is read
 * on the first question and kept once it is valid; after a failure the next question asks again.
 * SecoderRig puts a simulated Secoder behind a FailingReader, which can throw in place of an
 * answer. The yes-or-no questions turn an unsuitable reader into false, while init and the value
 * getters throw SecoderNotSupportedException.
 */
#include "SeccosCard/SecoderBaseApplication.h"

#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SecoderNotSupportedException.h"
#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"

#include "secodersim/SecoderModel.h"
#include "support/ExceptionMessage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace SecurityApi;
using SecoderSim::SecoderInfo;

namespace {

// A simulated reader whose terminal commands can fail as a reader's do, and
// that counts its card resets.
class FailingReader : public ZsTest::SimulatedCardReader {
public:
    using SimulatedCardReader::SimulatedCardReader;

    // Runs before each terminal command and is expected to throw. As the command is then not
    // passed on, the model does not record it. An empty function lets commands through.
    std::function<void()> failure;
    bool resetFails = false;
    int resets = 0;

    CardResponse sendTerminalCommand(const ByteArray& command, const std::string& caller) override
    {
        if (failure) {
            failure();
        }
        return SimulatedCardReader::sendTerminalCommand(command, caller);
    }
    void resetCard() override
    {
        // Counted before the possible throw, so a reset that fails is counted as well.
        ++resets;
        if (resetFails) {
            throw InitMediaException("no card", __LINE__, "test");
        }
        SimulatedCardReader::resetCard();
    }
};

struct SecoderRig {
    explicit SecoderRig(const SecoderInfo& info = SecoderInfo::secoder())
        : model(std::make_shared<SecoderSim::SecoderModel>(info)),
          reader(new FailingReader(slot, {}, host.container()))
    {
        slot.insert(ZsTest::TestCard::make("CARD-A"));
        reader->attachSecoder(model);
        // Creating the application sends no info command yet. Tests can therefore still script
        // answers or set a failure on a finished rig and have them apply to the first question.
        application = SecoderBaseApplication::create(reader, host.container());
    }

    size_t infoCommands() const
    {
        size_t count = 0;
        for (const auto& command : model->commands()) {
            // The condition binds tighter than the question mark, so this adds 1 for an info
            // command and 0 otherwise. The size check comes first because a one-byte command has
            // no second byte to look at.
            count += command.size() > 1 && command[1] == 0x70 ? 1 : 0;
        }
        return count;
    }

    // Order matters: members are built from top to bottom, and the reader's initialiser uses the
    // host and the slot. They are destroyed in reverse, so the application and reader pointers go
    // before the things they were given.
    ZsTest::ScriptedCallbacks host;
    CardSim::CardSlot slot;
    std::shared_ptr<SecoderSim::SecoderModel> model;
    HeapObjectPtr<FailingReader> reader;
    HeapObjectPtr<SecoderBaseApplication> application;
};

bool anyLineContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// The exception text is the same whatever made the reader unsuitable. The specific reason is found
// in the trace, which is why the tests look there too.
std::string notSupported()
{
    return formatMessage(MessageId::SecoderNotSupported);
}

} // namespace

TEST(SecoderBaseApplication, ReadsTheReaderDescription)
{
    struct Expected {
        std::string specification;
        unsigned charsPerLine;
        unsigned lines;
        int maxDataLength;
        bool tan, aut, sig, chipTan;
        std::string manufacturer;
    };
    // Changes a copy of the default description, so a case states just what differs from it and
    // cases cannot affect one another.
    const auto with = [](std::function<void(SecoderInfo&)> change) {
        SecoderInfo info = SecoderInfo::secoder();
        change(info);
        return info;
    };
    // Without an expectation the reader must be rejected and the given message traced. From 1.2.0
    // on, the applications come from the list the reader sends; below that they follow from the
    // version, 1.1.0 giving tan alone and 1.1.1 also aut and sig.
    const struct {
        const char* name;
        SecoderInfo info;
        std::optional<Expected> expected; // none: not a Secoder
        std::optional<MessageId> traced;
    } cases[] = {
        {"default",
         SecoderInfo::secoder(),
         Expected{"1.2.0", 20, 4, 256, true, true, true, true, "Zantrel Test"},
         {}},
        {"highest version, A0 from 1.2.0",
         with([](SecoderInfo& i) {
             i.versions = {"1.1.2", "1.2.0"};
             i.applications = {{"tan", "1.1.2"}};
         }),
         Expected{"1.2.0", 20, 4, 256, true, false, false, false, "Zantrel Test"},
         {}},
        {"versions compare as texts",
         with([](SecoderInfo& i) {
             // Compared character by character, the fifth decides: '9' is greater than the '1' of
             // "10", so 1.1.9 counts as the highest version.
             i.versions = {"1.1.9", "1.1.10"};
         }),
         Expected{"1.1.9", 20, 4, 256, true, true, true, false, "Zantrel Test"},
         {}},
        {"1.1.0 is enough, TAN only",
         with([](SecoderInfo& i) { i.versions = {"1.1.0"}; }),
         Expected{"1.1.0", 20, 4, 256, true, false, false, false, "Zantrel Test"},
         {}},
        {"1.1.1 has aut and sig, A0 unread",
         with([](SecoderInfo& i) {
             i.versions = {"1.1.1"};
             // At 1.1.1 the list is not read: ctn does not make the reader capable of chipTAN, and
             // tan, aut and sig are reported although the list lacks them.
             i.applications = {{"ctn", "1.2.0"}};
         }),
         Expected{"1.1.1", 20, 4, 256, true, true, true, false, "Zantrel Test"},
         {}},
        {"1.0.9 is too low",
         with([](SecoderInfo& i) { i.versions = {"1.0.9"}; }),
         {},
         MessageId::SecoderVersionInsufficient},
        {"identifier in any case",
         with([](SecoderInfo& i) { i.identifiers = {"secoder"}; }),
         Expected{"1.2.0", 20, 4, 256, true, true, true, true, "Zantrel Test"},
         {}},
        {"other identifier",
         with([](SecoderInfo& i) { i.identifiers = {"SECODER2"}; }),
         {},
         MessageId::SecoderIdentifierInvalid},
        {"two identifiers",
         with([](SecoderInfo& i) {
             i.identifiers = {"SECODER", "CHIPTAN"};
         }),
         {},
         MessageId::SecoderIdentifierMissing},
        {"no language",
         with([](SecoderInfo& i) { i.languages.clear(); }),
         {},
         MessageId::LanguageCodesMissing},
        {"no version",
         with([](SecoderInfo& i) { i.versions.clear(); }),
         {},
         MessageId::SecoderVersionMissing},
        {"no manufacturer",
         with([](SecoderInfo& i) { i.manufacturer.reset(); }),
         Expected{"1.2.0", 20, 4, 256, true, true, true, true, ""},
         {}},
        {"4-byte properties",
         with([](SecoderInfo& i) {
             // The maximum data length takes the fourth and fifth byte, so four bytes leave it
             // incomplete and the reader is rejected.
             i.properties = {{0x00, 0x14, 0x04, 0x01}};
         }),
         {},
         MessageId::SecoderCardReaderPropertiesInvalid},
        {"two properties",
         with([](SecoderInfo& i) { i.properties.push_back(i.properties.front()); }),
         {},
         MessageId::SecoderCardReaderPropertiesInvalid},
        {"long properties",
         with([](SecoderInfo& i) {
             // 28 is 40 characters, 08 is 8 lines and 10 00 is 4096 bytes of data. The sixth byte
             // is accepted and has no effect on these values.
             i.properties = {{0x80, 0x28, 0x08, 0x10, 0x00, 0x55}};
         }),
         Expected{"1.2.0", 40, 8, 4096, true, true, true, true, "Zantrel Test"},
         {}},
        {"no reader id",
         with([](SecoderInfo& i) { i.readerIds.clear(); }),
         {},
         MessageId::SecoderReaderIdMissing},
        {"ctn below 1.2.0 is no chipTAN",
         with([](SecoderInfo& i) {
             i.applications = {{"tan", "1.1.2"}, {"ctn", "1.1.9"}};
         }),
         Expected{"1.2.0", 20, 4, 256, true, false, false, false, "Zantrel Test"},
         {}},
        {"applications below 1.1.2 count not",
         with([](SecoderInfo& i) {
             // Minimum versions are compared as texts as well: "1.1.10" is below "1.1.2" because
             // '1' is less than '2' in the fifth place, so aut does not count. Sig passes with
             // exactly 1.1.2, and the unknown name is ignored.
             i.applications = {{"tan", "1.1.1"}, {"aut", "1.1.10"}, {"sig", "1.1.2"}, {"xyz", "9"}};
         }),
         Expected{"1.2.0", 20, 4, 256, false, false, true, false, "Zantrel Test"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderRig rig(c.info);
        if (!c.expected) {
            EXPECT_EQ(ZsTest::exactMessageOf<SecoderNotSupportedException>(
                          [&] { rig.application->init(); }),
                      notSupported());
            // A rejected reader has to leave its specific reason in the trace, since the exception
            // does not tell it.
            EXPECT_TRUE(anyLineContains(rig.host.traceLines(), formatMessage(*c.traced)));
            EXPECT_FALSE(rig.application->isSecoderSupported());
            continue;
        }
        const Expected& e = *c.expected;
        EXPECT_EQ(rig.application->getSpecification(), e.specification);
        EXPECT_EQ(rig.application->getNumberOfCharsPerLine(), e.charsPerLine);
        EXPECT_EQ(rig.application->getNumberOfDisplayLines(), e.lines);
        EXPECT_EQ(rig.application->getMaxDataLength(), e.maxDataLength);
        EXPECT_EQ(rig.application->isTanApplicationSupported(), e.tan);
        EXPECT_EQ(rig.application->isAutApplicationSupported(), e.aut);
        EXPECT_EQ(rig.application->isSigApplicationSupported(), e.sig);
        EXPECT_EQ(rig.application->isChipTanSupported(), e.chipTan);
        EXPECT_EQ(rig.application->isSecoder2Supported(), e.aut && e.sig);
        // Tan alone is enough, but aut and sig count only together. In the case with sig alone the
        // description is still readable, yet the reader is not a supported Secoder.
        EXPECT_EQ(rig.application->isSecoderSupported(), e.tan || (e.aut && e.sig));
        EXPECT_EQ(rig.application->getCardReaderManufacturer(), e.manufacturer);
        EXPECT_EQ(rig.application->getCardReaderId().toHexString(), "5A5330303031");
        EXPECT_EQ(rig.application->getDefaultLanguage(), "de");
        // The many questions above share one info command, which shows that the description was
        // kept after the first of them.
        EXPECT_EQ(rig.infoCommands(), 1u);
        EXPECT_EQ(
            anyLineContains(
                rig.host.traceLines(),
                formatMessage(MessageId::CardreaderDoesNotSupportBidirectionalChiptanCommands)),
            !e.chipTan);
    }
}

TEST(SecoderBaseApplication, TellsTanGeneratorsFromSecoders)
{
    // A TAN generator is a reader with chipTAN that is not a Secoder: ctn alone qualifies, ctn
    // with tan does not. The check for 1.1.2 looks at the specification version and holds even
    // with an empty application list.
    const struct {
        const char* name;
        std::vector<SecoderInfo::Application> applications;
        bool chipTan, tanGenerator, secoder, atLeast112;
    } cases[] = {
        {"ctn alone", {{"ctn", "1.2.0"}}, true, true, false, true},
        {"ctn and tan", {{"ctn", "1.2.0"}, {"tan", "1.1.2"}}, true, false, true, true},
        {"tan and old ctn", {{"tan", "1.1.2"}, {"ctn", "1.1.9"}}, false, false, true, true},
        {"nothing", {}, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderInfo info = SecoderInfo::tanGenerator();
        info.applications = c.applications;
        SecoderRig rig(info);
        EXPECT_EQ(rig.application->isChipTanSupported(), c.chipTan);
        EXPECT_EQ(rig.application->isTanGenerator(), c.tanGenerator);
        EXPECT_EQ(rig.application->isSecoderSupported(), c.secoder);
        EXPECT_EQ(rig.application->isSpecificationAtLeast112(), c.atLeast112);
    }
    SecoderInfo old = SecoderInfo::secoder();
    old.versions = {"1.1.1"};
    EXPECT_FALSE(SecoderRig(old).application->isSpecificationAtLeast112());
}

// A reader that is no Secoder answers false to every question and is asked
// again each time; once it answers, it is asked no more.
TEST(SecoderBaseApplication, AsksAReaderThatIsNoSecoderAgainEachTime)
{
    SecoderRig rig;
    for (int i = 0; i < 8; ++i) {
        // More refusals than the first five questions use up, so the later part of the test still
        // starts with a reader that refuses.
        rig.model->scriptAnswer(0x70, {0x6A, 0x82});
    }
    EXPECT_FALSE(rig.application->isChipTanSupported());
    EXPECT_FALSE(rig.application->isTanApplicationSupported());
    EXPECT_FALSE(rig.application->isSecoderSupported());
    EXPECT_EQ(rig.infoCommands(), 3u);
    EXPECT_FALSE(rig.application->isTanGenerator()); // asks once per underlying question
    EXPECT_EQ(rig.infoCommands(), 4u);
    EXPECT_EQ(ZsTest::exactMessageOf<SecoderNotSupportedException>(
                  [&] { rig.application->getNumberOfCharsPerLine(); }),
              notSupported());
    EXPECT_EQ(rig.infoCommands(), 5u);
    // A bare 90 00 without a description is no Secoder either.
    rig.model->scriptAnswer(0x70, {0x90, 0x00});
    EXPECT_FALSE(rig.application->isAutApplicationSupported());
    // Now it answers.
    while (rig.infoCommands() < 9) {
        // Nine answers were scripted, eight refusals and one bare 90 00, and six are used by now.
        // The loop takes the other three. It ends only because each unanswered question sends one
        // more info command.
        EXPECT_FALSE(rig.application->isSigApplicationSupported());
    }
    EXPECT_TRUE(rig.application->isSigApplicationSupported());
    EXPECT_TRUE(rig.application->isChipTanSupported());
    // The tenth command gets the model's real description. The chipTAN question after it adds
    // none, so the count stays at ten.
    EXPECT_EQ(rig.infoCommands(), 10u);
}

TEST(SecoderBaseApplication, MalformedDescriptionPassesTheTlvFailure)
{
    const struct {
        const char* data;
        MessageId message;
    } cases[] = {
        // The reader properties run past the end.
        {"8402646540075345434F4445528005312E322E309108", MessageId::SizeTlvBlockExceeded},
        // A long-form length cut off.
        {"840264658181", MessageId::TlvValueInconsistent},
    };
    // A description that breaks the tag and length structure is not treated as "no Secoder": the
    // ContentException reaches the caller even from a yes-or-no question. The first case ends
    // after announcing eight bytes, the second where a further length byte would have to follow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        SecoderRig rig;
        // The status 90 00 is appended so that the answer counts as successful and its data is
        // parsed at all.
        const ByteArray answer = ByteArray::fromHex(std::string(c.data) + "9000");
        rig.model->scriptAnswer(0x70,
                                SecoderSim::Bytes(answer.get(), answer.get() + answer.size()));
        EXPECT_EQ(
            ZsTest::messageOf<ContentException>([&] { rig.application->isChipTanSupported(); }),
            formatMessage(c.message));
    }
}

TEST(SecoderBaseApplication, ReaderFailuresOfTheInfoCommand)
{
    // A communication failure with a return code goes through to the caller. One without a code
    // leads to a card reset and counts as no Secoder, even if the reset fails too. A reader that
    // does not support such commands also counts as no Secoder, but without a reset.
    const struct {
        const char* name;
        std::function<void()> failure;
        bool resetFails;
        bool passes; // the reader's exception reaches the caller
        int resets;
    } cases[] = {
        {"not supported",
         [] { throw NotSupportedException("no reader commands", __LINE__, "test"); }, false, false,
         0},
        {"communication with a return code",
         [] { throw CardReaderCommunicationException("gone", __LINE__, "test", 0x8010000F); },
         false, true, 0},
        {"communication without a code",
         [] { throw CardReaderCommunicationException("gone", __LINE__, "test", 0); }, false, false,
         1},
        {"communication without a code, reset fails",
         [] { throw CardReaderCommunicationException("gone", __LINE__, "test", 0); }, true, false,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderRig rig;
        rig.reader->failure = c.failure;
        rig.reader->resetFails = c.resetFails;
        if (c.passes) {
            EXPECT_EQ(ZsTest::exactMessageOf<CardReaderCommunicationException>(
                          [&] { rig.application->isChipTanSupported(); }),
                      "gone");
        } else {
            EXPECT_FALSE(rig.application->isChipTanSupported());
            EXPECT_EQ(ZsTest::exactMessageOf<SecoderNotSupportedException>(
                          [&] { rig.application->getSpecification(); }),
                      notSupported());
        }
        // Two questions were asked in the cases that do not pass the exception on, and each sends
        // its own command, hence twice the resets of a single failure.
        EXPECT_EQ(rig.reader->resets, c.passes ? 0 : 2 * c.resets);
        rig.reader->failure = nullptr;
        // The same object now answers, so neither the failure nor the false answer was kept.
        EXPECT_TRUE(rig.application->isChipTanSupported());
    }
}

TEST(SecoderBaseApplication, ReadsTextsOfTheSecoderInItsLanguage)
{
    // The bytes are read by the national form of the first language, whatever its case. In German
    // '}' becomes FC and the brackets C4 and DC; in English '#' becomes A3 and the brackets stay;
    // for "fr" nothing is changed.
    const struct {
        const char* language;
        const char* manufacturer;
        const char* read;
    } cases[] = {
        {"de", "M}ller [x]", "M\xFCller \xC4x\xDC"},
        {"EN", "#1 [x]",
         "\xA3"
         "1 [x]"},
        {"fr", "#1 [x]", "#1 [x]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SecoderInfo info = SecoderInfo::secoder();
        info.languages = {c.language, "en"};
        info.manufacturer = std::string(c.manufacturer);
        SecoderRig rig(info);
        EXPECT_EQ(rig.application->getCardReaderManufacturer(), c.read);
        // The language is reported just as the reader sent it, so "EN" stays in capitals although
        // it was matched without regard to case.
        EXPECT_EQ(rig.application->getDefaultLanguage(), c.language);
    }
    // The opposite direction, from text to display bytes: 80 is sent as 24, and below FC goes back
    // to 7D, the code the German case above reads as FC. Digits, letters and the space keep their
    // codes.
    EXPECT_EQ(SecoderBaseApplication::toIso646("10 \x80"), "\x31\x30\x20\x24");
    EXPECT_EQ(SecoderBaseApplication::toIso646("M\xFCller"), "\x4D\x7D\x6C\x6C\x65\x72");
}
