// The chipTAN mode of the Secoder type through the shipped host: the
// card front end's pcscd with its two empty vpcd readers ahead of the TAN
// generators of the reader driver, the TAN the generator computes, the
// parameter errors and the trace.
#include "SigningCardRun.h"

#include "SeccosCard/ChipTanChallenge.h"
#include "secodersim/SecoderModel.h"
#include "support/ScopedEnvironment.h"

#include <winscard.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

// The key of the generator profiles' TAN function.
const std::string kTanKey = "zantrel-secoder";

// The generator's TAN, recomputed here: FNV-1a over key and challenge, its
// last seven decimal digits.
std::string expectedTan(const CardSim::Bytes& challenge)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto mix = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    };
    for (const char c : kTanKey) {
        mix(static_cast<uint8_t>(c));
    }
    for (const uint8_t byte : challenge) {
        mix(byte);
    }
    std::string digits(7, '0');
    for (size_t i = digits.size(); i > 0; --i) {
        digits[i - 1] = static_cast<char>('0' + hash % 10);
        hash /= 10;
    }
    return digits;
}

CardSim::Bytes bytesOf(const SecurityApi::ByteArray& array)
{
    return CardSim::Bytes(array.get(), array.get() + array.size());
}

class ChipTanHostTest : public CardHostTest {
protected:
    explicit ChipTanHostTest(const std::vector<std::string>& profiles = {"chiptan"})
        : CardHostTest(profiles)
    {
    }

    // The challenges of the TAN commands the generator received.
    std::vector<CardSim::Bytes> challengesSeen(const std::string& profile = "chiptan")
    {
        std::vector<CardSim::Bytes> challenges;
        front.driverReader(profile).withSecoder([&](SecoderSim::SecoderModel& model) {
            for (const CardSim::Bytes& command : model.commands()) {
                // 20 76 00 00 00 Lc Lc, handle (4), 01 00, length (2), challenge, Le.
                constexpr size_t kHeader = 7 + 4 + 4;
                if (command.size() > kHeader + 2 && command[1] == 0x76) {
                    challenges.emplace_back(command.begin() + kHeader, command.end() - 2);
                }
            }
        });
        return challenges;
    }

    size_t count(const std::string& part) const
    {
        const std::string text = trace();
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + part.size())) {
            ++found;
        }
        return found;
    }

    // What the generator's description says.
    static std::string charsPerLine()
    {
        return std::to_string(SecoderSim::SecoderInfo::tanGenerator().properties.at(0).at(1));
    }

    std::string lowerTrace() const
    {
        std::string text = trace();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }
};

std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + "\n";
    }
    return shown;
}

