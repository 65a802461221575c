/*
 * Tests the medium object itself: starting on a card, selecting directories, generating and
 * activating keys, and the signing, checking, enciphering and deciphering calls. Most tests start
 * a simulated card, queue answers with scriptAnswer for commands that begin with given bytes, make
 * a call and compare the logged commands in order. A scripted answer serves one matching command,
 * so repeated commands need as many answers. Exceptions are checked for their type and often for
 * message or status word, and key generation also for the statuses reported to the host.
 */
#include "BdbCardTestBase.h"

#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PinEgAuthenticationFailureException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include <algorithm>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// SELECT by application name with its nine bytes, written in the log's hex form so that whole
// entries can be compared.
const std::string kSelectBanking = "00A4040C09D27600007448420110";

} // namespace

TEST_F(BdbCardTest, VariantsGiveTheirTypeCodesAndTheMediumId)
{
    // The type codes do not rise with the variant: variant 3 has 5. Running each with 3 and 5
    // slots shows that the slot count changes getMaxBankCount but not the type.
    const struct {
        int variant;
        int32_t type;
    } cases[] = {{1, 9}, {2, 10}, {3, 5}};
    for (const auto& c : cases) {
        for (const int slots : {3, 5}) {
            SCOPED_TRACE(std::to_string(c.variant) + "/" + std::to_string(slots));
            Bdb::Options options;
            options.variant = c.variant;
            options.slots = slots;
            const auto medium = startOn(options);
            EXPECT_EQ(medium->getMediaType(), c.type);
            EXPECT_EQ(medium->getVariant(), c.variant);
            EXPECT_EQ(medium->getMediaId().toHexString(), hexOf(Bdb::mediumId(options)));
            EXPECT_EQ(medium->getMaxBankCount(), slots);
        }
    }
}

TEST_F(BdbCardTest, CardDataThatIsNoBdbCardStopsTheStart)
{
    const struct {
        const char* data;
        MessageId message;
    } cases[] = {{"0000219000", MessageId::ChipcardVersionCannotDetermined},
                 {"C201249000", MessageId::ChipcardVersionUnknown}};
    for (const auto& c : cases) {
        card = Bdb::make();
        // The hex text ends in 9000, but Response takes the status word as a separate argument.
        // The lambda therefore drops the last two bytes: 0000219000 leaves 00 00 21.
        card->scriptAnswer({0x80, 0xF6}, CardSim::Response{[&] {
                                                               const ByteArray b =
                                                                   ByteArray::fromHex(c.data);
                                                               return CardSim::Bytes(
                                                                   b.get(), b.get() + b.size() - 2);
                                                           }(),
                                                           0x9000});
        rig.insert(card);
        // start is called directly because it has to fail inside the try block. A new card and
        // medium for each case keep the first failure out of the second.
        auto medium = makeCard();
        // The message quotes the three data bytes, which are the first six digits.
        const std::string hex = std::string(c.data).substr(0, 6);
        try {
            medium->start();
            FAIL() << "started";
        } catch (const InitMediaException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(c.message, hex));
        }
        // A failed start leaves the type at 5, the code that variant 3 also has, so the type alone
        // does not show that a start succeeded.
        EXPECT_EQ(medium->getMediaType(), 5);
    }
}

TEST_F(BdbCardTest, SelectionsAreSentOnlyWhenAnotherIsCurrent)
{
    const auto medium = startOn();
    medium->selectMF();
    medium->selectDF_BANKING();
    medium->selectDF_BANKING();
    medium->selectMF();
    // Four calls lead to two commands. The MF is already current after the start, so the first
    // call sends nothing, and neither does the second selection of DF_BANKING. This relies on the
    // medium knowing the current directory; if its note were out of date, later commands would
    // reach the wrong one.
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectBanking, "00A4000C023F00"}));
}

TEST_F(BdbCardTest, SelectAnswered6D00IsSentOnceMore)
{
    Bdb::Options options;
    options.selectRefusedOnce = true;
    card = Bdb::make(options);
    rig.insert(card);
    auto medium = makeCard();
    medium->start();
    // The log of the start itself is needed, which startOn would have cleared. The refused
    // selection and its repetition make two entries.
    const std::vector<std::string> started = log();
    EXPECT_EQ(std::count(started.begin(), started.end(), kSelectBanking), 2);

    // The MF has to be current, otherwise selectDF_BANKING would send nothing and the scripted
    // answers would not be used.
    medium->selectMF();
    // Two refusals use up the one repetition. There must be no third attempt, and the exception
    // passes on the card's status word.
    card->scriptAnswer({0x00, 0xA4, 0x04}, CardSim::Response{{}, 0x6D00});
    card->scriptAnswer({0x00, 0xA4, 0x04}, CardSim::Response{{}, 0x6D00});
    card->clearLog();
    try {
        medium->selectDF_BANKING();
        FAIL() << "selected";
    } catch (const SelectCardApplicationException& e) {
        EXPECT_EQ(e.getStatusWord(), 0x6D00);
    }
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectBanking, kSelectBanking}));
}

