/*
 * Checks SeccosCard against a simulated card image, by the values it returns and by the exact
 * commands the card logs. Many tests begin with startOn, which clears the log after the start, so
 * later counts cover the step under test alone. Tests about the start itself, or about its
 * failure, build image and medium by hand. The medium keeps a record of the selected application,
 * and several tests compare that record with the commands sent or saved.
 */
#include "SeccosCard/SeccosCard.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Messages/Messages.h"

#include "SeccosCardTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;
using namespace ZsTest;

TEST_F(SeccosCardTest, MediaTypeFollowsGenerationAndKeyEquipment)
{
    enum class Keys { Certificate, EmptyDsKey, NoCertificate };
    // The lower media type of a generation needs both a DS key and a certificate. Generation 7
    // without DS key still answers true to hasCertificates, yet gets 19 instead of 18. Generation
    // 9 shares the numbers 3 and 8 with generation 5.
    const struct {
        uint8_t generation;
        Keys keys;
        int32_t mediaType;
    } cases[] = {
        {5, Keys::Certificate, 3},  {5, Keys::EmptyDsKey, 8},    {5, Keys::NoCertificate, 8},
        {6, Keys::Certificate, 12}, {6, Keys::EmptyDsKey, 13},   {6, Keys::NoCertificate, 13},
        {7, Keys::Certificate, 18}, {7, Keys::EmptyDsKey, 19},   {7, Keys::NoCertificate, 19},
        {9, Keys::Certificate, 3},  {9, Keys::NoCertificate, 8},
    };
    for (const auto& c : cases) {
        Image::Options options;
        options.generation = c.generation;
        options.dsKey = c.keys != Keys::EmptyDsKey;
        options.certificates = c.keys != Keys::NoCertificate;
        const auto medium = startOn(options);
        EXPECT_EQ(medium->getMediaType(), c.mediaType) << int(c.generation) << int(c.keys);
        EXPECT_EQ(medium->hasCertificates(), c.keys != Keys::NoCertificate)
            << int(c.generation) << int(c.keys);
        EXPECT_EQ(medium->getMediaId(), arrayOf(Image::mediumId(options)));
    }
}

TEST_F(SeccosCardTest, StartSendsTheCheckAndTheMediumIdRead)
{
    card = Image::make();
    rig.insert(card);
    // Drops whatever the insertion may have logged, so the comparison below begins with the first
    // command of the start.
    card->clearLog();
    const auto medium = makeCard();
    medium->start();
    // The whole list is compared, so an added, missing or reordered command fails. The standard
    // application is selected twice because the selections of DF_SIG and the MF in between move
    // the card away from it. As makeCard permits DF_BANKING_20 by default, no probe for it
    // appears.
    const std::vector<std::string> expected = {
        "00A4000C023F00",               // MF
        "00A4020C020015",               // EF_PWDD
        "00B2010400",                   // its record of password 03
        "00A4040C09D2760000254E500100", // standard application
        "00A4040C06D27600006601",       // DF_SIG
        "00A4020C02C500",               // EF_C_X509_CH_AUT
        "00B0000004",                   // its length
        "00A4020C020E04",               // EF_PK_CH_DS
        "00B0000004",                   // its modulus length
        "00A4000C023F00",               // MF
        "00A4020C020003",               // EF_ID
        "00B2010400",                   // the generation
        "00A4040C09D2760000254E500100", // standard application
        "00B201CC18",                   // the medium id
    };
    EXPECT_EQ(log(), expected);
    // The medium id read comes last, so its application is the one recorded when the start
    // returns.
    EXPECT_EQ(medium->getSelectedApplication(), SeccosCard::StdApplication);
}

TEST_F(SeccosCardTest, ShortEfIdIsNoSeccosCard)
{
    Image::Options options;
    // One byte less than the 24 (hex 18) that the medium id read requests in its last byte.
    options.mediumIdLength = 23;
    card = Image::make(options);
    rig.insert(card);
    const auto medium = makeCard();
    // The exception is caught by hand because its message and status word are both examined; a
    // start that returns normally is reported by ADD_FAILURE.
    try {
        medium->start();
        ADD_FAILURE() << "a card with a short EF_ID started";
    } catch (const SelectCardApplicationException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::CardNotSeccosSeccosBasicTypeError,
                                                "Die Datei EF_ID ist zu kurz."));
        // The card answered the read itself, and the refusal comes from the length of the data, so
        // there is no failing status word to carry.
        EXPECT_EQ(e.getStatusWord(), 0);
    }
}