TEST_F(ChipTanHostTest, Hhd14DataGiveTheGeneratorsTanAndAtcBehindTwoEmptyReaders)
{
    front.insertInto("chiptan", Image::make());
    parameters["TransactionDescription"] = b64("Transfer to Example Bank");
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("123456789");
    parameters["HhdDisplayData1"] = b64("DE12500105170648489890");
    parameters["HhdDisplayData2"] = b64("150,00");
    const CardRunEnd end = run(kSecoder, "chiptan", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << trace();

    const std::vector<CardSim::Bytes> challenges = challengesSeen();
    ASSERT_EQ(challenges.size(), 1u);
    EXPECT_TRUE(SecoderSim::SecoderModel::isChallengeValid(challenges[0]));
    EXPECT_EQ(challenges[0], bytesOf(SecurityApi::ChipTanChallenge::build(
                                 4, "123456789", "DE12500105170648489890", "150,00", "")));
    const std::string tan = expectedTan(challenges[0]);
    EXPECT_EQ(end.result.at("HhdTan"), tan);
    EXPECT_EQ(end.result.at("HhdTanAtc"),
              std::to_string(SecoderSim::SecoderModel::kFirstAtc)); // the card's first TAN
    EXPECT_FALSE(end.result.at("HhdRawAnswer").empty());
    EXPECT_EQ(end.result.at("SecoderChipTanSupported"), "true");
    EXPECT_EQ(end.result.at("SecoderCharsPerDisplayLine"), charsPerLine());
    EXPECT_EQ(end.result.at("SecoderInterfaceVersion"), "1.2.0");
    EXPECT_FALSE(end.result.at("SecoderInterfaceVersion").empty());

    // The insert-card page came first; the device asked for the user's
    // confirmation.
    ASSERT_FALSE(end.pages.empty());
    EXPECT_EQ(end.pages.front().message, "Transfer to Example Bank");
    EXPECT_TRUE(std::any_of(end.pages.begin(), end.pages.end(), [](const Page& page) {
        return page.status == "Please insert your chip card!";
    })) << shownPages(end);
    EXPECT_TRUE(std::any_of(end.pages.begin(), end.pages.end(), [](const Page& page) {
        return page.status ==
               "Please confirm the data displayed on your card reader / TAN generator.";
    })) << shownPages(end);

    // Both empty vpcd readers were tried before the generator, which ended
    // the search.
    EXPECT_EQ(count("trying card reader: "), 3u) << trace();
    EXPECT_EQ(count("result: no card"), 2u) << trace();
    EXPECT_EQ(count("result: isChipTanSupported=true"), 1u);
    const std::string text = trace();
    EXPECT_LT(text.rfind("result: no card"), text.find("result: isChipTanSupported=true"));
    EXPECT_NE(text.find("trying card reader: " + front.driverReaderName("chiptan") + "..."),
              std::string::npos);
    EXPECT_NE(text.find("Searching card readers..."), std::string::npos);
    // Nothing says where the PC/SC library came from: it is the installed
    // one.
    EXPECT_EQ(text.find("ZANTREL_SIGN_LAWN"), std::string::npos);

    // Neither the TAN nor the raw answer reaches the trace.
    EXPECT_EQ(text.find(tan), std::string::npos);
    EXPECT_EQ(text.find(end.result.at("HhdRawAnswer")), std::string::npos);
    const std::string lower = lowerTrace();
    EXPECT_NE(lower.find("hhdtan = (hidden"), std::string::npos) << text;
    EXPECT_NE(lower.find("hhdrawanswer = (hidden"), std::string::npos) << text;
}

TEST_F(ChipTanHostTest, AGivenChallengeGoesToTheGeneratorAsItIs)
{
    front.insertInto("chiptan", Image::make());
    const SecurityApi::ByteArray challenge =
        SecurityApi::ChipTanChallenge::build(3, "12345678", "4711", "99,95", "");
    parameters["HhdChallenge"] = b64(challenge);
    // Two TANs with the same card: the counter rises.
    for (const uint32_t atc :
         {SecoderSim::SecoderModel::kFirstAtc, SecoderSim::SecoderModel::kFirstAtc + 1}) {
        const CardRunEnd end = run(kSecoder, "chiptan", "SkipInitialButtonPress", typing({}));
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), "0");
        EXPECT_EQ(end.result.at("HhdTan"), expectedTan(bytesOf(challenge)));
        EXPECT_EQ(end.result.at("HhdTanAtc"), std::to_string(atc));
        // No page waited for a button.
        for (const Page& page : end.pages) {
            EXPECT_TRUE(page.buttons.empty()) << page.message << " | " << page.status;
        }
    }
    const std::vector<CardSim::Bytes> challenges = challengesSeen();
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0], bytesOf(challenge));
}

TEST_F(ChipTanHostTest, SilentInfoReportsTheGeneratorWithoutAPageOrATan)
{
    front.insertInto("chiptan", Image::make());
    const CardRunEnd end = run(kSecoder, "chiptan", "ChipTanInfo,HidePluginInInfoMode", typing({}));
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_EQ(end.result.at("SecoderChipTanSupported"), "true");
    EXPECT_EQ(end.result.at("SecoderCharsPerDisplayLine"), charsPerLine());
    EXPECT_EQ(end.result.at("SecoderInterfaceVersion"), "1.2.0");
    EXPECT_FALSE(end.result.at("SecoderInterfaceVersion").empty());
    EXPECT_EQ(end.result.count("HhdTan"), 0u);
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.buttons.empty()) << page.message << " | " << page.status;
    }
    EXPECT_TRUE(challengesSeen().empty());
}

