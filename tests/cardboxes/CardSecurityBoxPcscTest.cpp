/*
 * Runs a chip-card security box against simulated readers and checks the reader search, the card
 * start, signing, PIN queries and aborts. Most tests build the reader front end first, put a card
 * in a slot, make a BoxRun and call initCardReader, which looks for a reader and starts the card
 * in it. Results are read from the exception thrown, from the trace text and from the reader name
 * kept in the settings. The front end is declared before the run, so the box is destroyed while
 * its readers still exist. The abort tests add a second thread or a logger that calls back into
 * the box.
 */
#include "support/CardFrontEnd.h"
#include "support/CardSignatureCli.h"
#include "support/CtApiCardRig.h"
#include "support/FakeMedia.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/Logger.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "Core/WrongMediumException.h"
#include "SeccosCard/SeccosCard.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxHBCI.h"
#include "SecurityBox/CardStarter.h"
#include "pcscd/PcscDaemon.h"

#include "CardBoxRun.h"

#include <gtest/gtest.h>

#include <winscard.h>

#include <future>
#include <string>
#include <thread>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using namespace CardBoxTest;

namespace {

// The settings key as a std::string, under which the CT-API test writes the terminal's library and
// port for the search to read.
const std::string kDdbac(RegistryHolder::DdbacKey);

// Counts overlapping matches too, because the next search starts one character after the last hit:
// "aa" is found twice in "aaa". The search tests use it where a line must appear exactly once,
// which a plain find could not show.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CardSecurityBoxSearch, NoReaderAtAllClearsTheRemberedReader)
{
    // A bare daemon takes the place of the front end here, so the box can reach the service and
    // still finds no reader in it.
    PcscFixture::PcscDaemon daemon(35963, false);
    daemon.start();
    BoxRun run;
    // A name that no present reader has is stored first. The empty text expected at the end
    // therefore shows that the search cleared it; a run that never stored a name gives "<unset>"
    // instead.
    BoxRun::remember("Gone Reader 00 00");
    try {
        run.box->initCardReader(nullptr);
        ADD_FAILURE() << "found a reader";
    } catch (const NoActiveReadersFoundException& e) {
        EXPECT_EQ(e.getMessage(), "No card reader could be accessed.");
        // Zero says that no reader was there at all. A reader that exists but is held by another
        // client gives 1 in the exclusive-access test below.
        EXPECT_EQ(e.getBlockedReadersFound(), 0);
    }
    const std::string trace = run.trace();
    EXPECT_NE(trace.find("card reader invalid."), std::string::npos);
    EXPECT_NE(trace.find("No properly (by DDBAC) configured CtApi card reader found."),
              std::string::npos);
    EXPECT_NE(trace.find("No card readers available"), std::string::npos);
    EXPECT_EQ(BoxRun::lastReader(), "");
}

TEST(CardSecurityBoxSearch, CardInTheSecondReaderWithTheFirstRemembered)
{
    ZsTest::CardFrontEnd front;
    front.insert(1, card(7));
    BoxRun run;
    // The remembered reader is tried first although it is empty. The search then goes through the
    // list, meets the same reader again and skips it, and reaches the second reader with the card.
    BoxRun::remember(front.vpcdReaderName(0));
    run.box->initCardReader(nullptr);
    const std::string trace = run.trace();
    // One match shows that the remembered reader was really checked only once, although the search
    // comes upon it twice.
    EXPECT_EQ(count(trace, "Trying Card reader: " + front.vpcdReaderName(0)), 1u);
    EXPECT_NE(trace.find("Card reader already checked. Skipping repeated check."),
              std::string::npos);
    EXPECT_EQ(count(trace, "Trying Card reader: " + front.vpcdReaderName(1)), 1u);
    // The successful search replaces the remembered name, so the next search would begin with the
    // reader that held the card.
    EXPECT_EQ(BoxRun::lastReader(), front.vpcdReaderName(1));
    EXPECT_EQ(run.box->getCardType(), "SECCOS7");
    EXPECT_TRUE(run.box->isSeccosCard());
    EXPECT_FALSE(run.box->hasPinPad());
    EXPECT_EQ(run.box->getCardReaderClass().getCode(), 0);
}

TEST(CardSecurityBoxSearch, CardIdentificationTable)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    std::string id = hexOf(Image::mediumId());
    std::string lower = id;
    // The wanted id is given in lower case to show that the comparison ignores case. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Each row sets an exact id or a pattern. The pattern has to cover the whole id: the first six
    // hex digits followed by ".*" match, the same six digits alone do not. The last row is a
    // well-formed id of another card.
    const struct {
        std::string cid;
        std::string pattern;
        bool found;
    } cases[] = {
        {lower, "", true},
        {"", id.substr(0, 6) + ".*", true},
        {"", id.substr(0, 6), false},
        {"D2760000255400000000", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cid + " / " + c.pattern);
        // A fresh run for each row keeps the traces apart, so a "CID does match" line of an
        // earlier row cannot satisfy a later one.
        BoxOptions options;
        options.cid = c.cid;
        options.cidPattern = c.pattern;
        BoxRun run(options);
        if (c.found) {
            EXPECT_NO_THROW(run.box->initCardReader(nullptr));
            EXPECT_NE(run.trace().find("CID does match: "), std::string::npos);
        } else {
            try {
                run.box->initCardReader(nullptr);
                ADD_FAILURE() << "found";
            } catch (const WrongMediumException& e) {
                EXPECT_EQ(e.getMessage(), "No chipcard with desired cid found.");
                EXPECT_EQ(e.getReason(), WrongMediumException::ReasonWrongCardId);
            }
            // The trace shows the first six hex digits, which are bytes 0 to 2, and then twelve
            // stars for the six bytes that follow. The check after the branches looks for those
            // same twelve digits in clear, for rows that match and rows that do not.
            EXPECT_NE(run.trace().find("CID does not match: " + id.substr(0, 6) + "************"),
                      std::string::npos);
        }
        // Bytes 3 to 8 of the medium id give the automatic TAN PIN.
        EXPECT_EQ(run.trace().find(id.substr(6, 12)), std::string::npos);
    }
}

