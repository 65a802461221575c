/*
 * Checks the bilingual message catalogue: the raw table, lookup by id in the current language, and
 * the printf-like formatting built on top of it. The language is process-wide state, so the tests
 * run on a fixture that resets it to German (0) before and after each one, and a test wanting
 * English switches first. Table checks guard what the formatter relies on, namely that both texts
 * of an id ask for the same values. The later tests follow a message from plain lookup through
 * placeholder filling and the length limit to the appended status word text.
 */
#include "Common/Messages/Messages.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Messages/MessageTable.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <vector>

using namespace SecurityApi;

namespace {

// The table ends at id 544, so 545 is the first id past it. Both constants carry that number at
// the end, so a test using another missing id has to spell out its own text.
const char* const kMissingGerman =
    "Keinen passenden Text in der Map 'messagetextGerman' gefunden fuer 545";
const char* const kMissingEnglish = "No text found in map 'messagetextEnglish' for 545";

// Every test starts and ends in the language the program starts with.
class Messages : public ::testing::Test {
protected:
    void SetUp() override { setMessageLanguage(0); }
    void TearDown() override { setMessageLanguage(0); }
};

// The conversions of a text ("%s", "%08lx", "%%", ...) in order.
std::vector<std::string> placeholders(const std::string& text)
{
    std::vector<std::string> found;
    // The search resumes behind the conversion just found. In "%%" the second percent sign is
    // therefore part of the first match and does not start a new one.
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
        size_t j = i + 1;
        // Skips flags, width, precision and length letters, so j stops on the conversion letter.
        // For "%08lx" at position 0, j runs over '0', '8' and 'l' and stops at 4, and the five
        // characters "%08lx" are stored.
        while (j < text.size() &&
               std::string_view("-+ #0123456789.lh").find(text[j]) != std::string_view::npos) {
            ++j;
        }
        // A lone '%' at the end of the text leaves j at text.size(). substr then clamps to the
        // single character, and the next find starts past the end and returns npos, which ends the
        // loop.
        found.push_back(text.substr(i, j + 1 - i));
        i = j + 1;
    }
    return found;
}

} // namespace

TEST_F(Messages, TableHoldsIds0To544OnceWithMatchingPlaceholders)
{
    const auto table = messageTable();
    // Fatal on purpose: the loop below depends on the index being equal to the id, which a table
    // of another size would already break.
    ASSERT_EQ(table.size(), 545u);
    for (size_t i = 0; i < table.size(); ++i) {
        const MessageEntry& entry = table[i];
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(entry.id, static_cast<int32_t>(i));
        // These two stop the test on a null text, because building a std::string from a null
        // pointer below would be undefined behaviour.
        ASSERT_NE(entry.german, nullptr);
        ASSERT_NE(entry.english, nullptr);
        EXPECT_NE(std::string(entry.german), "");
        EXPECT_NE(std::string(entry.english), "");
        // Callers pass the same values in the same order whatever the language is. A conversion
        // that differs in kind or position between the columns would print a value wrongly in one
        // language only.
        EXPECT_EQ(placeholders(entry.german), placeholders(entry.english));
        // English texts are printable ASCII; German ones may also hold the
        // Windows-1252 bytes of the umlauts and of the sharp s.
        for (const char* p = entry.english; *p != '\0'; ++p) {
            EXPECT_TRUE(*p >= 0x20 && *p <= 0x7E) << entry.english;
        }
        for (const char* p = entry.german; *p != '\0'; ++p) {
            // Where char is signed, a byte such as 0xE4 is negative, so the range comparison needs
            // the unsigned value.
            const auto byte = static_cast<unsigned char>(*p);
            EXPECT_TRUE((byte >= 0x20 && byte <= 0x7E) ||
                        std::string_view("\xC4\xD6\xDC\xDF\xE4\xF6\xFC").find(*p) !=
                            std::string_view::npos)
                << entry.german;
        }
    }
}

TEST_F(Messages, LanguageSwitchChoosesTheColumn)
{
    EXPECT_EQ(getMessageLanguage(), 0);
    EXPECT_EQ(formatMessage(19), "Die angegebene Bank wurde nicht auf dem Medium gefunden.");
    setMessageLanguage(1);
    EXPECT_EQ(formatMessage(19), "Bank not found on medium.");
    setMessageLanguage(-7); // anything but 0 is English
    EXPECT_EQ(formatMessage(19), "Bank not found on medium.");
    // Switching back after English lookups must give German again, so the column is chosen at each
    // call and not fixed by the first one.
    setMessageLanguage(0);
    EXPECT_EQ(formatMessage(19), "Die angegebene Bank wurde nicht auf dem Medium gefunden.");
}

