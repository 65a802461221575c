/*
 * Tests the letter with which a user confirms a public key on paper: first the key's hash value,
 * then the letter's data, then its printed form. Hash values are compared with those of the
 * openssl command line over input that the tests put together themselves. For printing, a capture
 * object stands in for the print dialog and the device. It needs an answer set before each print
 * run, as without one the dialog counts as cancelled, and afterwards it holds the document with
 * its texts, positions and fonts.
 */
#include "Signing/IniLetter.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Messages/Messages.h"
#include "Signing/PrintIniLetter.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/PrintCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::PrintCapture;

namespace {

// A modulus of `length` bytes that begins 0A 1B, so its hexadecimal text
// starts with a "0" digit that the key-hash text drops.
ByteArray modulusOf(uint32_t length)
{
    // The length must be at least 2, since the first two bytes are set afterwards.
    ByteArray modulus(length, 0);
    for (uint32_t i = 0; i < length; ++i) {
        // The cast keeps the low eight bits: byte 2 is 5B + 4A = A5. As 37 is odd, the values
        // repeat only after 256 bytes, so a swapped or repeated part of the modulus does not go
        // unnoticed.
        modulus.at(i) = static_cast<unsigned char>(0x5B + 37 * i);
    }
    modulus.at(0) = 0x0A;
    modulus.at(1) = 0x1B;
    return modulus;
}

const ByteArray kExponent = ByteArray::fromHex("010001");

std::string lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char from UTF-8 text can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Each byte takes three characters, two digits and a blank, and the blank also follows the last
// one. So 22 bytes make 66 characters, as in a printed line.
std::string hexLine(const ByteArray& bytes)
{
    std::string line;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        line += bytes.subArray(i, 1).toHexString() + " ";
    }
    return line;
}

// Key number 3 and key version 7 differ, so that a mix-up shows in the printed table. The kind
// decides which parser reads the security method: "X002/A005" is an EBICS name, "RDH10" an HBCI
// one.
HeapObjectPtr<IniLetter> letterOf(int32_t kind, const ByteArray& modulus,
                                  const std::string& securityMethod)
{
    const SecurityMethod method = kind == IniLetter::KindEbics
                                      ? SecurityMethod::parseEbics(securityMethod)
                                      : SecurityMethod::parseHbci(securityMethod);
    return makeHeapObject<IniLetter>(kind, modulus, kExponent, 3, 7, "12030000",
                                     "Anna M\xC3\xBCller", method);
}

TEST(PublicKeyHash, X00nHashTheLowerCaseHexTextOfExponentAndModulus)
{
    const ByteArray modulus = modulusOf(256);
    // The hexadecimal text begins "0a1b"; substr(1) takes off the leading "0".
    const std::string modulusText = lower(modulus.toHexString()).substr(1); // "a1b..."
    // The exponent 01 00 01 loses its leading zero digit in the same way, which gives "10001",
    // then one blank, then the modulus.
    const std::string text = "10001 " + modulusText;
    // The same number with a zero byte in front, 257 bytes long. It has to give the same text, and
    // so the same hash, as the plain modulus.
    ByteArray zeroFirst(1, 0);
    zeroFirst.append(modulus);

    const struct {
        const char* method;
        ByteArray exponent;
        ByteArray modulus;
        const char* digest;
    } cases[] = {
        {"X002/A005", kExponent, modulus, "-sha256"},
        {"X001/A004", kExponent, modulus, "-sha1"},
        // Leading zero bytes do not count.
        {"X002/A006", ByteArray::fromHex("00010001"), zeroFirst, "-sha256"},
    };
    for (const auto& c : cases) {
        const ByteArray hash = IniLetter::computePublicKeyHash(
            c.exponent, c.modulus, SecurityMethod::parseEbics(c.method));
        EXPECT_EQ(lower(hash.toHexString()), ZsTest::opensslValue({"dgst", c.digest}, text))
            << c.method;
    }
    // Upper-case digits make another text and another value.
    const ByteArray x002 = IniLetter::computePublicKeyHash(kExponent, modulus,
                                                           SecurityMethod::parseEbics("X002/A005"));
    // The exponent and the blank stay as they are; only the letters A to F in the modulus change,
    // and with them the hash.
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(lower(x002.toHexString()), ZsTest::opensslValue({"dgst", "-sha256"}, upper));
    EXPECT_EQ(x002.size(), 32u);
}