TEST(CardSecurityBoxSearch, KeypadRequiredOnAReaderWithout)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    BoxOptions options;
    // The simulated reader reports class 0, as the test with two readers shows, so a minimum of 2
    // cannot be met even though a suitable card is inserted.
    options.minimalClass = 2;
    BoxRun run(options);
    EXPECT_THROW(run.box->initCardReader(nullptr), CardReaderClassMismatchException);
    const std::string trace = run.trace();
    // Both lines are expected from a single search, so the check goes on to the keyboard after it
    // has found the display missing.
    EXPECT_NE(trace.find("Card reader is missing required display or is not configured properly."),
              std::string::npos);
    EXPECT_NE(trace.find("Card reader is missing required keyboard or is not configured properly."),
              std::string::npos);
}

TEST(CardSecurityBoxSearch, ReaderHeldExclusivelyByAnotherClient)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    // A second PC/SC client is played with the plain winscard calls, independent of the box, and
    // has to hold the card before the search begins.
    SCARDCONTEXT context = 0;
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context),
              SCARD_S_SUCCESS);
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    // Exclusive sharing makes every other connect to this reader fail with a sharing violation
    // until the handle is given back. Both protocols are offered, so the card may choose either.
    ASSERT_EQ(SCardConnect(context, front.vpcdReaderName(0).c_str(), SCARD_SHARE_EXCLUSIVE,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol),
              SCARD_S_SUCCESS);
    BoxRun run;
    try {
        run.box->initCardReader(nullptr);
        ADD_FAILURE() << "found";
    } catch (const NoActiveReadersFoundException& e) {
        // Only the held reader counts as blocked; the front end's empty second slot adds nothing
        // to the number.
        EXPECT_EQ(e.getBlockedReadersFound(), 1);
    } catch (const SecurityApi::BaseException& e) {
        ADD_FAILURE() << e.getName() << ": " << e.getMessage();
    }
    EXPECT_NE(run.trace().find("Access to chipcards not possible"), std::string::npos);
    // The checks above record a failure and go on, so the handle and the context are given back
    // even when one of them fails. SCARD_LEAVE_CARD ends the connection without resetting the
    // card.
    SCardDisconnect(handle, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
}