TEST_F(Messages, DiskAndSecoderVersionTextsAreWhole)
{
    setMessageLanguage(1);
    const struct {
        int32_t id;
        const char* text;
    } cases[] = {
        {135, "Invalid date length in disk specification."},
        {231, "Invalid header length in disk specification."},
        {469, "Supported specification version of Secoder insufficient"},
        {470, "Supported specification version missing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMessage(c.id), c.text) << c.id;
    }
}

TEST_F(Messages, MissingIdGivesTheFixedTextWithTheId)
{
    EXPECT_EQ(formatMessage(545), kMissingGerman);
    // Surplus values have nothing to fill in the fixed text and do not change it.
    EXPECT_EQ(formatMessage(545, "ignored", 3), kMissingGerman);
    EXPECT_EQ(getMessageText(545), kMissingGerman);
    // A negative id takes the same path as one that is too large, and its sign shows in the text.
    EXPECT_EQ(formatMessage(-1),
              "Keinen passenden Text in der Map 'messagetextGerman' gefunden fuer -1");
    setMessageLanguage(1);
    EXPECT_EQ(formatMessage(545), kMissingEnglish);
    EXPECT_EQ(getMessageText(545), kMissingEnglish);
}

TEST_F(Messages, PlaceholdersTakeTheValuesInOrder)
{
    setMessageLanguage(1);
    EXPECT_EQ(formatMessage(11, "12345678", "280"),
              "Bank keys missing. Bank code: '12345678', country code: '280'.");
    // std::string and std::string_view are accepted as values besides C strings.
    EXPECT_EQ(formatMessage(11, std::string("A"), std::string_view("B")),
              "Bank keys missing. Bank code: 'A', country code: 'B'.");
    setMessageLanguage(0);
    EXPECT_EQ(formatMessage(11, "12345678", "280"),
              "Die Bankschluessel wurden nicht gefunden. Kreditinstitutscode: '12345678', "
              "Laenderkennung: '280'.");
}

TEST_F(Messages, NumbersAreFormattedByWhatTheConversionStandsFor)
{
    // The language has to be set before the array below, since its initialisers already call
    // formatMessage.
    setMessageLanguage(1);
    // Holds the finished text beside the expected one, so formatting happens while the array is
    // built and the loop only compares. The signed case -2146435060 has the same 32 bits as
    // 0x8010000C (4294967296 - 2146435060 = 2148532236), which is why both print 8010000c.
    struct Case {
        int32_t id;
        std::string actual, expected;
    } cases[] = {
        {72, formatMessage(72, 3), "Successful initialisation of card type 3."},
        {72, formatMessage(72, -3), "Successful initialisation of card type -3."},
        // "%d" is 32 bits: a wider value is cut to its low 32 bits, as in C.
        {72, formatMessage(72, int64_t{0x100000005}), "Successful initialisation of card type 5."},
        // "%ld" is a long and printed in full.
        {113, formatMessage(113, int64_t{5000000000}, "a", "b"),
         "CtApi::CtData2Card: command (length 5000000000) is incomplete, because a PIN is "
         "included:(a, b)"},
        {113, formatMessage(113, size_t{12}, "a", "b"),
         "CtApi::CtData2Card: command (length 12) is incomplete, because a PIN is included:(a, b)"},
        // "%08x" and "%08lx" are unsigned 32-bit values.
        {397, formatMessage(397, 0x8010000Cu, "SCARD_E_NO_SMARTCARD"),
         "SCardConnect: no chipcard inserted. Return code: 0x8010000c (SCARD_E_NO_SMARTCARD)"},
        {398, formatMessage(398, int32_t{-2146435060}, "x"),
         "SCardConnect failed. Return code: 0x8010000c (x)"},
        {398, formatMessage(398, long{-1}, "x"),
         "SCardConnect failed. Return code: 0xffffffff (x)"},
        {422, formatMessage(422, 0x1F), "SCardEstablishContext failed. Return code: 0000001f."},
        {129, formatMessage(129, "R", "ctpcsc.so", "T", 1, 2, 3),
         "CtApiCardreader: R, DLL: ctpcsc.so, Type: T, Port: 1, Terminal: 2, Class: 3"},
        // Mismatched kinds never read garbage: a number for "%s" is its
        // decimal text, a text for "%d" is 0, a missing value is "(null)"/0.
        {134, formatMessage(134, 10),
         "Maximum number of customer ids exceeded. Maximum number = 10"},
        {72, formatMessage(72, "three"), "Successful initialisation of card type 0."},
        {11, formatMessage(11, "A"), "Bank keys missing. Bank code: 'A', country code: '(null)'."},
        {72, formatMessage(72), "Successful initialisation of card type 0."},
        {19, formatMessage(19, "extra", 1), "Bank not found on medium."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(Messages, FormatTextKeepsWhatIsNoConversion)
{
    EXPECT_EQ(formatMessageText("100%% sure", {}), "100% sure");
    // An unsupported conversion is copied as it stands and uses up no value, so "x" is still there
    // for the "%s" that follows.
    EXPECT_EQ(formatMessageText("%f and %s", {"x"}), "%f and x");
    // The 'h' is accepted and ignored in the output, width 5 pads "ab" with three blanks on the
    // left, and '-' moves the padding of 4 to the right.
    EXPECT_EQ(formatMessageText("%hd|%5s|%-3d|", {7, "ab", 4}), "7|   ab|4  |");
    EXPECT_EQ(formatMessageText("ends with %", {}), "ends with %");
    EXPECT_EQ(formatMessageText("%s", {std::string("a\0b", 3)}), "a"); // C text: ends at NUL
}

TEST_F(Messages, LongResultsAreCutAfter1024Characters)
{
    setMessageLanguage(1);
    const std::string value(2000, 'x');
    const std::string full = "Bank code '" + value + "' too long.";
    // The fixed parts of the text are 11 characters each, so the full text has 2022. The cut at
    // 1024 leaves the opening 11 and 1013 of the x characters, and the closing words are lost.
    const std::string formatted = formatMessage(29, value);
    EXPECT_EQ(formatted.size(), 1024u);
    EXPECT_EQ(formatted, full.substr(0, 1024));

    // Exactly at the limit nothing is cut.
    const std::string fits(1024 - std::string("Bank code '' too long.").size(), 'y');
    // With 22 fixed characters, 1002 y characters make exactly 1024, and the closing words must
    // survive.
    EXPECT_EQ(formatMessage(29, fits), "Bank code '" + fits + "' too long.");
}

TEST_F(Messages, StatusTextIsAppendedAfterTheMessage)
{
    // The separator between message and status text follows the language as well: "Interner
    // Fehlertext" here, "Internal errortext" below.
    EXPECT_EQ(formatMessageWithStatusText(365, 0x63C2),
              "Das Verifizieren der PIN ist fehlgeschlagen. Interner Fehlertext: " +
                  getStatusWordText(0x63C2));
    setMessageLanguage(1);
    EXPECT_EQ(formatMessageWithStatusText(70, 0x6982, "SELECT"),
              "Sending command to card reader failed (SELECT). Internal errortext: "
              "RetCode:[6982] :Command not allowed (further qualification in SW2, see table 17) "
              "::Security status not satisfied");

    // Only the message is cut; the separator and status text always follow.
    const std::string formatted = formatMessageWithStatusText(29, 0x9000, std::string(2000, 'x'));
    // The result is longer than 1024 characters, because the limit applies to the message before
    // the rest is joined on.
    EXPECT_EQ(formatted, formatMessage(29, std::string(2000, 'x')) +
                             " Internal errortext: RetCode:[9000] :No "
                             "further qualification ");
}

TEST_F(Messages, StatusTextForMissingIdIsOnlyTheFixedText)
{
    // With no message to extend, neither separator nor status text is added, whatever status word
    // or values are passed.
    EXPECT_EQ(formatMessageWithStatusText(545, 0x6982), kMissingGerman);
    setMessageLanguage(1);
    EXPECT_EQ(formatMessageWithStatusText(545, 0x6982, "x"), kMissingEnglish);
}

TEST_F(Messages, GetMessageTextIsUnformatted)
{
    EXPECT_EQ(getMessageText(11),
              "Die Bankschluessel wurden nicht gefunden. Kreditinstitutscode: '%s', "
              "Laenderkennung: '%s'.");
    setMessageLanguage(1);
    EXPECT_EQ(getMessageText(11), "Bank keys missing. Bank code: '%s', country code: '%s'.");
    // Ids 0 and 544 are the two ends of the table, which catches a lookup that is off by one.
    EXPECT_EQ(getMessageText(0), "Length of AES key is not 32.");
    EXPECT_EQ(getMessageText(544), "Invalid Zs.");
}

TEST_F(Messages, FirstUseFromManyThreadsGivesOneConsistentMap)
{
    // In its own process (as ctest runs it) this is the first lookup, so the
    // threads race to build the German map.
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread writes only its own element and the vector never
    // reallocates, so no lock is needed here.
    std::vector<std::string> results(8);
    for (size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while threads are already running;
        // results is shared by reference.
        threads.emplace_back([&results, t] {
            for (int32_t id = 0; id < 545; ++id) {
                results[t] += formatMessage(id, "v", "w") + '\n';
            }
        });
    }
    for (std::thread& thread : threads) {
        // All threads must have finished before their strings are compared below.
        thread.join();
    }
    for (const std::string& result : results) {
        EXPECT_EQ(result, results.front());
    }
    // Equal results alone would also pass if every thread had got the same wrong text, so one
    // known German message (id 19) must be present too.
    EXPECT_NE(results.front().find("Die angegebene Bank wurde nicht auf dem Medium gefunden."),
              std::string::npos);
}
