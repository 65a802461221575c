/*
 * Drives BankKeyUpdate with a fake box and checks which bank keys it writes, which outputs it
 * posts and which exception ends it. An UpdateRun gathers the input: the new keys go in first,
 * then the signature groups, because a group signs the key texts present at that moment. runOn
 * then builds a box, performs the update and copies what the box and the output hold into an
 * Outcome for comparison. The same helpers serve the key-file road, which has modulus bounds, and
 * the chip-card road, which has callbacks and a SECCOS switch. The tests that need a special box
 * or null callbacks call BankKeyUpdate directly.
 */
#include "ModeSteps/BankKeyUpdate.h"

#include "../SecurityBox/BareSecurityBox.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/Logger.h"
#include "Core/Tools.h"
#include "support/FakeMediumSecurityBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// A key file with bank signing key 7/1 and, optionally, cipher key 3/1. The
// bank's signature "is valid" when it equals "SIG:" and the signed bytes.
class BankKeyBox : public ZsTest::BareSecurityBox {
public:
    // The flag cannot change after construction and decides whether the cipher key getters answer
    // or throw.
    explicit BankKeyBox(bool hasCipherKey)
        : BareSecurityBox(SignatureKindAuthentication), hasCipherKey_(hasCipherKey)
    {
    }

    int32_t getBankSignKeyNumber() override { return 7; }
    int32_t getBankSignKeyVersion() override { return 1; }
    int32_t getBankCiphKeyNumber() override
    {
        // Throws before any number is given, so a missing cipher key reaches the update as a
        // KeyNotFoundException and not as key 0.
        requireCipherKey();
        return 3;
    }
    int32_t getBankCiphKeyVersion() override
    {
        requireCipherKey();
        return 1;
    }
    bool verifySignature(const ByteArray& data, const ByteArray& signature, bool) override
    {
        // Recorded before the comparison, so a test can look at the bytes handed over even when
        // the signature is then refused.
        signedData = data.toStdString();
        if (signature.toStdString() != "SIG:" + signedData) {
            throw InvalidSignatureException("Invalid bank signature", 1, "test");
        }
        return true;
    }
    // Keeps number and version and drops the two byte arrays, so these tests show which key was
    // written but not its modulus or exponent. Key 8 version 1 is recorded as "sign 8/1".
    void updateBankSignKey(const ByteArray&, const ByteArray&, int32_t number,
                           int32_t version) override
    {
        updates.push_back("sign " + std::to_string(number) + "/" + std::to_string(version));
    }
    void updateBankCiphKey(const ByteArray&, const ByteArray&, int32_t number,
                           int32_t version) override
    {
        updates.push_back("ciph " + std::to_string(number) + "/" + std::to_string(version));
    }

    // Stays empty as long as nothing was given to verify.
    std::string signedData;
    // One entry per write in call order, so comparing the whole vector also checks that the
    // signing key is written before the cipher key.
    std::vector<std::string> updates;

private:
    void requireCipherKey() const
    {
        if (!hasCipherKey_) {
            throw SecurityApi::KeyNotFoundException("no cipher key", 1, "test");
        }
    }
    bool hasCipherKey_;
};

// 0xC5 ends in a 1 bit, which makes the number odd, and its top bit is set, so no leading byte is
// lost. 64 bytes is exactly the lower bound the key-file tests use.
const std::string kModulus(64, '\xC5'); // 64 significant bytes, odd
// The bytes 01 00 01 are 65537. The length is given because the zero byte would otherwise end the
// string after one character.
const std::string kExponent("\x01\x00\x01", 3);

// What one run left behind, in a form a table row can spell out with braces. An output that is
// unset and one that holds an empty text look the same here, so a test that must tell them apart
// asks the output itself.
struct Outcome {
    std::string exception; // class name, or empty
    std::vector<std::string> updates;
    std::string signChanged; // "" when unset
    std::string ciphChanged;
    std::string oldSign; // "number/version" or ""
};