TEST(CardSecurityBoxSearch, CtApiTerminalOnlyWhenNoPcscReaderPassesAndNeverShared)
{
    ZsTest::CardFrontEnd front;
    ZsTest::CtApiSimulator simulator;
    // The terminal holds a SECCOS 6 card and the PC/SC slots are empty for now. A SECCOS 7 card
    // goes into a PC/SC slot later, so the card type alone tells which way the box was taken.
    simulator->insertCard(ZsTest::CtApiCardRig::kTerminal, card(6));
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        BoxOptions options;
        options.shared = shared;
        BoxRun run(options);
        // The terminal's settings are written for each run anew, after the run is made and before
        // its search.
        writeRegistryString(Platform::SettingsHive::CurrentUser, kDdbac, "CardTerminalID",
                            ZsTest::CtApiSimulator::libraryPath());
        writeRegistryString(Platform::SettingsHive::CurrentUser, kDdbac, "CardTerminalParameter",
                            std::to_string(ZsTest::CtApiCardRig::kPort));
        // With shared access the terminal is not even considered: the trace lacks the line that
        // announces the attempt, and with the PC/SC slots empty the search fails.
        if (shared) {
            EXPECT_THROW(run.box->initCardReader(nullptr), SecurityApi::InitMediaException);
            EXPECT_EQ(run.trace().find("Trying to get CtApi card reader configured by DDBAC"),
                      std::string::npos);
            continue;
        }
        run.box->initCardReader(nullptr);
        EXPECT_NE(run.trace().find("Card reader: DLL: " + ZsTest::CtApiSimulator::libraryPath() +
                                   ", Port: 1, Terminal: 1"),
                  std::string::npos);
        EXPECT_EQ(run.box->getCardType(), "SECCOS6");
        // A CT-API reader is never remembered.
        EXPECT_EQ(BoxRun::lastReader(), "<unset>");
        run.box->releaseCardReader();
    }
    // With a card in a PC/SC reader the terminal is not tried.
    front.insert(1, card(7));
    // The terminal is configured as before and exclusive access is the default here too, so the
    // only change is the card in the second PC/SC slot. That card ends the search before the
    // terminal's turn.
    BoxRun run;
    writeRegistryString(Platform::SettingsHive::CurrentUser, kDdbac, "CardTerminalID",
                        ZsTest::CtApiSimulator::libraryPath());
    writeRegistryString(Platform::SettingsHive::CurrentUser, kDdbac, "CardTerminalParameter",
                        std::to_string(ZsTest::CtApiCardRig::kPort));
    run.box->initCardReader(nullptr);
    EXPECT_EQ(run.box->getCardType(), "SECCOS7");
    EXPECT_EQ(run.trace().find("Trying to get CtApi card reader configured by DDBAC"),
              std::string::npos);
}

TEST(CardSecurityBoxSearch, ATanGeneratorLeavesNoCount)
{
    ZsTest::CardFrontEnd front({"chiptandirect"});
    // The reader refuses the card's commands as a class it does not serve.
    const auto refused = card(7);
    // 6E 00 is the ISO 7816 status for a class that is not supported. Twenty of these answers are
    // queued so that several commands in a row are refused, not just the first.
    for (int i = 0; i < 20; ++i) {
        refused->scriptAnswer({}, {{}, 0x6E00});
    }
    front.insertInto("chiptandirect", refused);
    BoxRun run;
    try {
        run.box->initCardReader(nullptr);
        ADD_FAILURE() << "found";
    } catch (const SecurityApi::InitMediaException& e) {
        // Had the TAN generator been counted, its card would have been.
        EXPECT_EQ(e.getMessage(), "No card inserted");
    }
    // The reader is recognised and put aside as a TAN generator, so the search ends as if no card
    // were present, although one is inserted.
    EXPECT_NE(run.trace().find("card reader is only tan generator"), std::string::npos);
    EXPECT_NE(run.trace().find("No chipcards found"), std::string::npos);
}