TEST(PublicKeyHash, RdhProfilesHashThePaddedBytes)
{
    // RDH1 with a 768-bit key: 125 zero bytes, 01 00 01, 32 zero bytes, the
    // modulus.
    const ByteArray rdh1Modulus = modulusOf(96);
    // Exponent and modulus each fill 128 bytes: 125 + 3 and 32 + 96.
    ByteArray rdh1Input(125, 0);
    rdh1Input.append(kExponent);
    rdh1Input.append(ByteArray(32, 0));
    rdh1Input.append(rdh1Modulus);
    ASSERT_EQ(rdh1Input.size(), 256u);

    // Later profiles pad the exponent to the modulus' length.
    const ByteArray modulus = modulusOf(256);
    // 253 + 3 bytes for the exponent and 256 for the modulus, so 512 bytes go into the hash.
    ByteArray paddedInput(253, 0);
    paddedInput.append(kExponent);
    paddedInput.append(modulus);

    // All profiles after RDH1 share one input here, so the cases differ only in the algorithm:
    // RIPEMD-160 up to RDH5, SHA-256 for RDH6 and RDH10.
    const struct {
        const char* method;
        ByteArray modulus;
        ByteArray input;
        const char* digest;
    } cases[] = {
        {"RDH1", rdh1Modulus, rdh1Input, "-ripemd160"},
        {"RDH2", modulus, paddedInput, "-ripemd160"},
        {"RDH5", modulus, paddedInput, "-ripemd160"},
        {"RDH6", modulus, paddedInput, "-sha256"},
        {"RDH10", modulus, paddedInput, "-sha256"},
    };
    for (const auto& c : cases) {
        const ByteArray hash = IniLetter::computePublicKeyHash(kExponent, c.modulus,
                                                               SecurityMethod::parseHbci(c.method));
        EXPECT_EQ(lower(hash.toHexString()),
                  ZsTest::opensslValue({"dgst", c.digest}, c.input.toStdString()))
            << c.method;
    }
}

TEST(PublicKeyHash, ValuesTooLongForTheirPaddingAreRefused)
{
    // Built from the same message table as the exception's text, so a change of the wording does
    // not break the test.
    const std::string tooLong =
        SecurityApi::formatMessage(SecurityApi::MessageId::ByteArrayAlreadyLongerThanSize);
    // An RDH1 key over 1024 bits, and an exponent longer than the modulus.
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::BaseException>([] {
                  // 129 bytes are one more than the 128 that RDH1 pads the modulus to.
                  IniLetter::computePublicKeyHash(kExponent, modulusOf(129),
                                                  SecurityMethod::parseHbci("RDH1"));
              }),
              tooLong);
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::BaseException>([] {
                  // The exponent of 5 bytes cannot be padded to the modulus' length of 4. Cutting
                  // it instead would give the hash of another key.
                  IniLetter::computePublicKeyHash(modulusOf(5), modulusOf(4),
                                                  SecurityMethod::parseHbci("RDH2"));
              }),
              tooLong);
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::SimpleException>([] {
                  // A default SecurityMethod names no profile, so there is no rule by which to
                  // hash.
                  IniLetter::computePublicKeyHash(kExponent, modulusOf(4), SecurityMethod());
              }),
              "invalid SecurityMethod");
}