// Input, output and log of a single update. Nothing is reset between runs, so the tables create a
// new one for each case. Message and source stay empty unless a BaseException was caught.
struct UpdateRun {
    InputParameters input;
    HeapObjectPtr<OutputParameters> output = OutputParameters::create("", "test", "1.0", "now");
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    // Set by the callback handed to the road; the tests compare it with whether a key was written.
    bool statusShown = false;
    std::string message; // of the exception
    std::string source;
    std::string signedData; // what the box was given to verify

    // Number and version are stored exactly as given, so odd spellings such as " 7" reach the
    // update unaltered. Modulus and exponent are raw bytes and are encoded here.
    void newSignKey(const std::string& number, const std::string& version,
                    const std::string& modulus = kModulus, const std::string& exponent = kExponent)
    {
        input.set("NewBankSignKeyNumber", number);
        input.set("NewBankSignKeyVersion", version);
        input.set("NewBankSignKeyModulus", Tools::base64Encode(modulus));
        input.set("NewBankSignKeyExponent", Tools::base64Encode(exponent));
    }
    void newCiphKey(const std::string& number, const std::string& version)
    {
        input.set("NewBankCiphKeyNumber", number);
        input.set("NewBankCiphKeyVersion", version);
        input.set("NewBankCiphKeyModulus", Tools::base64Encode(kModulus));
        input.set("NewBankCiphKeyExponent", Tools::base64Encode(kExponent));
    }
    // The signed text: sign key bytes and texts, then the cipher key's.
    std::string signedText() const
    {
        // The order must match what the update hands to the box, or valid groups would fail:
        // modulus, exponent, number, version, with the signing key first. Key 7/2 with the default
        // bytes gives 64 + 3 bytes followed by the text "72", 69 bytes in all.
        std::string data;
        for (const char* key : {"NewBankSignKey", "NewBankCiphKey"}) {
            const std::string k(key);
            data += Tools::base64Decode(input.get(k + "Modulus")) +
                    Tools::base64Decode(input.get(k + "Exponent")) + input.get(k + "Number") +
                    input.get(k + "Version");
        }
        return data;
    }
    // Call this after the keys are set, since the signature is computed from the input as it is
    // now and a key added later would not be covered. Calling it again adds a further group.
    // "forged" can never match, because it does not begin with "SIG:".
    void group(const std::string& number, const std::string& version, bool valid = true)
    {
        const std::string signature = valid ? "SIG:" + signedText() : "forged";
        input.addNewBankKeys(Tools::base64Encode(signature), number, version, "", "", "");
    }

    Outcome run(bool hasCipherKey)
    {
        // The bounds are the smallest and largest modulus length in bytes, both inclusive; the
        // cases below try 63, 64 and 257.
        return runOn(hasCipherKey,
                     BankKeyUpdate::keyFileRoad({64, 256}, [this] { statusShown = true; }));
    }

    Outcome runOn(bool hasCipherKey, BankKeyUpdate::Road road)
    {
        // The box lives only as long as this call, which is why its records are copied out below.
        BankKeyBox box(hasCipherKey);
        Outcome outcome;
        // Only BaseException is turned into an Outcome. Anything else leaves this function and
        // fails the test.
        try {
            BankKeyUpdate(box, input, *output, *logger, std::move(road)).run();
        } catch (const SecurityApi::BaseException& e) {
            outcome.exception = e.getName();
            message = e.getMessage();
            source = e.getSourceFile();
        }
        // Copied after the try block, so a run that ended in an exception still reports the writes
        // made before it.
        signedData = box.signedData;
        outcome.updates = box.updates;
        outcome.signChanged = (*output)[OutputField::BankSignKeyChanged].value_or("");
        outcome.ciphChanged = (*output)[OutputField::BankCiphKeyChanged].value_or("");
        // The old version is read only when the old number was posted; a number without a version
        // would show up as "7/".
        const auto oldNumber = (*output)[OutputField::OldBankSignKeyNumber];
        if (oldNumber) {
            outcome.oldSign =
                *oldNumber + "/" + (*output)[OutputField::OldBankSignKeyVersion].value_or("");
        }
        return outcome;
    }
};