TEST(CardSecurityBoxStart, StartTable)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(6, true, false));
    {
        BoxOptions options;
        // The list is read without regard to case, the blank entry is skipped, and the types are
        // tried in the order given. BDB comes first and fails on this card, then SECCOS6 starts
        // it.
        options.cardTypes = "bdb, ,seccos6";
        BoxRun run(options);
        run.box->initCardReader(nullptr);
        const std::string trace = run.trace();
        // A missing BDB line would give npos, the largest value, and so fail this check as well.
        EXPECT_LT(trace.find("Initializing BDB card..."),
                  trace.find("Initializing SECCOS6 card..."));
        EXPECT_EQ(run.box->getCardType(), "SECCOS6");
        EXPECT_FALSE(run.box->hasCardTanApplication());
        // The medium types are numbers: 3 is BDB, 4 is SECCOS 5, 5 is SECCOS 6 and 6 is SECCOS 7,
        // while 0 means that none has started yet.
        EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 5);
        // The default of a SECCOS 6 card with certificates.
        EXPECT_EQ(run.box->getSecurityMethod().toString(), "RDH7");
        // A second start tries the type that started last first.
        run.box->initMedium();
        // The earlier trace length cuts off what the first start wrote, leaving the lines of the
        // second. The first "Initializing SECCOS" in them must be the SECCOS6 line itself, so no
        // other SECCOS type was tried before it.
        const std::string again = run.trace().substr(trace.size());
        EXPECT_EQ(again.find("Initializing SECCOS6 card..."), again.find("Initializing SECCOS"));
        EXPECT_EQ(again.find("Initializing BDB card..."), std::string::npos);
        // The box's starter refuses the SECCOS 6 card as a SECCOS 5 one and
        // starts it as what it is.
        auto& cardBox = dynamic_cast<CardSecurityBox&>(*run.box);
        const HeapObjectPtr<CardStarter> starter =
            cardBox.createCardStarter(cardBox.getCardReader());
        try {
            starter->start(4);
            ADD_FAILURE() << "started as SECCOS5";
        } catch (const SecurityApi::SelectCardApplicationException& e) {
            EXPECT_EQ(e.getMessage(), "This card is not a SECCOS5-card.");
            // A status word of 0 means the refusal comes from comparing the card's type, with no
            // error status from the card behind it.
            EXPECT_EQ(e.getStatusWord(), 0);
        }
        // The same starter can be used again after a refusal.
        EXPECT_TRUE(starter->start(5).isStarted());
    }
    {
        BoxOptions options;
        options.cardTypes = "SECCOS5";
        BoxRun run(options);
        // The block above ended with 5 stored, yet this run begins at 0: the last started type
        // does not carry over from one run to the next.
        EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 0);
        try {
            run.box->initCardReader(nullptr);
            ADD_FAILURE() << "started";
        } catch (const WrongMediumException& e) {
            // The reader and the card were found but no permitted type could start. This reason
            // differs from the one for a wrong card id in the identification table.
            EXPECT_EQ(e.getReason(), WrongMediumException::ReasonNoSuitableCard);
        }
        EXPECT_NE(run.trace().find("Initializing SECCOS5 card..."), std::string::npos);
        EXPECT_NE(run.trace().find("Card could not be initialized."), std::string::npos);
        EXPECT_EQ(run.trace().find("SECCOS5-card initialized successfully."), std::string::npos);
    }
    // The card is changed between two runs, when no box is holding the reader.
    front.swap(0, card(7, false, true));
    {
        BoxRun run;
        run.box->initCardReader(nullptr);
        EXPECT_TRUE(run.box->hasCardTanApplication());
        // No method was given in the options, so the default follows the card: RDH9 for this
        // SECCOS 7 card, where the SECCOS 6 card above led to RDH7.
        EXPECT_EQ(run.box->getSecurityMethod().toString(), "RDH9");
        EXPECT_NE(run.trace().find("No security method set. Using default."), std::string::npos);
        // A card of no known type in the held reader.
        Image::Options options;
        options.generation = 9;
        // The card is exchanged while the box keeps its reader. initMedium then starts whatever is
        // in that reader and does not search again.
        front.swap(0, Image::make(options));
        try {
            run.box->initMedium();
            ADD_FAILURE() << "started";
        } catch (const SecurityApi::SelectCardApplicationException& e) {
            EXPECT_EQ(e.getMessage(), "Card not supported");
            EXPECT_EQ(e.getStatusWord(), 0);
        }
        // The first card had been started by initCardReader. The failed start clears that state
        // too, so the box does not go on as if the old card were still in use.
        EXPECT_FALSE(run.box->isMediumInitialized());
    }
}