TEST_F(SeccosCardTest, DfBanking20IsRefusedUnlessPermittedAndThenNotProbed)
{
    Image::Options options;
    options.dfBanking20 = true;
    card = Image::make(options);
    rig.insert(card);
    // Both media use the same inserted card, so the permission flag is the sole difference between
    // the refusal and the successful start.
    const auto refused = makeCard(false);
    try {
        refused->start();
        ADD_FAILURE() << "a card with DF_BANKING_20 started";
    } catch (const SelectCardApplicationException& e) {
        // The reason is a message of its own, formatted first and then placed into the general
        // one.
        EXPECT_EQ(e.getMessage(),
                  formatMessage(MessageId::CardNotSeccosSeccosBasicTypeError,
                                formatMessage(MessageId::DdvCardContainingDbBanking20)));
        EXPECT_EQ(e.getStatusWord(), 0);
    }
    // Without this the probe of the refused start would still be in the log and the search below
    // would find it.
    card->clearLog();
    const auto permitted = makeCard(true);
    permitted->start();
    for (const std::string& line : log()) {
        EXPECT_EQ(line.find("D27600002548420200"), std::string::npos) << line;
    }
    // A card without DF_BANKING_20 passes the probe.
    const auto plain = startOn({}, false);
    // 18 is the type of a generation 7 card with DS key and certificate, as in the media type
    // table.
    EXPECT_EQ(plain->getMediaType(), 18);
}

TEST_F(SeccosCardTest, FailedCheckCarriesTheFailedCommandsStatusWord)
{
    card = Image::make();
    rig.insert(card);
    // Replaces the card's answer to the second command of the start; 6A82 must then reach the
    // exception unchanged.
    card->scriptAnswer(hex("00A4020C020015"), {{}, 0x6A82});
    const auto medium = makeCard();
    try {
        medium->start();
        ADD_FAILURE() << "a card without EF_PWDD started";
    } catch (const SelectCardApplicationException& e) {
        EXPECT_EQ(e.getStatusWord(), 0x6A82);
        // The text after the general message is left open here. Formatting with an empty argument
        // and cutting the closing characters leaves the fixed beginning, and rfind with position 0
        // tests that the message starts with it.
        std::string prefix = formatMessage(MessageId::CardNotSeccosSeccosBasicTypeError, "");
        prefix.resize(prefix.size() - 2); // the placeholder's closing "'."
        EXPECT_EQ(e.getMessage().rfind(prefix, 0), 0u) << e.getMessage();
    }
}

TEST_F(SeccosCardTest, SelectionsAreSentOnlyWhenTheApplicationChanges)
{
    const auto medium = startOn();
    // The rows run in order on one medium, and each starts from the selection the row before left
    // behind, so moving a row changes the expected counts. For example, selectStdApplication sends
    // one command because selectApplication(3) has just left the selection unknown.
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the medium is
        // passed in as the argument.
        void (*step)(SeccosCard&);
        size_t sent;
        int32_t selected;
    } steps[] = {
        {"selectMF", [](SeccosCard& c) { c.selectMF(); }, 1, SeccosCard::MasterFile},
        {"selectMF again", [](SeccosCard& c) { c.selectMF(); }, 0, SeccosCard::MasterFile},
        {"forceSelectMF", [](SeccosCard& c) { c.forceSelectMF(); }, 1, SeccosCard::MasterFile},
        {"forceSelectMF again", [](SeccosCard& c) { c.forceSelectMF(); }, 1,
         SeccosCard::MasterFile},
        {"selectApplication(1)", [](SeccosCard& c) { c.selectApplication(1); }, 1,
         SeccosCard::MasterFile},
        {"selectApplication(3)", [](SeccosCard& c) { c.selectApplication(3); }, 0,
         SeccosCard::Unknown},
        {"selectStdApplication", [](SeccosCard& c) { c.selectStdApplication(); }, 1,
         SeccosCard::StdApplication},
        {"selectApplication(5)", [](SeccosCard& c) { c.selectApplication(5); }, 0,
         SeccosCard::Unknown},
        {"selectDF_SIG", [](SeccosCard& c) { c.selectDF_SIG(); }, 1, SeccosCard::DfSig},
        {"selectDF_TAN", [](SeccosCard& c) { c.selectDF_TAN(); }, 1, SeccosCard::DfTan},
        {"save, MF, restore",
         [](SeccosCard& c) {
             // DF_TAN is current from the row before. The one command counted belongs to selectMF,
             // and the restore adds none.
             c.saveSelection();
             c.selectMF();
             c.restoreSelection(true);
         },
         1, SeccosCard::MasterFile}, // a saved DF_TAN is not selected again
        {"DfTanExists", [](SeccosCard& c) { EXPECT_TRUE(c.DfTanExists()); }, 1, SeccosCard::DfTan},
        {"save DF_TAN, restore without reselect",
         [](SeccosCard& c) {
             // clearSelection and restoreSelection(false) change the medium's record without
             // talking to the card, which is why the count stays 0 although DF_TAN is recorded
             // again.
             c.saveSelection();
             c.clearSelection();
             c.restoreSelection(false);
         },
         0, SeccosCard::DfTan},
    };
    for (const auto& s : steps) {
        card->clearLog();
        s.step(*medium);
        EXPECT_EQ(card->log().size(), s.sent) << s.name;
        EXPECT_EQ(medium->getSelectedApplication(), s.selected) << s.name;
    }
}