// Uses EXPECT and not ASSERT, so one wrong field does not hide the others of the same case.
void expectOutcome(const Outcome& got, const Outcome& expected)
{
    EXPECT_EQ(got.exception, expected.exception);
    EXPECT_EQ(got.updates, expected.updates);
    EXPECT_EQ(got.signChanged, expected.signChanged);
    EXPECT_EQ(got.ciphChanged, expected.ciphChanged);
    EXPECT_EQ(got.oldSign, expected.oldSign);
}

} // namespace

// Covers the key-file road. The medium holds signing key 7/1 and, where the flag says so, cipher
// key 3/1; a case is read by comparing its new keys with these.
TEST(BankKeyUpdate, Table)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and get the run
        // as their argument.
        void (*setUp)(UpdateRun&);
        bool hasCipherKey;
        Outcome expected;
    };
    const Case cases[] = {
        {"no change, no cipher key given: nothing verified, nothing written",
         [](UpdateRun& r) { r.newSignKey("7", "1"); },
         true,
         {"", {}, "", "", ""}},
        {"65537 counts as 1: no change",
         [](UpdateRun& r) { r.newSignKey("7", "65537"); },
         true,
         {"", {}, "", "", ""}},
        {"new sign key, cipher key unchanged",
         [](UpdateRun& r) {
             r.newSignKey("7", "2");
             r.newCiphKey("3", "1");
             // 7/1 is the key on the medium, so this group is the one to verify. The cipher key
             // 3/1 equals the stored one and is posted as "false", which differs from unset.
             r.group("7", "1");
         },
         true,
         {"", {"sign 7/2"}, "true", "false", "7/1"}},
        {"new sign key, no cipher key on the medium",
         [](UpdateRun& r) {
             r.newSignKey("7", "2");
             // Version 2 would make the cipher key due, but the box throws when asked for its own,
             // so the output stays unset and the signing key is still written.
             r.newCiphKey("3", "2");
             r.group("7", "1");
         },
         false,
         {"", {"sign 7/2"}, "true", "", "7/1"}},
        {"both keys new",
         [](UpdateRun& r) {
             // Both numbers differ from 7 and 3, so both keys are written under one signature, the
             // signing key first.
             r.newSignKey("8", "1");
             r.newCiphKey("4", "1");
             r.group("7", "1");
         },
         true,
         {"", {"sign 8/1", "ciph 4/1"}, "true", "true", "7/1"}},
        {"group 2 names the medium's key",
         [](UpdateRun& r) {
             r.newSignKey("7", "2");
             // The forged signature does no harm because 6/1 is not the medium's key: the group is
             // chosen by number and version, and only the chosen one is verified.
             r.group("6", "1", false);
             r.group("7", "1");
         },
         true,
         {"", {"sign 7/2"}, "true", "", "7/1"}},
        {"\"07\" does not name key 7",
         [](UpdateRun& r) {
             r.newSignKey("7", "2");
             // A group's number has to match as it is written, unlike the new key's version above,
             // where 65537 is cut to 16 bits and equals 1.
             r.group("07", "1");
         },
         true,
         {"BankKeysNotFoundException", {}, "", "", ""}},
        {"update due without a signature group",
         [](UpdateRun& r) { r.newSignKey("7", "2"); },
         true,
         {"MissingInputParameterException", {}, "", "", ""}},
        {"signature does not verify",
         [](UpdateRun& r) {
             r.newSignKey("7", "2");
             // The group names the right key, so the run gets as far as verifying, and the box's
             // own exception ends it before any write.
             r.group("7", "1", false);
         },
         true,
         {"InvalidSignatureException", {}, "", "", ""}},
        {"even exponent refused before verifying",
         [](UpdateRun& r) {
             // 01 00 00 is 65536, an even number. The group is valid, so the refusal can only come
             // from the check of the key itself.
             r.newSignKey("7", "2", kModulus, std::string("\x01\x00\x00", 3));
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"exponent below 3 refused",
         [](UpdateRun& r) {
             // 00 01 is 1: odd, so it passes the parity rule and is caught by the lower limit of
             // 3.
             r.newSignKey("7", "2", kModulus, std::string("\x00\x01", 2));
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"exponent not shorter than the modulus refused",
         [](UpdateRun& r) {
             // The modulus serves as its own exponent. It is odd and far above 3, which leaves its
             // length of 64 bytes as the reason to refuse it.
             r.newSignKey("7", "2", kModulus, kModulus);
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"even modulus refused",
         [](UpdateRun& r) {
             std::string even = kModulus;
             // Turning the last byte from C5 to C4 clears the lowest bit and keeps the length at
             // 64, so only the parity is wrong.
             even.back() = '\xC4';
             r.newSignKey("7", "2", even);
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"zero bytes in front of a short modulus count for nothing",
         [](UpdateRun& r) {
             // 2 + 63 makes 65 bytes, which would pass the bound of 64 if padding counted; 63
             // significant bytes do not.
             r.newSignKey("7", "2", std::string(2, '\0') + std::string(63, '\xC5'));
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"zero bytes in front of a modulus within the bounds",
         [](UpdateRun& r) {
             // 89 bytes in total, of which 64 are significant, exactly the lower bound, so the key
             // is accepted with its padding.
             r.newSignKey("7", "2", std::string(25, '\0') + kModulus);
             r.group("7", "1");
         },
         true,
         {"", {"sign 7/2"}, "true", "", "7/1"}},
        {"modulus below the medium's bound refused",
         [](UpdateRun& r) {
             // One byte below the lower bound of 64.
             r.newSignKey("7", "2", std::string(63, '\xC5'));
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
        {"modulus above the medium's bound refused",
         [](UpdateRun& r) {
             // One byte above the upper bound of 256.
             r.newSignKey("7", "2", std::string(257, '\xC5'));
             r.group("7", "1");
         },
         true,
         {"InvalidInputParameterFormatException", {}, "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        c.setUp(run);
        const Outcome got = run.run(c.hasCipherKey);
        expectOutcome(got, c.expected);
        // The status callback is expected exactly in the cases that write a key, so neither a
        // refusal nor an unchanged key may trigger it.
        EXPECT_EQ(run.statusShown, !c.expected.updates.empty());
    }
}

// A box that answers false for a signature instead of raising.
class DenyingBankKeyBox : public BankKeyBox {
public:
    // Has a cipher key, so both new keys in the test below would be due if the signature were
    // accepted.
    DenyingBankKeyBox() : BankKeyBox(true) {}
    bool verifySignature(const ByteArray&, const ByteArray&, bool) override { return false; }
};

// A false answer must end the run just as a thrown refusal does. Keys 8/1 and 4/1 both differ from
// the medium's 7/1 and 3/1, so only the verification stands between this input and two writes.
TEST(BankKeyUpdate, ASignatureTheBoxAnswersFalseForReplacesNoKey)
{
    UpdateRun run;
    run.newSignKey("8", "1");
    run.newCiphKey("4", "1");
    run.group("7", "1");
    // Built here because runOn makes a BankKeyBox of its own and could not use this one.
    DenyingBankKeyBox box;
    try {
        BankKeyUpdate(box, run.input, *run.output, *run.logger, {64, 256}, [&run] {
            run.statusShown = true;
        }).run();
        FAIL() << "a denied signature replaced the bank keys";
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "InvalidSignatureException");
        EXPECT_EQ(e.getMessage(), "Invalid bank signature");
    }
    EXPECT_TRUE(box.updates.empty());
    EXPECT_FALSE(run.statusShown);
    // Asks the output directly, since an Outcome could not tell an unset value from an empty one.
    EXPECT_FALSE((*run.output)[OutputField::BankSignKeyChanged].has_value());
    EXPECT_FALSE((*run.output)[OutputField::BankCiphKeyChanged].has_value());
}

// The input holds no key at all. The trace line belongs to the key-file road; the chip-card test
// below checks that it does not appear there.
TEST(BankKeyUpdate, NoSignKeyGivenLeavesEveryOutputUnset)
{
    UpdateRun run;
    const Outcome got = run.run(true);
    EXPECT_EQ(got.signChanged, "");
    EXPECT_TRUE(ZsTest::hasTraceLine(*run.logger, "No update of bank keys required/possible."));
}

TEST(BankKeyNumberOf, DecimalCutTo16Bits)
{
    // 65537 is 65536 + 1, and the cut to 16 bits leaves 1.
    EXPECT_EQ(bankKeyNumberOf("65537"), 1);
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit.
    EXPECT_EQ(bankKeyNumberOf("  +12x"), 12);
    // A text without digits gives 0 and no error, so a caller cannot tell it from "0".
    EXPECT_EQ(bankKeyNumberOf("abc"), 0);
    // Minus one has all bits set, and the low 16 of them are 65535.
    EXPECT_EQ(bankKeyNumberOf("-1"), 0xFFFF);
}

// A chip card reads the page's key numbers by their leading digits: a
// blank, a sign or a 16-bit cut never turns a number into the card's 7.
TEST(BankKeyUpdate, AChipCardReadsTheLeadingDigitsOnly)
{
    struct Case {
        const char* number;
        const char* exception; // class name, or empty
        const char* update;    // the key written, or empty
    };
    // "7x" reads as 7, the card's own key, so nothing is due. " 7" and "+7" have no leading digit
    // and read as 0, which differs from 7 and is written as 0/1. 65543 is 65536 + 7 and would
    // become 7 if cut, so it is refused, while 65535 still fits into 16 bits.
    const Case cases[] = {
        {"7", "", ""},
        {"7x", "", ""},
        {" 7", "", "sign 0/1"},
        {"+7", "", "sign 0/1"},
        {"65543", "InvalidInputParameterFormatException", ""},
        {"65535", "", "sign 65535/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        UpdateRun run;
        run.newSignKey(c.number, "1");
        run.group("7", "1");
        BankKeyBox box(true);
        std::string exception;
        try {
            // Both callbacks are null although some cases write a key, so the road has to manage
            // without them.
            BankKeyUpdate(box, run.input, *run.output, *run.logger,
                          BankKeyUpdate::chipCardRoad(false, true, nullptr, nullptr))
                .run();
        } catch (const SecurityApi::BaseException& e) {
            exception = e.getName();
            // Reached only by a refusal; the message repeats the number as it was given, here
            // 65543.
            EXPECT_EQ(e.getMessage(),
                      std::string("Invalid plugin parameter: NewBankSignKeyNumber=") + c.number);
        }
        EXPECT_EQ(exception, c.exception);
        // An empty text stands for no write and has to become an empty vector, not a vector with
        // one empty entry.
        EXPECT_EQ(box.updates, *c.update == '\0' ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.update});
    }
}

// The chip-card road: what a card keeps, skips and refuses, with the texts
// and the source of its refusals.
TEST(BankKeyUpdate, TheChipCardRoad)
{
    struct Case {
        const char* name;
        bool seccos;
        void (*setUp)(UpdateRun&);
        Outcome expected;
        // Compared with the exception's text if there was one, otherwise looked up in the log; an
        // empty text checks neither.
        const char* message; // of the exception, or a trace line
    };
    const Case cases[] = {
        {"the card's own numbers: nothing verified, nothing written, nothing posted",
         false,
         [](UpdateRun& r) { r.newSignKey("7", "1"); },
         {"", {}, "", "", ""},
         ""},
        {"a new signing key beside the card's cipher key",
         false,
         [](UpdateRun& r) {
             r.newSignKey("8", "1");
             r.newCiphKey("3", "1");
             r.group("7", "1");
         },
         {"", {"sign 8/1"}, "true", "false", "7/1"},
         ""},
        {"a SECCOS card skips the cipher key",
         true,
         [](UpdateRun& r) {
             r.newSignKey("8", "1");
             // 4/1 differs from the card's 3/1 and would be due on another card. Here it is left
             // unwritten and its output unset, yet it remains in the signed text.
             r.newCiphKey("4", "1");
             r.group("7", "1");
         },
         {"", {"sign 8/1"}, "true", "", "7/1"},
         "Skipping update of bank cipher key for SECCOS card."},
        {"only group 1 counts when group 2 lacks its signature",
         false,
         [](UpdateRun& r) {
             r.newSignKey("8", "1");
             r.group("6", "1");
             // Group 2 gets a number and a version but no signature, and group 3 is complete and
             // names the card's 7/1. The expected exception shows that the search does not get
             // past the gap to group 3.
             r.input.set("NewBankKeysSignKeyNumber2", "7");
             r.input.set("NewBankKeysSignKeyVersion2", "1");
             r.input.set("NewBankKeysSignature3", Tools::base64Encode("SIG:" + r.signedText()));
             r.input.set("NewBankKeysSignKeyNumber3", "7");
             r.input.set("NewBankKeysSignKeyVersion3", "1");
         },
         {"BankKeysNotFoundException", {}, "", "", ""},
         "No matching key found on chipcard to verify new bank keys signature. Bank signing key "
         "on card: number=7, version=1"},
        {"a certificate alone is no key",
         false,
         [](UpdateRun& r) {
             // Number 8 differs from the card's 7, but without modulus and exponent there is
             // nothing to write, so the run ends with no update and no exception.
             r.input.set("NewBankSignKeyNumber", "8");
             r.input.set("NewBankSignKeyVersion", "1");
             r.input.set("NewBankSignKeyCertificate", Tools::base64Encode("certificate"));
             r.group("7", "1");
         },
         {"", {}, "", "", ""},
         ""},
        {"an update without a group",
         false,
         [](UpdateRun& r) { r.newSignKey("8", "1"); },
         {"MissingInputParameterException", {}, "", "", ""},
         "Missing at least one plugin parameter of 'NewBankKeysSignature[n]', "
         "'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        c.setUp(run);
        // Set by the callback that receives the new keys.
        bool proved = false;
        const Outcome got =
            run.runOn(true, BankKeyUpdate::chipCardRoad(
                                c.seccos, true, [&proved](const NewBankKeys&) { proved = true; },
                                [&run] { run.statusShown = true; }));
        expectOutcome(got, c.expected);
        EXPECT_EQ(run.statusShown, !c.expected.updates.empty());
        // That callback is expected on a SECCOS card that takes an update, and not for the other
        // cards.
        EXPECT_EQ(proved, c.seccos && !c.expected.updates.empty());
        if (!got.exception.empty()) {
            EXPECT_EQ(run.message, c.message);
            EXPECT_EQ(run.source, "PluginBasis/CardMain");
        } else if (*c.message != '\0') {
            EXPECT_TRUE(ZsTest::hasTraceLine(*run.logger, c.message));
        }
        if (c.seccos) {
            // The skipped cipher key is still part of what the bank signed.
            EXPECT_EQ(run.signedData, run.signedText());
        }
        // Holds for every case here, also those in which nothing was updated.
        EXPECT_FALSE(
            ZsTest::hasTraceLine(*run.logger, "No update of bank keys required/possible."));
    }
}