TEST(CardSecurityBoxSigning, RdhProfilesReachTheCardAndOpensslVerifies)
{
    ZsTest::CardFrontEnd front;
    const ByteArray data(std::string("an HBCI message through the box"));
    // Each row pairs a card generation with a method, the padding openssl has to check and the key
    // number expected after signing. That key number equals the number in the method's name, so
    // RDH8 on a SECCOS 6 card gives 8.
    const struct {
        uint8_t generation;
        const char* method;
        ZsTest::SignatureCheck check;
        int32_t keyNumber;
    } cases[] = {
        {5, "RDH5", ZsTest::SignatureCheck::Pkcs1Raw, 5},
        {6, "RDH6", ZsTest::SignatureCheck::Pkcs1Sha256, 6},
        {6, "RDH8", ZsTest::SignatureCheck::Pkcs1Sha256, 8},
        {7, "RDH7", ZsTest::SignatureCheck::PssOverData, 7},
        {7, "RDH9", ZsTest::SignatureCheck::PssOverData, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        front.insert(0, card(c.generation));
        {
            // The inner block ends the box before the card is taken out below, and the slot is
            // empty again when the next row inserts its own card.
            BoxOptions options;
            options.method = c.method;
            BoxRun run(options);
            run.box->initCardReader(nullptr);
            run.box->setPin(ByteArray(std::string("card1234")));
            run.box->addBankAccount("280", "10020030", "hbci.example.org");
            const ByteArray signature = run.box->signAut(data, std::nullopt);
            ByteArray message;
            // The raw check compares the content of the signature as it stands, so the message has
            // to be the complete DigestInfo: the prefix followed by the 20 bytes of the SHA-1
            // value.
            if (c.check == ZsTest::SignatureCheck::Pkcs1Raw) {
                message = SecurityApi::SeccosCard::getDigestInfoPrefix(1, 0);
                message.append(SecurityApi::sha1(data));
            } else {
                // The signer hands the card the SHA-256 value; a PSS card
                // hashes what it gets once more.
                message = SecurityApi::sha256(data);
            }
            // The key is taken from the card image and not asked from the box, so a box that
            // signed with another key would be noticed.
            const SecurityApi::RsaPublicKey key = Image::keys().aut->publicKey;
            EXPECT_TRUE(ZsTest::signatureVerifiesByCli(key, c.check, message, signature));
            // The key number and version are read only after this call, which sets them from the
            // security method in use.
            run.box->updateUserKeyInfoFromSecurityMethod();
            EXPECT_EQ(run.box->getUserSignKeyNumber(), c.keyNumber);
            EXPECT_EQ(run.box->getUserSignKeyVersion(), 1);
            EXPECT_EQ(run.trace().find("card1234"), std::string::npos);
        }
        front.remove(0);
    }
}

TEST(CardSecurityBoxQueries, PinRulesCountersAndRelease)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(5));
    BoxRun run;
    run.box->initCardReader(nullptr);
    // A keypad may have set a 4-character card PIN; new PINs keep 6 to 8.
    EXPECT_TRUE(run.box->isPinValid(ByteArray(std::string("1234"))));
    EXPECT_TRUE(run.box->isPinValid(ByteArray(std::string("123456"))));
    EXPECT_FALSE(run.box->isPinValid(ByteArray(std::string("123456789"))));
    EXPECT_FALSE(run.box->isPinValid(ByteArray(std::string("123"))));
    EXPECT_FALSE(run.box->isNewPinValid(ByteArray(std::string("1234"))));
    EXPECT_TRUE(run.box->isNewPinValid(ByteArray(std::string("123456"))));
    EXPECT_TRUE(run.box->isDigitalPinValid(ByteArray(std::string("1234"))));
    EXPECT_FALSE(run.box->isDigitalPinValid(ByteArray(std::string("12a4"))));
    EXPECT_FALSE(run.box->isNewDigitalPinValid(ByteArray(std::string("1234"))));
    // SECCOS 5 has no PIN reset, whatever EF_RCD holds.
    EXPECT_FALSE(run.box->isPinResetSupported());
    EXPECT_EQ(run.box->isPinBlocked(), 0);
    // The wrong PIN has eight characters, so it keeps the length rule and the attempts reach the
    // card. Three failures use up the retry counter, which turns isPinBlocked from 0 to 1.
    run.box->setPin(ByteArray(std::string("wrong123")));
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(run.box->verifyPin(), SecurityApi::BaseException);
    }
    EXPECT_EQ(run.box->isPinBlocked(), 1);
    EXPECT_NE(run.trace().find("PIN retry counter: 0"), std::string::npos);
    EXPECT_EQ(run.trace().find("wrong123"), std::string::npos);
    run.box->releaseCardReader();
    // After the release a reader query throws. It does not return false, which would look like a
    // reader without a keypad.
    try {
        run.box->hasPinPad();
        ADD_FAILURE() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        EXPECT_EQ(e.getMessage(), "internal error: cardReader is invalid");
    }
}

