/*
 * Checks the parts that lead from a configured list of card types to a started card, and the card
 * box built on them. The card ID check, the silent callbacks and the card type names are tested
 * alone; the start order is tested with a starter that records what it was asked for. The box
 * tests run without a card reader and show which operations still answer and which throw.
 */
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxHBCI.h"
#include "SecurityBox/CardSecurityMethodCheckerHBCI.h"
#include "SecurityBox/CardStarter.h"
#include "SecurityBox/CardStarterUtil.h"
#include "SecurityBox/CidChecker.h"
#include "SecurityBox/SecurityApiUtil.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Media/MediaFactory.h"
#include "Core/Logger.h"

#include "support/FakeMedia.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

TEST(CidChecker, MatchesByCidThenByWholePattern)
{
    // A given CID decides alone and is compared without regard to case. The pattern counts only
    // when the CID is empty; it must cover the whole card ID and is case-sensitive, so "D276" and
    // "d276.*" both miss D27600002554. With both empty, the card matches.
    const struct {
        const char* cid;
        const char* pattern;
        const char* cardId;
        bool matches;
    } cases[] = {
        {"", "", "D27600002554", true},
        {"d27600002554", "", "D27600002554", true},
        {"D27600002554", "", "d27600002554", true},
        {"D27600002555", "", "D27600002554", false},
        // The CID wins over the pattern.
        {"D27600002555", "D276.*", "D27600002554", false},
        {"", "D276.*", "D27600002554", true},
        {"", "D276", "D27600002554", false},
        {"", "D276.*", "C27600002554", false},
        {"", "d276.*", "D27600002554", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cid) + " / " + c.pattern + " / " + c.cardId);
        EXPECT_EQ(CidChecker(c.cid, c.pattern).matches(c.cardId), c.matches);
    }
}

TEST(SilentCallBackContainer, AsksNobodyTracesToItsLoggerAndFallsSilentWhenGone)
{
    const ZsTest::SettingsSandbox settings;
    const HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    auto silent = makeHeapObject<SecurityApiUtil::CallBackContainer>(logger);
    // The copy outlives the container on purpose, to show below that the container's end also
    // switches off copies made earlier.
    SecurityApi::CallBackContainer copy = silent->callbacks();
    EXPECT_NO_THROW(copy.setStatus(3800005));
    EXPECT_NO_THROW(copy.getMedia(9));
    // There is nobody to ask for a PIN, so the request throws instead of handing back an empty
    // one, whereas status and media requests pass quietly.
    EXPECT_THROW(copy.getPin(4, 8, 0), SecurityApi::BaseException);
    const SecurityApi::CallBackContainer::TraceRecord record{
        "reader.cpp", 7, "f", 6, 8, nullptr, 0, "a reader line"};
    copy.getTraceCallback()(copy.getContext(), record);
    EXPECT_NE(logger->getTraceText().find("reader.cpp:7: a reader line"), std::string::npos);
    // Drops the container while the logger is still alive, so the callbacks fall silent because of
    // the container and not because of a missing logger.
    silent.release();
    EXPECT_FALSE(copy.isActive());
    EXPECT_EQ(copy.getTraceCallback(), nullptr);
}

TEST(CardStarterUtil, NamesAndCodesOfCardTypes)
{
    // Case is ignored but blanks are not trimmed, so " SECCOS5" gives 0, the code for unknown.
    // SECCOS and SECCOS5 share code 4, and the way back yields SECCOS5, so a name does not have to
    // survive the round trip.
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"DES0", 1},        {"des1", 2},    {"Bdb", 3},      {"SECCOS", 4},   {"SECCOS5", 4},
        {"seccos6", 5},     {"SECCOS7", 6}, {"RDH1DISK", 7}, {"RDH2DISK", 8}, {"RDH10DISK", 9},
        {"PKCS12FILE", 10}, {"DBSIGN", 11}, {" SECCOS5", 0}, {"SECCOS8", 0},  {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CardStarterUtil::cardTypeFromName(c.name), c.code) << c.name;
    }
    EXPECT_EQ(CardStarterUtil::cardTypeName(4), "SECCOS5");
    EXPECT_EQ(CardStarterUtil::cardTypeName(11), "DBSIGN");
    EXPECT_EQ(CardStarterUtil::cardTypeName(0), "UNKNOWN");
    EXPECT_EQ(CardStarterUtil::cardTypeName(12), "UNKNOWN");
}

// A starter that records the card types asked for and starts only one.
class RecordingStarter final : public CardStarter {
public:
    explicit RecordingStarter(int32_t startable)
        : CardStarter(nullptr, SecurityApi::CallBackContainer(), nullptr), startable_(startable)
    {
    }
    CardStartResult start(int32_t mediumType) override
    {
        // Recorded before the decision, so the list also holds the types that did not start.
        asked.push_back(mediumType);
        if (mediumType != startable_) {
            // An empty result counts as not started and makes the utility go on to the next type.
            return {};
        }
        return {makeHeapObject<ZsTest::FakeMediaFactory>(SecurityApi::CallBackContainer()),
                mediumType, true};
    }
    std::vector<int32_t> asked;

private:
    int32_t startable_;
};