TEST(IniLetterData, KeysArePaddedTo256BytesAndTheLetterIsDatedNow)
{
    // The letter takes its time when it is made, so the creation time has to lie between these two
    // readings.
    const std::time_t before = std::time(nullptr);
    const auto letter = letterOf(IniLetter::KindHbci, modulusOf(128), "RDH10");
    const std::time_t after = std::time(nullptr);

    const ByteArray modulus = letter->getPaddedModulus();
    ASSERT_EQ(modulus.size(), 256u);
    // The padding goes in front: 128 zero bytes, then the 128 bytes of the modulus, so that the
    // number stays the same.
    EXPECT_EQ(modulus.subArray(0, 128), ByteArray(128, 0));
    EXPECT_EQ(modulus.subArray(128, 128), modulusOf(128));
    // 253 zero bytes come before the 3 bytes of the exponent.
    EXPECT_EQ(letter->getPaddedExponent().subArray(253, 3), kExponent);
    // A key over 2048 bits keeps its length.
    EXPECT_EQ(letterOf(IniLetter::KindHbci, modulusOf(512), "RDH10")->getPaddedModulus().size(),
              512u);

    EXPECT_GE(letter->getCreationTime(), before);
    EXPECT_LE(letter->getCreationTime(), after);
    // The expected texts are made from the letter's own time. A second look at the clock could
    // fall into the next minute.
    const std::time_t created = letter->getCreationTime();
    std::tm local{};
    localtime_r(&created, &local);
    char date[16], time[8];
    std::strftime(date, sizeof date, "%d.%m.%Y", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    EXPECT_EQ(letter->getDateText(), date);
    EXPECT_EQ(letter->getTimeText(), time);
    EXPECT_EQ(letter->getRecipient(), "12030000");
    EXPECT_EQ(letter->getUserId(), "Anna M\xC3\xBCller");
    // The hash is expected over the modulus of 128 bytes as it was passed in, not over the one
    // padded to 256 for the printout.
    EXPECT_EQ(letter->getPublicKeyHash(),
              IniLetter::computePublicKeyHash(kExponent, modulusOf(128),
                                              SecurityMethod::parseHbci("RDH10")));
}

class IniLetterPrint : public ::testing::Test {
protected:
    // Prints to the recording and returns the document, which still belongs to capture. The answer
    // has to be set before the print run asks the dialog for it.
    const PrintCapture::Document& print(const IniLetter& letter)
    {
        capture.answerRecording();
        EXPECT_TRUE(printIniLetter(letter, "INI letter", capture.makePrinter()));
        return capture.lastDocument();
    }

    // The texts from the one after `from` up to the first empty one.
    static std::vector<std::string> block(const std::vector<std::string>& texts,
                                          const std::string& from)
    {
        auto it = std::find(texts.begin(), texts.end(), from);
        EXPECT_NE(it, texts.end()) << from;
        std::vector<std::string> result;
        for (++it; it != texts.end() && !it->empty(); ++it) {
            result.push_back(*it);
        }
        return result;
    }

    PrintCapture capture;
};

TEST_F(IniLetterPrint, KeysAndHashFillLinesOf22And25Bytes)
{
    const ByteArray modulus = modulusOf(256);
    const auto letter = letterOf(IniLetter::KindHbci, modulus, "RDH10");
    const auto texts = print(*letter).texts();

    // 256 bytes make 11 full lines of 22 and a last one of 14: 66 characters each, then 14 * 3 =
    // 42.
    const auto modulusLines = block(texts, "Modulus:");
    ASSERT_EQ(modulusLines.size(), 12u);
    std::string joined;
    for (size_t i = 0; i < modulusLines.size(); ++i) {
        EXPECT_EQ(modulusLines[i].size(), i < 11 ? 66u : 42u) << i;
        joined += modulusLines[i];
    }
    // The joined lines show that no byte is lost or doubled at a line break.
    EXPECT_EQ(joined, hexLine(modulus));

    const auto exponentLines = block(texts, "Exponent:");
    // The exponent is printed padded to 256 bytes, so it takes 12 lines like the modulus. The last
    // line has 14 bytes, 11 zero bytes and the exponent itself.
    ASSERT_EQ(exponentLines.size(), 12u);
    EXPECT_EQ(exponentLines[0], hexLine(ByteArray(22, 0)));
    EXPECT_EQ(exponentLines[11], hexLine(ByteArray(11, 0)) + "01 00 01 ");

    const auto hashLines = block(texts, "Hashwert:");
    // The 32 bytes of a SHA-256 value are split into 25 and 7.
    ASSERT_EQ(hashLines.size(), 2u);
    const ByteArray hash = letter->getPublicKeyHash();
    EXPECT_EQ(hashLines[0], hexLine(hash.subArray(0, 25)));
    EXPECT_EQ(hashLines[1], hexLine(hash.subArray(25, 7)));
}

TEST_F(IniLetterPrint, HbciLettersHaveSevenRowsEbicsLettersFour)
{
    // The row counts include the empty row that closes the table. EBICS letters leave out the
    // recipient, the key number and the key version.
    const struct {
        int32_t kind;
        const char* method;
        std::vector<std::string> labels;
        size_t hashLines;
    } cases[] = {
        {IniLetter::KindHbci,
         "RDH2",
         {"Datum:", "Uhrzeit:", "Empfänger:", "Benutzerkennung:", "Schlüsselnummer:",
          "Schlüsselversion:", ""},
         1},
        {IniLetter::KindEbics, "X001/A004", {"Datum:", "Uhrzeit:", "Benutzerkennung:", ""}, 1},
    };
    for (const auto& c : cases) {
        const auto letter = letterOf(c.kind, modulusOf(128), c.method);
        const PrintCapture::Document& document = print(*letter);
        std::vector<std::string> labels, values;
        // The table ends where the key begins.
        for (const Printing::Entry& entry : document.entries) {
            // The break is needed: "Ort / Datum" at the foot of the page also ends at 117 and
            // would be taken for a label.
            if (entry.text.rfind("Öffentlicher", 0) == 0) {
                break;
            }
            // The two columns meet at 117. A label's box ends there and a value's box begins
            // there.
            if (entry.kind == Printing::KindText && entry.right == 117) {
                labels.push_back(entry.text);
            } else if (entry.kind == Printing::KindText && entry.left == 117) {
                values.push_back(entry.text);
            }
        }
        EXPECT_EQ(labels, c.labels) << c.kind;
        // Date and time are asked from the letter, since it is dated when it is made and fixed
        // texts could not match.
        std::vector<std::string> expectedValues{letter->getDateText(), letter->getTimeText()};
        if (c.kind == IniLetter::KindHbci) {
            expectedValues.insert(expectedValues.end(),
                                  {"12030000", "Anna M\xC3\xBCller", "3", "7", ""});
        } else {
            expectedValues.insert(expectedValues.end(), {"Anna M\xC3\xBCller", ""});
        }
        EXPECT_EQ(values, expectedValues) << c.kind;
        // A 20-byte hash value fits one line.
        EXPECT_EQ(block(document.texts(), "Hashwert:").size(), c.hashLines);
        EXPECT_EQ(document.title, "INI letter");
        EXPECT_EQ(document.pageCount(), 1);
    }
}

TEST_F(IniLetterPrint, ThePageLayout)
{
    const auto letter = letterOf(IniLetter::KindHbci, modulusOf(256), "RDH10");
    const PrintCapture::Document& document = print(*letter);
    // Every box reaches down to the page's lower edge at 742, so the top alone tells how far the
    // layout has moved. The table rows are 17 apart: "Datum:" is at 30 and "Schlüsselversion:"
    // five rows further down at 115. The confirmation sentence is too long for the width of 468
    // and goes on with "Signatur." one line lower. The three fields at the foot are 117 wide each
    // with a gap of 23, and so begin at 0, 140 and 280.
    const struct {
        std::string text;
        Printing::Rect rect;
        int32_t font;
        int32_t size;
        int32_t align;
        float spacing;
    } cases[] = {
        {"INI-Brief", {0, 0, 468, 742}, Printing::FontTimesBold, 15, Printing::AlignCenter, 2.0f},
        {"Datum:", {0, 30, 117, 742}, Printing::FontTimesBold, 11, Printing::AlignLeft, 1.5f},
        {letter->getDateText(), {117, 30, 468, 742}, Printing::FontTimes, 11, 0, 1.5f},
        {"Schlüsselversion:", {0, 115, 117, 742}, Printing::FontTimesBold, 11, 0, 1.5f},
        {"Öffentlicher Schlüssel für die elektronische Signatur:",
         {0, 149, 468, 742},
         Printing::FontTimesBold,
         11,
         0,
         2.5f},
        {"Exponent:", {0, 177, 468, 742}, Printing::FontTimesBold, 11, 0, 1.5f},
        {hexLine(ByteArray(22, 0)), {0, 194, 468, 742}, Printing::FontCourier, 10, 0, 1.2f},
        {"Modulus:", {0, 355, 468, 742}, Printing::FontTimesBold, 11, 0, 1.5f},
        {"Hashwert:", {0, 533, 468, 742}, Printing::FontTimesBold, 11, 0, 1.5f},
        {"Ich bestätige hiermit den obigen öffentlichen Schlüssel für meine elektronische ",
         {0, 591, 468, 742},
         Printing::FontTimes,
         11,
         0,
         1.5f},
        {"Signatur.", {0, 608, 468, 742}, Printing::FontTimes, 11, 0, 3.0f},
        {"Ort / Datum", {0, 658, 117, 742}, Printing::FontTimes, 11, 0, 1.5f},
        {"Firma / Name", {140, 658, 257, 742}, Printing::FontTimes, 11, 0, 1.5f},
        {"Unterschrift", {280, 658, 397, 742}, Printing::FontTimes, 11, 0, 1.5f},
    };
    for (const auto& c : cases) {
        const auto found = document.find(c.text);
        ASSERT_FALSE(found.empty()) << c.text;
        // The first match counts. The line of 22 zero bytes occurs eleven times in the padded
        // exponent, and the expected top of 194 is that of the first one.
        const Printing::Entry& entry = found.front();
        EXPECT_EQ((Printing::Rect{entry.left, entry.top, entry.right, entry.bottom}), c.rect)
            << c.text;
        EXPECT_EQ(entry.font, c.font) << c.text;
        EXPECT_EQ(entry.size, c.size) << c.text;
        EXPECT_EQ(entry.align, c.align) << c.text;
        EXPECT_FLOAT_EQ(entry.spacing, c.spacing) << c.text;
    }
    // One line to write on for each of the three fields at the foot.
    EXPECT_EQ(document.find("________________").size(), 3u);
    // The letters reach the device as they are written.
    const auto drawn = std::find_if(
        capture.recording->texts.begin(), capture.recording->texts.end(),
        [](const Platform::PrintRecording::DrawnText& text) { return text.text == u"Empfänger:"; });
    EXPECT_NE(drawn, capture.recording->texts.end());
}

TEST_F(IniLetterPrint, FailuresOfThePrintRunReachTheCaller)
{
    // One letter serves both runs, since a failed run leaves nothing behind in it that the next
    // one would need.
    const auto letter = letterOf(IniLetter::KindEbics, modulusOf(256), "X002/A005");
    // No answer of the print dialog: the user cancelled it.
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::UserBreakException>(
                  [&] { printIniLetter(*letter, "INI letter", capture.makePrinter()); }),
              "Operation aborted");
    // The dialog's error number has to appear in the message, and the type differs from that of a
    // cancel, so a caller can tell the two apart.
    capture.dialogs->answerPrinterError(4104);
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::SimpleException>(
                  [&] { printIniLetter(*letter, "INI letter", capture.makePrinter()); }),
              "error in PrintDlg: 4104");
}