TEST(CardSecurityBoxQueries, ACardOtherThanSeccosIsNeitherAskedNorTraced)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    BoxRun run;
    run.box->initCardReader(nullptr);
    auto& box = dynamic_cast<CardSecurityBox&>(*run.box);
    // A fake medium of type 3 replaces the started SECCOS card while the reader stays the same.
    // From here on the box takes the card for a BDB card.
    box.setStartedCard(
        {makeHeapObject<ZsTest::FakeMediaFactory>(SecurityApi::CallBackContainer()), 3, true});
    EXPECT_EQ(run.box->getCardType(), "BDB");
    EXPECT_TRUE(run.box->isBdbCard());
    EXPECT_FALSE(run.box->isSeccosCard());
    // The length is taken before the queries, so only what they write themselves is searched for
    // the retry counter.
    const size_t before = run.trace().size();
    EXPECT_EQ(run.box->isPinBlocked(), 0);
    EXPECT_EQ(run.box->isDigitalPinBlocked(), 0);
    EXPECT_FALSE(run.box->isPinResetSupported());
    EXPECT_FALSE(run.box->hasUserSignKeyCertificate());
    EXPECT_EQ(run.trace().substr(before).find("retry counter"), std::string::npos);
}

TEST(CardSecurityBoxQueries, Seccos6OffersThePinReset)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(6));
    BoxRun run;
    run.box->initCardReader(nullptr);
    // The counterpart of the SECCOS 5 card above, for which the reset of the card PIN is refused.
    EXPECT_TRUE(run.box->isPinResetSupported());
    EXPECT_TRUE(run.box->isDigitalPinResetSupported());
}

// Lets a held APDU go whatever way the test ends, before the search's
// future is waited for.
struct HeldApduRelease {
    // Held by reference, so the guard must be declared after the front end and end before it.
    ZsTest::CardFrontEnd& front;
    int slot;
    // This also runs after the test has released the command itself, so the release has to be
    // harmless when nothing is held.
    ~HeldApduRelease() { front.releaseHeldApdu(slot); }
};