TEST(CardStarterUtil, TriesTheLastTypeFirstThenTheListOnceEach)
{
    const auto checker = makeHeapObject<CardSecurityMethodCheckerHBCI>(nullptr);
    const struct {
        const char* cardTypes;
        int32_t first;
        const char* method;
        int32_t startable;
        std::vector<int32_t> asked;
        bool started;
    } cases[] = {
        // A blank token and an unknown name are skipped; lower case counts.
        {"bdb, ,seccos6", 0, "", 5, {3, 5}, true},
        {"BDB,SECCOS6,SECCOS7", 5, "", 5, {5}, true},
        {"SECCOS5,SECCOS6,SECCOS7", 6, "", 5, {6, 4, 5}, true},
        {"NOCARD,FOO", 0, "", 5, {}, false},
        // RDH9 is no SECCOS 5 profile: that type is not asked.
        {"SECCOS5,SECCOS6", 0, "RDH9", 5, {5}, true},
        {"SECCOS5", 0, "RDH9", 4, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cardTypes) + " first " + std::to_string(c.first));
        // An empty method text stands for no method at all and is not given to the parser.
        CardStarterUtil util(checker,
                             *c.method ? SecurityMethod::parseHbci(c.method) : SecurityMethod(),
                             c.first, c.cardTypes);
        RecordingStarter starter(c.startable);
        EXPECT_EQ(util.startCard(starter).isStarted(), c.started);
        EXPECT_EQ(starter.asked, c.asked);
    }
}

TEST(CardStarterUtil, AnAbortEndsTheStartBeforeTheNextCardType)
{
    // The flag is set before the start, and the starter would accept type 4. The empty record
    // therefore shows that the flag is read ahead of the first attempt.
    std::atomic<bool> aborted{true};
    CardStarterUtil util(makeHeapObject<CardSecurityMethodCheckerHBCI>(nullptr), SecurityMethod(),
                         0, "SECCOS5", &aborted);
    RecordingStarter starter(4);
    EXPECT_THROW(util.startCard(starter), SecurityApi::UserBreakException);
    EXPECT_TRUE(starter.asked.empty());
}

HeapObjectPtr<BaseSecurityBox> hbciBox(const std::string& cardTypes)
{
    // The third argument, 0 here, leaves the notepad in use; the last test passes 1 in that place
    // to switch it off.
    return CardSecurityBoxFactoryHBCI().createSecurityBox(
        std::nullopt, SignatureKindAuthentication, 0, makeHeapObject<CidChecker>("", ""),
        makeHeapObject<InputParameters>(), nullptr, nullptr, cardTypes, 0, 2, 0);
}

TEST(CardSecurityBox, CardTypesDefaultAndNoReaderIsAnInternalError)
{
    const ZsTest::SettingsSandbox settings;
    const HeapObjectPtr<BaseSecurityBox> box = hbciBox("");
    EXPECT_TRUE(box->isChipCard());
    EXPECT_FALSE(box->isCustSysIdSupported());
    EXPECT_TRUE(box->isBankAccountSupported());
    EXPECT_FALSE(box->isMediumInitialized());
    // Each of these needs the reader and must fail with the same internal error. The unary plus
    // gives the lambdas one common pointer type for the list.
    for (auto query :
         {+[](BaseSecurityBox& b) { b.initMedium(); }, +[](BaseSecurityBox& b) { b.hasPinPad(); },
          +[](BaseSecurityBox& b) { b.hasCardTanApplication(); },
          +[](BaseSecurityBox& b) { b.getCardType(); }}) {
        try {
            query(*box);
            // Reached only if the query did not throw. It records a failure without throwing, so
            // the handler below cannot swallow it.
            ADD_FAILURE() << "no exception";
        } catch (const SecurityApi::SimpleException& e) {
            EXPECT_EQ(e.getMessage(), "internal error: cardReader is invalid");
        }
    }
    EXPECT_EQ(dynamic_cast<CardSecurityBoxHBCI&>(*box).getCardReader(), nullptr);
    // Releasing and aborting must also work when no reader was set, so clean-up code can call them
    // without asking first.
    EXPECT_NO_THROW(box->releaseCardReader());
    EXPECT_NO_THROW(box->abortCardReader());
    // The plain card box answers the Secoder operations empty.
    EXPECT_TRUE(box->getSecoderCardReaderId().empty());
    EXPECT_EQ(box->getSecoderCharsPerLine(), 0);
    EXPECT_EQ(box->createAutHasher(), nullptr);
}

TEST(CardSecurityBox, NotepadDisabledRefusesTheNotepadCapabilities)
{
    const ZsTest::SettingsSandbox settings;
    // Same arguments as hbciBox except for the 1 in third place. Bank account support, true there,
    // becomes false here, which ties the refusal to this argument.
    const HeapObjectPtr<BaseSecurityBox> box = CardSecurityBoxFactoryHBCI().createSecurityBox(
        std::nullopt, SignatureKindAuthentication, 1, makeHeapObject<CidChecker>("", ""),
        makeHeapObject<InputParameters>(), nullptr, nullptr, "", 0, 2, 0);
    EXPECT_FALSE(box->isBankKeySupported());
    EXPECT_FALSE(box->isMediumStoreSupported());
    EXPECT_FALSE(box->isBankKeyStoreSupported());
    EXPECT_FALSE(box->isUserIdSupported());
    EXPECT_FALSE(box->isBankAccountSupported());
}

} // namespace