TEST_F(BdbCardTest, GenerationMapsTheVariant1CipherKeysAndEndsWithItsStatus)
{
    for (const int variant : {1, 2}) {
        Bdb::Options options;
        options.variant = variant;
        options.slots = 3;
        options.initialEgPin = false;
        options.initialPin = false;
        host.alwaysAnswerPin("24680");
        const auto medium = startOn(options);
        medium->verify();
        // With three slots, 0x86 to 0x88 are the user cipher keys, and 0x85 and 0x89 are the
        // numbers next to them. Variant 1 has a single cipher key, so the three are sent as 0x86
        // while the neighbours stay as they are.
        for (const unsigned char key : {0x85, 0x86, 0x87, 0x88, 0x89}) {
            medium->generatePublicKeyPair(key, 0x60);
        }
        std::vector<std::string> sent;
        for (const std::string& line : logStartingWith("004600")) {
            // Digits 6 and 7 are P2, where the command carries the key number.
            sent.push_back(line.substr(6, 2));
        }
        const std::vector<std::string> expected =
            variant == 1 ? std::vector<std::string>{"85", "86", "86", "86", "89"}
                         : std::vector<std::string>{"85", "86", "87", "88", "89"};
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(logStartingWith("004600")[0], "0046008502030060");
    }
}

TEST_F(BdbCardTest, FailedTerminalAuthenticationStillEndsTheGeneration)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    // 63C2 answers the terminal code check as failed with two tries left.
    card->scriptAnswer({0x00, 0x20, 0x00, 0x91}, CardSim::Response{{}, 0x63C2});
    // The start has reported statuses of its own; counting them first lets the comparison begin
    // with those of the generation.
    const size_t before = host.statuses().size();
    EXPECT_THROW(medium->generatePublicKeyPair(0x81, 0x60), PinEgAuthenticationFailureException);
    std::vector<int32_t> statuses(host.statuses().begin() + static_cast<std::ptrdiff_t>(before),
                                  host.statuses().end());
    // The notice about PIN entry is removed so that begin and end can be compared alone. The end
    // must be reported even though the call leaves with an exception, or a host that was told of
    // the beginning would wait for it.
    statuses.erase(std::remove(statuses.begin(), statuses.end(), MediaStatus::PinEntryAtReader),
                   statuses.end());
    EXPECT_EQ(statuses, (std::vector<int32_t>{MediaStatus::KeyGenerationBegin,
                                              MediaStatus::KeyGenerationEnd}));
    // Without the terminal code the card must not be asked to generate, as that could replace an
    // existing key.
    EXPECT_TRUE(logStartingWith("0046").empty());
}

TEST_F(BdbCardTest, EncipheringSixteenBytesOnlyAfterTheEnvironment)
{
    const auto medium = startOn();
    card->scriptAnswer({0x00, 0x22}, CardSim::Response{{}, 0x9000});
    try {
        // 15 bytes are one short of the required 16. The length is checked after the environment
        // has been set, so the log holds that one command, whose data 83 01 96 names the key;
        // checking earlier would leave the log empty.
        medium->encypher(0x96, ByteArray(15, 0x11));
        FAIL() << "enciphered";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::LengthDataEncryptedNot16));
    }
    EXPECT_EQ(log(), (std::vector<std::string>{"002241B803830196"}));
}

TEST_F(BdbCardTest, ActivationCommandCarriesTheBufferDescriptor)
{
    Bdb::Options options;
    options.initialEgPin = false;
    options.initialPin = false;
    const auto medium = startOn(options);
    try {
        // 0x8D is next to the two buffers 0x8E and 0x8F but is neither, so no descriptor can be
        // chosen for it.
        medium->buildActivateKeyPairCommand(0x8D, 0x02);
        FAIL() << "built";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::TransmittedBufferIdDoesNotFitAny));
    }
    // The buffer descriptors of the image carry number and version "1  ".
    EXPECT_EQ(medium->buildActivateKeyPairCommand(0x8F, 0x02).toHexString(),
              "F0478F02081053312020312020");
    // After buffer, target and length 08 come status 10, the kind and the two padded fields. The
    // kind follows the buffer: 53, an S, for 0x8F and 56, a V, for 0x8E. The target byte goes out
    // as given, so 07 is not turned into 87.
    EXPECT_EQ(medium->buildActivateKeyPairCommand(0x8E, 0x07).toHexString(),
              "F0478E07081056312020312020");
    card->clearLog();
    host.alwaysAnswerPin("24680");
    medium->activateKeyPair(0x8F, 0x02);
    // The card asks for the class-I PIN first; the command is repeated.
    EXPECT_EQ(logStartingWith("F047"), (std::vector<std::string>(2, "F0478F02081053312020312020")));
}