TEST_F(ChipTanHostTest, InvalidHhdParametersEndWithTheirCodesAndTexts)
{
    front.insertInto("chiptan", Image::make());
    const std::string challenge = b64(SecurityApi::ChipTanChallenge::build(3, "1234", "", "", ""));
    const struct {
        const char* version;
        const char* startCode;
        bool challenge;
        const char* code;
        const char* message;
    } cases[] = {
        {"1.5", "12345678", false, "903", "Invalid value for plugin parameter HhdVersion: '1.5'."},
        {"1.3", "123456789", false, "903",
         "Invalid hhd parameter values for chiptan mode: '123456789' exceeds length of 8 "
         "characters"},
        {"1.4", "", true, "904",
         "Plugin parameters HhdVersion, HhdStartCode, HhdDisplayData1,2,3 are not allowed if "
         "HhdChallenge is given"},
        {"1.4", "", false, "901",
         "Either the plugin parameters HhdChallenge or HhdVersion & HhdStartCode must be set."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.startCode);
        parameters["HhdVersion"] = c.version;
        parameters.erase("HhdStartCode");
        if (*c.startCode != '\0') {
            parameters["HhdStartCode"] = b64(c.startCode);
        }
        parameters.erase("HhdChallenge");
        if (c.challenge) {
            parameters["HhdChallenge"] = challenge;
        }
        const CardRunEnd end = run(kSecoder, "chiptan", "", typing({}));
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), c.code);
        EXPECT_EQ(end.result.at("ReturnMessage"), c.message);
    }
    EXPECT_TRUE(challengesSeen().empty());
}

