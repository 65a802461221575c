/*
 * Checks that a reader's trace keeps secret bytes out, by sending commands with marker bytes and
 * searching the trace text for them. Both sides of a search are first brought to one form without
 * blanks and in upper case. showsAnyPart() looks for short windows of a value, so a secret that is
 * only partly masked is found too. For each table row the check scripts the card's answer, sends
 * the command, compares the response with the row and then searches the trace.
 */
#include "support/TraceSecrets.h"

#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"

#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using SecurityApi::ByteArray;
using SecurityApi::CardResponse;

namespace ZsTest {

namespace {

std::string flat(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // The lambda takes an unsigned char because toupper() is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

CardSim::Bytes bytesOf(const ByteArray& bytes)
{
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

} // namespace

// Whether any four bytes in a row of `hexBytes` show in a trace line.
bool showsAnyPart(const std::vector<std::string>& lines, const std::string& hexBytes)
{
    // Eight hexadecimal digits are four bytes, and the step of 2 keeps each window on a byte
    // boundary. "5EC0A1015EC0A101" gives five windows, at 0, 2, 4, 6 and 8. A value shorter than
    // four bytes gives none, so the result is false.
    constexpr size_t kWindow = 8;
    for (size_t at = 0; at + kWindow <= hexBytes.size(); at += 2) {
        if (traceShows(lines, hexBytes.substr(at, kWindow))) {
            return true;
        }
    }
    return false;
}

bool traceShows(const std::vector<std::string>& lines, const std::string& secret)
{
    const std::string wanted = flat(secret);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // An empty secret is found in any line, since find() matches it at position 0.
        return flat(line).find(wanted) != std::string::npos;
    });
}

void expectCardCommandTracesHideSecrets(CardReaderRig& rig)
{
    // Each marker appears nowhere else: not in the card's other answers,
    // not in the commands' headers.
    const struct {
        const char* name;
        const char* header;
        const char* data;   // the command's data (hidden unless `dataShown`)
        const char* answer; // the card's answer data
        bool sensitive;     // the command is held in a sensitive array
        bool dataShown;
        bool answerShown;
    } cases[] = {
        {"verify", "0020008108", "5EC0A1015EC0A101", "", false, false, true},
        {"change", "0024008110", "5EC0A1025EC0A1025EC0A1025EC0A102", "", false, false, true},
        {"resetRetryCounter", "002C008110", "5EC0A1035EC0A1035EC0A1035EC0A103", "", false, false,
         true},
        {"desInternalAuthenticate", "0088008208", "5EC0A1045EC0A104", "5EC0B1045EC0B104", false,
         false, false},
        {"sensitiveUpdate", "00D6000008", "5EC0A1055EC0A105", "", true, false, true},
        {"getChallenge", "0084000008", "", "5EC0B1065EC0B106", false, true, false},
        {"psoDecipher", "002A808611", "005EC0A1075EC0A1075EC0A1075EC0A107",
         "5EC0B1075EC0B1075EC0B1075EC0B107", false, true, false},
        {"readBinary", "00B0000008", "", "5EC0B1085EC0B108", false, true, true},
    };
    auto card = TestCard::make("CARD-A");
    rig.insert(card);
    auto reader = rig.reader();
    // A terminal powers the card up at its reset.
    reader->resetCard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteArray command = ByteArray::fromHex(std::string(c.header) + c.data);
        // The bytes stay the same; only the sensitive mark differs, so in that row the mark alone
        // must hide the data.
        const ByteArray sent =
            c.sensitive ? ByteArray(command.get(), command.size(), true) : command;
        const ByteArray answer = ByteArray::fromHex(c.answer);
        // The answer is scripted for CLA, INS, P1 and P2; the length byte that ends each header
        // string is left out.
        card->scriptAnswer(bytesOf(ByteArray::fromHex(c.header).subArray(0, 4)),
                           {bytesOf(answer), 0x9000});
        const CardResponse response = reader->sendCardCommand(sent, "TraceSecrets");
        // A wrong status ends the whole check here, while the EXPECT lines below let the remaining
        // rows run.
        ASSERT_EQ(response.getStatusWord(), 0x9000);
        EXPECT_EQ(response.getData().toHexString(), c.answer);
        // An answer hidden in the trace must also come back marked sensitive, and a shown one must
        // not.
        EXPECT_EQ(response.isSensitive(), !c.answerShown);
        const std::vector<std::string> lines = rig.traceLines();
        EXPECT_TRUE(traceShows(lines, std::string(c.header).substr(0, 8)));
        // The comparison works both ways: hidden data must not show and plain data must. The test
        // for an empty string is needed because showsAnyPart() is false for it, whatever the flag
        // says, as with the data of getChallenge.
        EXPECT_EQ(showsAnyPart(lines, c.data), c.dataShown && *c.data != '\0') << c.data;
        EXPECT_EQ(showsAnyPart(lines, c.answer), c.answerShown && *c.answer != '\0') << c.answer;
    }
}

} // namespace ZsTest