TEST_F(BdbCardTest, SignatureCheckTellsAWrongSignatureFromAFailure)
{
    const auto medium = startOn();
    const ByteArray hash(20, 0x42);
    const ByteArray signature(96, 0x17);
    // A wrong signature is an ordinary result and gives false; another error status must not look
    // like one, so it becomes an exception that carries the card's response.
    const struct {
        uint16_t statusWord;
        int outcome; // 1 true, 0 false, -1 exception
    } cases[] = {{0x9000, 1}, {0x6F08, 0}, {0x6988, -1}};
    for (const auto& c : cases) {
        // A check takes three commands: environment, hash and signature. The answers are used up
        // in each round and are queued again; the last one decides the outcome.
        card->scriptAnswer({0x00, 0x22}, CardSim::Response{{}, 0x9000});
        card->scriptAnswer({0x00, 0x2A, 0x90}, CardSim::Response{{}, 0x9000});
        card->scriptAnswer({0x00, 0x2A, 0x00, 0xA8}, CardSim::Response{{}, c.statusWord});
        if (c.outcome < 0) {
            try {
                medium->verifySignature(0x91, hash, signature);
                FAIL() << "verified";
            } catch (const CardCommandException& e) {
                EXPECT_EQ(e.getMessage(), formatMessageWithStatusText(
                                              MessageId::VerificationSignatureFailed, 0x6988));
                EXPECT_EQ(e.getCardResponse().getStatusWord(), 0x6988);
            }
        } else {
            EXPECT_EQ(medium->verifySignature(0x91, hash, signature), c.outcome == 1);
        }
    }
}

TEST_F(BdbCardTest, SignatureAndDecipheringSendTheirCommands)
{
    const auto medium = startOn();
    card->scriptAnswer({0x00, 0x22}, CardSim::Response{{}, 0x9000});
    card->scriptAnswer({0x00, 0x2A, 0x90}, CardSim::Response{{}, 0x9000});
    // The two answer bytes are no real signature; computeSignature has to return them unchanged.
    card->scriptAnswer({0x00, 0x2A, 0x9E}, CardSim::Response{{0x01, 0x02}, 0x9000});
    EXPECT_EQ(medium->computeSignature(0x81, 0x81, ByteArray(20, 0x33)).toHexString(), "0102");
    card->scriptAnswer({0x00, 0x22}, CardSim::Response{{}, 0x9000});
    card->scriptAnswer({0x00, 0x2A, 0x80}, CardSim::Response{{0x0A}, 0x9000});
    EXPECT_EQ(medium->decypher(0x86, 0x86, ByteArray(96, 0x44)).toHexString(), "0A");
    const std::vector<std::string> sent = log();
    // Three commands sign and two decipher. The count is asserted because the lines below index
    // into the list.
    ASSERT_EQ(sent.size(), 5U);
    // Both key arguments are sent, as 84 01 81 and 83 01 81, which makes the length 06.
    EXPECT_EQ(sent[0], "002241B606840181830181");
    EXPECT_EQ(sent[1], "002A908114" + ByteArray(20, 0x33).toHexString());
    EXPECT_EQ(sent[2], "002A9E9A00");
    EXPECT_EQ(sent[3], "002241B806840186830186");
    // 61 is 97 bytes: a leading 00 and the 96 bytes of enciphered data. The 00 has to be counted
    // in the length.
    EXPECT_EQ(sent[4].substr(0, 12), "002A80866100");
}

TEST_F(BdbCardTest, BankSlotCountIsReadOnce)
{
    const auto medium = startOn();
    EXPECT_EQ(medium->getMaxBankCount(), 5);
    // Clearing here separates the two calls, so the second one must answer from the value kept by
    // the medium.
    card->clearLog();
    EXPECT_EQ(medium->getMaxBankCount(), 5);
    EXPECT_TRUE(log().empty());
    EXPECT_THROW(medium->getFileName(), NotSupportedException);
}