TEST_F(SeccosCardTest, ProbesOfMissingApplicationsAnswerFalseAndLeaveTheSelectionUnknown)
{
    Image::Options options;
    options.dfTan = false;
    const auto medium = startOn(options);
    EXPECT_FALSE(medium->DfTanExists());
    EXPECT_FALSE(medium->DfBanking20exists());
    EXPECT_EQ(medium->getSelectedApplication(), SeccosCard::Unknown);
    card->clearLog();
    // After a failed probe the medium must not assume that an earlier application is still
    // current. The one command shows that the selection is really sent.
    medium->selectStdApplication();
    EXPECT_EQ(card->log().size(), 1u);
}

TEST_F(SeccosCardTest, KeyExchangeKeyIsReadOncePerCardObject)
{
    for (const bool keyExchangeKey : {true, false}) {
        Image::Options options;
        options.keyExchangeKey = keyExchangeKey;
        const auto medium = startOn(options);
        EXPECT_EQ(medium->hasKeyExchangeKey(), keyExchangeKey);
        // Equal log sizes before and after the second question show that the answer is remembered,
        // for a missing key as well as for a present one.
        const size_t sent = card->log().size();
        EXPECT_EQ(medium->hasKeyExchangeKey(), keyExchangeKey);
        EXPECT_EQ(card->log().size(), sent);
    }
}

TEST_F(SeccosCardTest, RetryCountersAndPukFilesComeFromTheCard)
{
    Image::Options options;
    options.signaturePukRecord = {0x01};
    const auto medium = startOn(options);
    EXPECT_EQ(medium->getPinRetryCounter(), 3);
    // Sends a VERIFY with four wrong bytes straight to the card, past the medium. The next
    // question must answer 2 instead of 3, so the medium cannot keep the counter from its first
    // read.
    card->transmit(hex("002000030430303030"));
    EXPECT_EQ(medium->getPinRetryCounter(), 2);
    EXPECT_EQ(medium->getDigitalPinRetryCounter(), 3);
    EXPECT_EQ(medium->getTanPinRetryCounter(), 3);
    EXPECT_TRUE(medium->canResetPinRetryCounter());
    EXPECT_FALSE(medium->canResetDigitalPinRetryCounter()); // a one-byte record
}

TEST_F(SeccosCardTest, PinRulesOfTheMedium)
{
    // The medium is not started and no card is inserted: the length and character rules are
    // answered without one.
    const auto medium = makeCard();
    // The rows sit on the limits. A card PIN has 6 to 8 bytes of any value, a digital PIN 6 to 12
    // digits; so 12345a passes the first rule alone and 123456789 the second alone.
    const struct {
        const char* text;
        bool pin;
        bool digitalPin;
    } cases[] = {
        {"12345", false, false},         {"123456", true, true},     {"12345a", true, false},
        {"abcdefgh", true, false},       {"123456789", false, true}, {"123456789012", false, true},
        {"1234567890123", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(medium->isPinValid(ByteArray(std::string_view(c.text))), c.pin) << c.text;
        EXPECT_EQ(medium->isDigitalPinValid(ByteArray(std::string_view(c.text))), c.digitalPin)
            << c.text;
    }
    EXPECT_TRUE(medium->isPinValid(ByteArray::fromHex("E4E4E4E4E4E4"))); // any byte
    EXPECT_FALSE(
        ZsTest::messageOf<NotSupportedException>([&] { (void)medium->getFileName(); }).empty());
}

TEST_F(SeccosCardTest, TraceHoldsNoCardNumber)
{
    Image::Options options;
    const auto medium = startOn(options);
    const std::string cardNumber = Image::autoTanPin(options);
    const std::vector<std::string> lines = rig.traceLines();
    // With no trace lines the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(cardNumber), std::string::npos) << line;
    }
    // Shows that the medium id was read in full, so the number is absent from the trace although
    // the card data was processed.
    EXPECT_EQ(medium->getMediaId(), arrayOf(Image::mediumId(options)));
}

TEST_F(SeccosCardTest, CardResetFromOutsideGetsItsApplicationBack)
{
    const auto medium = startOn();
    medium->selectDF_SIG();
    // Happens behind the medium's back: its record still says DF_SIG, while the card has lost the
    // selection. The next call has to restore the application before its own two commands can
    // reach the right file.
    rig.resetFromOutside();
    card->clearLog();
    EXPECT_EQ(medium->getDigitalPinRetryCounter(), 3);
    const std::vector<std::string> expected = {
        "00A4040C09D2760000254E500100", // the medium id is read again
        "00B201CC18",
        "00A4040C06D27600006601", // DF_SIG, selected before the reset
        "00A4020C020016",
        "00B2010400",
    };
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(medium->getSelectedApplication(), SeccosCard::DfSig);
}