// A printer that will not begin a document.
class RefusingPrinter : public Printer {
public:
    using Printer::Printer;
    // Takes the place of the base class's method, so the print run learns of the refusal by the
    // return value and not by an exception.
    bool startDocument(const std::string&) override { return false; }
};

TEST_F(IniLetterPrint, APrinterThatRefusesToBeginPrintsNothing)
{
    const auto letter = letterOf(IniLetter::KindEbics, modulusOf(256), "X002/A005");
    const auto printer = makeHeapObject<RefusingPrinter>(capture.factory, nullptr);
    // A refused start is reported as false, unlike a cancel or a dialog error, which throw.
    EXPECT_FALSE(printIniLetter(*letter, "INI letter", printer));
    // Nothing may be added before the start has succeeded, or the printer would be left with
    // entries of a document that never began.
    EXPECT_EQ(printer->getEntries()->getCount(), 0u);
}

// Ghostscript reads the letter back from the PostScript file.
TEST_F(IniLetterPrint, TheLetterReachesThePrintFile)
{
    ZsTest::TempDir dir;
    const auto file = dir.path() / "letter.ps";
    // The answer now names a file, so the run goes through the PostScript output instead of the
    // recording.
    capture.answerPostScriptFile(file);
    const ByteArray modulus = modulusOf(256);
    const auto letter = letterOf(IniLetter::KindHbci, modulus, "RDH10");
    ASSERT_TRUE(printIniLetter(*letter, "INI letter", capture.makePrinter()));

    const auto pages = ZsTest::readPostScriptPages(file);
    // No result means that Ghostscript is missing. The test is skipped only here, after the print
    // run itself has been asserted.
    if (!pages) {
        GTEST_SKIP() << "Ghostscript (gs, Debian package ghostscript) is not installed";
    }
    ASSERT_EQ(pages->size(), 1u);
    const std::string& page = pages->front();
    const ByteArray hash = letter->getPublicKeyHash();
    // The modulus line is the second one, bytes 22 to 43, and the hash is looked for in its two
    // printed parts. For a line of 66 characters the last one that is not a blank is at index 64,
    // so 65 are compared.
    for (const std::string& expected :
         {std::string("INI-Brief"), std::string("Empfänger:"), std::string("Schlüsselnummer:"),
          std::string("Anna Müller"),
          std::string("Öffentlicher Schlüssel für die elektronische Signatur:"),
          hexLine(modulus.subArray(22, 22)), hexLine(hash.subArray(0, 25)),
          hexLine(hash.subArray(25, 7)), std::string("Ich bestätige hiermit")}) {
        // txtwrite drops the blank at the end of a line.
        const std::string text = expected.substr(0, expected.find_last_not_of(' ') + 1);
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
}

} // namespace