TEST(CardSecurityBoxAbort, AnAbortReturnsWhileTheSearchWaitsForTheCardAndEndsItAsUserBreak)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    BoxRun run;
    // Set before the search starts, so its first command to the card is the one that is caught.
    front.holdNextApdu(0);
    // Declaration order matters here. Objects are destroyed in reverse order, so the guard goes
    // first, then the search future, then this one. A future from std::async waits for its thread
    // in its destructor, so without the earlier release a failed ASSERT would leave the test
    // hanging.
    std::future<void> abort;
    // The async policy forces a thread of its own. A deferred task would not run before get and no
    // command would ever be held.
    std::future<void> search =
        std::async(std::launch::async, [&] { run.box->initCardReader(nullptr); });
    HeldApduRelease release{front, 0};
    // The search sits in a card command that the card has not answered; it
    // holds the box lock all the while.
    ASSERT_TRUE(front.waitForHeldApdu(0));
    abort = std::async(std::launch::async, [&] { run.box->abortCardReader(); });
    // The time limit turns an abort that waits for the box lock into a failed check instead of an
    // endless wait.
    ASSERT_EQ(abort.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The command is still held, so the abort came back while the search was waiting and not
    // because the search had ended.
    EXPECT_TRUE(front.isHoldingApdu(0));
    front.releaseHeldApdu(0);
    // get waits for the search thread and throws its exception here. The command must have been
    // released first, or it would wait for ever.
    EXPECT_THROW(search.get(), SecurityApi::UserBreakException);
    EXPECT_FALSE(run.box->isMediumInitialized());
    // The aborted search stored nothing.
    EXPECT_EQ(BoxRun::lastReader(), "<unset>");
}

// A logger that aborts the box when the search writes a given line, as
// the window thread would at that moment.
class AbortingLogger : public Logger {
public:
    explicit AbortingLogger(std::string trigger) : trigger_(std::move(trigger)) {}
    void log(int32_t level, std::string text) override
    {
        // The abort comes from inside the search, before the line is written, so the search goes
        // on with the abort already pending. The line still reaches the trace afterwards. The
        // pointer is null while the box is being built, because the logger has to exist first.
        if (box != nullptr && text.find(trigger_) != std::string::npos) {
            box->abortCardReader();
        }
        Logger::log(level, std::move(text));
    }
    // Not owned. The test sets it once the box exists and clears it before the box is destroyed.
    BaseSecurityBox* box = nullptr;

private:
    std::string trigger_;
};

TEST(CardSecurityBoxAbort, AnAbortBeforeTheSearchEndsItAsUserBreakWithoutTouchingAReader)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    BoxRun run;
    run.box->abortCardReader();
    EXPECT_THROW(run.box->initCardReader(nullptr), SecurityApi::UserBreakException);
    EXPECT_FALSE(run.box->isMediumInitialized());
    // The trace is added to the failure message, so a failing run shows how far the search went.
    EXPECT_EQ(run.trace().find("Trying Card reader"), std::string::npos) << run.trace();
    EXPECT_EQ(BoxRun::lastReader(), "<unset>");
    // The abort holds for the box's life: a second search ends the same way.
    EXPECT_THROW(run.box->initCardReader(nullptr), SecurityApi::UserBreakException);
}

TEST(CardSecurityBoxAbort, AnAbortAfterTheLastReadersCheckIsReported)
{
    // Each line comes after the last reader was checked and no reader is
    // waited on any more.
    for (const char* line : {"Storing card reader configuration in registry",
                             "Card reader uses keyboard: ", "No security method set."}) {
        SCOPED_TRACE(line);
        ZsTest::CardFrontEnd front;
        front.insert(0, card(7));
        BoxOptions options;
        auto logger = makeHeapObject<AbortingLogger>(line);
        options.logger = logger;
        BoxRun run(options);
        // The box is known only after the run has been built with this logger, so the pointer is
        // filled in here, just before the search.
        logger->box = run.box.get();
        EXPECT_THROW(run.box->initCardReader(nullptr), SecurityApi::UserBreakException);
        // Shows that the search really came to this point, so the user break belongs to the late
        // abort under test.
        EXPECT_NE(run.trace().find(line), std::string::npos) << run.trace();
        // Cleared before the run ends, so a line written while the box is being destroyed cannot
        // call back into it.
        logger->box = nullptr;
    }
}

} // namespace