// Another program's exclusive connection to a reader.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& reader)
    {
        EXPECT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_),
                  SCARD_S_SUCCESS);
        DWORD protocol = 0;
        EXPECT_EQ(SCardConnect(context_, reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                               SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol),
                  SCARD_S_SUCCESS);
    }
    ~OtherProgram()
    {
        SCardDisconnect(card_, SCARD_LEAVE_CARD);
        SCardReleaseContext(context_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
};

TEST_F(ChipTanHostTest, AGeneratorInUseByAnotherProgramCountsAsBlocked)
{
    front.insertInto("chiptan", Image::make());
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("1234567");
    const OtherProgram other(front.driverReaderName("chiptan"));
    const CardRunEnd end = run(kSecoder, "chiptan", "SkipInsertCardStep", typing({}));
    EXPECT_FALSE(end.posted);
    ASSERT_FALSE(end.pages.empty());
    // Blocked readers come before the empty ones.
    EXPECT_EQ(end.pages.back().message,
              "No free card reader was found. The card readers found are in use by other "
              "applications. Please close these applications and try again.")
        << shownPages(end) << trace();
    EXPECT_EQ(count("result: blocked or not accessible"), 1u) << trace();
    EXPECT_EQ(count("result: no card"), 2u);
    EXPECT_TRUE(challengesSeen().empty());
}

TEST_F(ChipTanHostTest, AnUnsupportedCardShowsTheErrorPageWhoseRetrySearchesAfresh)
{
    front.insertInto("chiptan", Image::make());
    front.driverReader("chiptan").withSecoder([](SecoderSim::SecoderModel& model) {
        model.scriptAnswer(0x76, {0x6F, 0xE1});
    });
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("1234567");
    int retries = 0;
    const CardRunEnd end = run(kSecoder, "chiptan", "", [&](const Page& page) -> Answer {
        if (page.buttons.empty()) {
            return {};
        }
        if (page.buttons[0] == "Retry") {
            if (page.message.find("The chip card is not supported. Please insert the correct "
                                  "chip card.") == std::string::npos ||
                retries++ > 0) {
                return {};
            }
        }
        return {page.buttons[0], ""};
    });
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    const std::vector<CardSim::Bytes> challenges = challengesSeen();
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(end.result.at("HhdTan"), expectedTan(challenges[1]));
    // The retry searched the readers again.
    EXPECT_EQ(count("Searching card readers..."), 2u);
    EXPECT_EQ(count("result: isChipTanSupported=true"), 2u);
}

TEST_F(ChipTanHostTest, TheConfirmationStepShowsTheTanWithTheResultsAlreadySet)
{
    front.insertInto("chiptan", Image::make());
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("7654321");
    const CardRunEnd end = run(kSecoder, "chiptan", "ChipTanConfirmationStep", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    const std::vector<CardSim::Bytes> challenges = challengesSeen();
    ASSERT_EQ(challenges.size(), 1u);
    const std::string tan = expectedTan(challenges[0]);
    EXPECT_EQ(end.result.at("HhdTan"), tan);
    const auto confirm = std::find_if(end.pages.begin(), end.pages.end(), [](const Page& page) {
        return !page.buttons.empty() && page.buttons[0] == "ConfirmChipTan";
    });
    ASSERT_NE(confirm, end.pages.end()) << shownPages(end);
    EXPECT_EQ(confirm->status, "TAN: " + tan);
    // The button ended the run.
    EXPECT_EQ(confirm + 2, end.pages.end());

    // Neither the run's lines nor the host's message lines hold the TAN:
    // the page's status and the posted body show masked.
    const std::string text = trace();
    EXPECT_EQ(text.find(tan), std::string::npos) << text;
    EXPECT_EQ(text.find(b64(end.body)), std::string::npos);
    EXPECT_EQ(count("display status : (ChipTanConfirmChipTanShortMessage): (hidden, 12 "
                    "characters)"),
              1u)
        << text;
    EXPECT_NE(text.find("\"statusMessage\":{\"text\":\"(hidden, 12 characters)\"}"),
              std::string::npos);
    // The posted body as the host's line of the POST event shows it.
    const size_t event = text.find("\"eventName\":\"sendHttpPostRequest\"");
    ASSERT_NE(event, std::string::npos) << text;
    const size_t line = text.rfind('\n', event) + 1;
    const size_t data = text.find("\"data\":\"", line) + 8;
    ASSERT_LT(data, text.find('\n', event));
    const std::string posted = unb64(text.substr(data, text.find('"', data) - data));
    EXPECT_NE(posted.find("&HhdTan=(hidden%2C%207%20characters)&"), std::string::npos) << posted;
    EXPECT_NE(posted.find("&HhdRawAnswer=(hidden%2C%20"), std::string::npos) << posted;
    EXPECT_NE(posted.find("HhdTanAtc=" + end.result.at("HhdTanAtc")), std::string::npos);
}

TEST_F(ChipTanHostTest, ALawnLibraryThatCannotBeLoadedFallsBackToTheInstalledOne)
{
    front.insertInto("chiptan", Image::make());
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("1234567");
    const std::string library = (dir.path() / "missing" / "libpcsclite.so.1").string();
    const ZsTest::ScopedEnvironment lawn("ZANTREL_SIGN_LAWN", library);
    const CardRunEnd end = run(kSecoder, "chiptan", "SkipInitialButtonPress", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    const std::string text = trace();
    EXPECT_NE(text.find("ZANTREL_SIGN_LAWN=" + library), std::string::npos) << text;
    EXPECT_NE(text.find("WinscardLib: trying to load " + library), std::string::npos);
    EXPECT_NE(text.find("WinscardLib: loading failed."), std::string::npos);
    EXPECT_EQ(challengesSeen().size(), 1u);
}

class PlainReadersTest : public ChipTanHostTest {
protected:
    PlainReadersTest() : ChipTanHostTest(std::vector<std::string>{}) {}
};

TEST_F(PlainReadersTest, WithoutAGeneratorTheSearchEndsOnTheErrorPageOfWhatItFound)
{
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("1234567");
    // The two vpcd readers empty, or holding cards that no generator reads.
    const struct {
        bool cards;
        const char* result;
        const char* message;
    } cases[] = {
        {false, "result: no card",
         "Error accessing the chip card. Please check if the chip card is inserted correctly."},
        {true, "result: isChipTanSupported=false",
         "Your card reader does not fulfil the security requirements. Please use a card reader "
         "with its own keypad."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        if (c.cards) {
            front.insert(0, Image::make());
            front.insert(1, Image::make());
        }
        const CardRunEnd end = run(kSecoder, "chiptan", "SkipInsertCardStep", typing({}));
        EXPECT_FALSE(end.posted);
        ASSERT_FALSE(end.pages.empty());
        EXPECT_EQ(end.pages.back().message, c.message) << shownPages(end);
        EXPECT_EQ(end.pages.back().buttons.at(0), "Retry");
        EXPECT_EQ(count(c.result), 2u) << trace();
        EXPECT_EQ(trace().find("result: isChipTanSupported=true"), std::string::npos);
    }
}

class TwoChipTanReadersTest : public ChipTanHostTest {
protected:
    TwoChipTanReadersTest() : ChipTanHostTest({"chiptan", "chiptandirect"}) {}
};

TEST_F(TwoChipTanReadersTest, TheSearchStopsAtTheFirstGenerator)
{
    front.insertInto("chiptan", Image::make());
    front.insertInto("chiptandirect", Image::make());
    parameters["HhdVersion"] = "1.4";
    parameters["HhdStartCode"] = b64("1234567");
    const CardRunEnd end = run(kSecoder, "chiptan", "SkipInsertCardStep", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_EQ(count("result: isChipTanSupported=true"), 1u);
    // One generator computed the TAN; the reader after it was not opened.
    const size_t first = challengesSeen("chiptan").size();
    const size_t second = challengesSeen("chiptandirect").size();
    EXPECT_EQ(first + second, 1u);
    const std::string unused = first == 1 ? "chiptandirect" : "chiptan";
    EXPECT_EQ(trace().find("trying card reader: " + front.driverReaderName(unused)),
              std::string::npos)
        << trace();
}

} // namespace
