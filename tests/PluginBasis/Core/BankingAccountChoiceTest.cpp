/*
 * Drives the choice of a bank account on a signing medium through a mode object whose window, HTTP
 * services and security box are recording test doubles. The fixture holds the page parameters;
 * run() builds window, mode and box, then starts the mode, whose start executes the step a test
 * passes in. Results are read from the calls the box recorded, from the last page of the window,
 * and from the counter and exception names of the mode. Where a page waits for the user, the test
 * selects an entry and presses Next.
 */
#include "Core/PluginMain.h"

#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Signing/VerifyProcessor.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"
#include "support/SigningTestBox.h"
#include "support/TestMode.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::SigningTestBox;
using ZsTest::testAccount;
using ZsTest::TestMode;

namespace {

using Calls = std::vector<std::string>;
using Accounts = std::vector<SecurityApi::BankingAccount>;

// run() gives this one pair to each box, so the tests differ in medium and parameters, not in the
// security method.
const SecurityMethod kX002A005(AuthSignatureType(AuthSignatureType::X002),
                               DigitalSignatureType(DigitalSignatureType::A005));

// The window, the mode and the box are empty until run() is called, and each further run()
// replaces them, while the parameters and the log live as long as the test. The constructor's
// values reappear in the expected calls, as in selectBankAccount(280,12030000,U1).
class AccountChoice : public ::testing::Test {
protected:
    AccountChoice()
    {
        params->set("Type", "application/x-quenor-sealkit-ebics-chipcard");
        params->set("ReturnURL", "https://bank.example/return");
        params->set("CountryCode", "280");
        params->set("BankCode", "12030000");
        params->set("UserID", "U1");
        params->set("BankCodeList", "12030000,10020030");
        params->set("BankCodePattern", "1*");
    }

    // Starts the test mode, whose start runs `body`.
    TestMode& run(SigningTestBox::Medium medium, bool keyFile, std::function<void(TestMode&)> body)
    {
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(400, 300);
        // The cast gives a null pointer when the parameters and the table lead to something other
        // than a TestMode; the throw then ends the test before main is used.
        main = createPluginMain(params, logger, table).cast<TestMode>();
        if (!main) {
            throw std::logic_error("no test mode for these parameters");
        }
        box = makeHeapObject<SigningTestBox>(SignatureKindAuthentication, kX002A005,
                                             std::move(medium));
        // The box, the key-file flag and the step have to be in place before startPlugin, because
        // the start executes the step, which already talks to the box.
        main->box = box;
        main->keyFileMode = keyFile;
        main->onStart = std::move(body);
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
        // The reference points to the object held by main. The next run() replaces that object, so
        // the checks on one mode belong before the next run.
        return *main;
    }

    // The step to go on with is next, so nextCount tells whether the choice was settled: 1 when an
    // account was found, 0 while a page waits or after an exception.
    TestMode& runSigning(SigningTestBox::Medium medium, bool keyFile = false)
    {
        return run(std::move(medium), keyFile,
                   [](TestMode& m) { m.selectBankingAccountForSigning(m.step(&TestMode::next)); });
    }

    // Leaves the write argument at its default, with which the choice changes the medium at once.
    // The test for held choices calls run() itself to pass AccountWrite::Held.
    TestMode& runInitialization(SigningTestBox::Medium medium)
    {
        return run(std::move(medium), false,
                   [](TestMode& m) { m.offerBankingAccountChoice(m.step(&TestMode::next)); });
    }

    bool traced(const std::string& text) const
    {
        // One logger serves every run of a test, so the search can also find what an earlier run
        // wrote. The signing cases that check a trace each expect a different text.
        return logger->getTraceText().find(text) != std::string::npos;
    }

    std::string resolved(int32_t id)
    {
        // Lets the expectations use catalogue texts without repeating their wording; a missing
        // text becomes an empty string.
        return main->resolveMsg(Msg::forId(id)).getText().value_or("");
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : gui->lastPage().comboBoxEntries) {
            texts.push_back(entry.getText().value_or(""));
        }
        return texts;
    }

    // The account calls of the box, without the queries.
    Calls changes() const
    {
        Calls result;
        for (const auto& call : box->calls) {
            // With start position 0, rfind can only match at the very beginning, which makes this
            // a prefix test. Calls that do not begin with the query's name are kept in their
            // order.
            if (call.rfind("getBankAccounts", 0) != 0) {
                result.push_back(call);
            }
        }
        return result;
    }

    // Members are built in this order and destroyed in reverse, so the settings sandbox exists
    // before the parameters, the logger and the mode, and outlasts them.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<InputParameters> params = makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<TestMode> main;
    HeapObjectPtr<SigningTestBox> box;
    // The size is part of the type and has to agree with what modeTableForRunSuites returns.
    std::array<ModeRow, 38> table = ZsTest::modeTableForRunSuites();
};

// A medium that does not use accounts is addressed by country, bank code and user. A card without
// bank keys gets no selection at all. A key file takes its single match or, when nothing matches,
// its single non-empty account.
TEST_F(AccountChoice, SigningSettlesAClearAccountWithoutAPage)
{
    // The first argument is a record number counted from 1, while selectBankAccount takes an index
    // counted from 0: record 2 is selected with 1, record 5 with 4.
    const auto matching = testAccount(2, "12030000", "U1");
    const auto other = testAccount(5, "10020030", "U9");
    SigningTestBox::Medium noAccounts;
    noAccounts.bankAccounts = false;
    SigningTestBox::Medium noBankKeys;
    noBankKeys.bankKeys = false;
    noBankKeys.matchingAccounts = {matching};
    noBankKeys.nonEmptyAccounts = {matching, other};
    // Starts as a copy of noBankKeys, so bankKeys stays false. Only the lists change: nothing
    // matches, and record 5 is the one account that is not empty.
    SigningTestBox::Medium onlyAccount = noBankKeys;
    onlyAccount.matchingAccounts = {};
    onlyAccount.nonEmptyAccounts = {other};
    SigningTestBox::Medium card;
    card.matchingAccounts = {matching};
    const struct {
        const char* name;
        SigningTestBox::Medium medium;
        bool keyFile;
        Calls changes;
        // Empty when a case expects no particular log text; the check below then passes without a
        // search.
        std::string trace;
    } cases[] = {
        {"accounts not used",
         noAccounts,
         false,
         {"selectBankAccount(280,12030000,U1)"},
         "No BankingAccount selected because BankingAccounts on medium should not be user or are not supported."},
        {"card without bank keys",
         noBankKeys,
         false,
         {},
         "No BankingAccount selected because bank keys are not supported."},
        {"key file, one matching of two",
         noBankKeys,
         true,
         {"selectBankAccount(1)"},
         "Selected matching BankingAccount for signing."},
        {"key file, the only account matches nothing",
         onlyAccount,
         true,
         {"selectBankAccount(4)"},
         "Selected only available BankingAccount for signing."},
        {"bank keys, one matching", card, false, {"selectBankAccount(1)"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMode& mode = runSigning(c.medium, c.keyFile);
        EXPECT_EQ(mode.nextCount, 1);
        EXPECT_EQ(changes(), c.changes);
        EXPECT_TRUE(c.trace.empty() || traced(c.trace)) << c.trace;
        EXPECT_TRUE(mode.handledExceptions.empty());
    }
    // The five values of the page reach the query, list before pattern.
    EXPECT_EQ(box->calls.front(), "getBankAccounts(280,12030000,U1,12030000,10020030,1*)");
}

// With no match, two filled accounts on a key file leave the choice open, and a card with bank
// keys offers nothing to take. Both end in an exception that the mode handles, not in a page.
TEST_F(AccountChoice, NoMatchingAccountEndsWithBankNotFound)
{
    SigningTestBox::Medium twoOthers;
    twoOthers.bankKeys = false;
    twoOthers.nonEmptyAccounts = {testAccount(1, "1", "a"), testAccount(2, "2", "b")};
    TestMode& keyFile = runSigning(twoOthers, true);
    EXPECT_TRUE(traced("No unambigous BankAccount for signing found."));
    EXPECT_EQ(keyFile.handledExceptions, std::vector<std::string>{"BankNotFoundException"});
    EXPECT_EQ(keyFile.nextCount, 0);

    TestMode& card = runSigning({});
    EXPECT_EQ(card.handledExceptions, std::vector<std::string>{"BankNotFoundException"});
}

TEST_F(AccountChoice, SeveralMatchingAccountsAreOfferedInTheMediumsOrder)
{
    SigningTestBox::Medium medium;
    // Record 3 stands before record 1, so place in the list and record number differ: entry 1 of
    // the page is record 1, and choosing it has to give selectBankAccount(0).
    medium.matchingAccounts = {testAccount(3, "12030000", "U1"), testAccount(1, "10020030", "")};
    for (const bool keyFile : {false, true}) {
        SCOPED_TRACE(keyFile ? "key file" : "chip card");
        TestMode& mode = runSigning(medium, keyFile);
        // Counted before the press, so that the repeated page shows up as exactly one more.
        const auto pageCount = gui->pages().size();
        EXPECT_EQ(gui->lastPage().messageId(), keyFile ? MsgId::DiskAccountNotClearPleaseSelect
                                                       : MsgId::CardAccountNotClearPleaseSelect);
        EXPECT_EQ(gui->lastPage().statusId(), MsgId::ComboBoxAccountLabel);
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"12030000 : U1",
                                            "10020030 : <" + resolved(MsgId::EmptyUser) + ">"}));

        // Next without a choice shows the page again.
        gui->selectEntry(-1);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(gui->pages().size(), pageCount + 1);
        EXPECT_EQ(entries().size(), 2u);
        EXPECT_EQ(mode.nextCount, 0);

        gui->selectEntry(1);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(mode.nextCount, 1);
        EXPECT_EQ(changes(), Calls{"selectBankAccount(0)"});
    }
}

TEST_F(AccountChoice, InitializationTakesTheExactAccountOrOffersTheRecords)
{
    SigningTestBox::Medium exact;
    exact.matchingAccounts = {testAccount(2, "12030000", "U1")};
    TestMode& direct = runInitialization(exact);
    EXPECT_EQ(direct.nextCount, 1);
    EXPECT_EQ(changes(), Calls{"selectBankAccount(1)"});
    // The last two places stay empty although the parameters hold a bank-code list and a pattern:
    // unlike signing, initialization asks for the exact account only.
    EXPECT_EQ(box->calls.front(), "getBankAccounts(280,12030000,U1,,)");

    SigningTestBox::Medium empty;
    // With empty records alone there is nothing to choose, so the account is added without a press
    // of Next. Its user is n/a, although the parameters name U1.
    empty.allAccounts = {testAccount(1, "", ""), testAccount(2, "", "")};
    TestMode& fresh = runInitialization(empty);
    EXPECT_EQ(fresh.nextCount, 1);
    EXPECT_EQ(changes(), Calls{"addBankAccount(280,12030000,n/a)"});
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::CardSettingUpMedium);

    SigningTestBox::Medium mixed;
    // One empty and one filled record lead to a page. Entry 0 stands for the empty account and
    // ends in addBankAccount. Entry 1 is record 2, selected with index 1, whose own bank code
    // 10020030 is then replaced by 12030000 from the parameters.
    mixed.allAccounts = {testAccount(1, "", ""), testAccount(2, "10020030", "U7")};
    const struct {
        int index;
        Calls changes;
    } choices[] = {
        {0, {"addBankAccount(280,12030000,n/a)"}},
        {1, {"selectBankAccount(1)", "setCountryCode(280)", "setBankCode(12030000)"}},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.index);
        TestMode& mode = runInitialization(mixed);
        EXPECT_EQ(gui->lastPage().messageId(), MsgId::PleaseSelectAccountForInitialization);
        EXPECT_EQ(entries(), (std::vector<std::string>{
                                 std::string("<").append(resolved(MsgId::EmptyAccount)).append(">"),
                                 "10020030 : U7"}));
        // Without a selected entry Next must not go on; the page still takes the choice made after
        // it.
        gui->selectEntry(-1);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(mode.nextCount, 0);
        gui->selectEntry(c.index);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(mode.nextCount, 1);
        EXPECT_EQ(changes(), c.changes);
    }
}

// A held choice only selects: the page's codes, or the new account, reach
// the medium when the mode writes the held choice, and once.
TEST_F(AccountChoice, AHeldInitializationChoiceWritesOnlyWhenTheModeWritesIt)
{
    SigningTestBox::Medium mixed;
    mixed.allAccounts = {testAccount(1, "", ""), testAccount(2, "10020030", "U7")};
    const struct {
        int index;
        // Whether a new account is waiting to be written after Next; choosing an existing record
        // leaves this false, although its codes are waiting too.
        bool newAccount;
        Calls held;
        // The box keeps its calls, so this is the whole list after writing: for entry 1 the
        // selection already made at Next comes first, then the two codes.
        Calls written;
    } choices[] = {
        {0, true, {}, {"addBankAccount(280,12030000,n/a)"}},
        {1,
         false,
         {"selectBankAccount(1)"},
         {"selectBankAccount(1)", "setCountryCode(280)", "setBankCode(12030000)"}},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.index);
        TestMode& mode = run(mixed, false, [](TestMode& m) {
            m.offerBankingAccountChoice(m.step(&TestMode::next), PluginMain::AccountWrite::Held);
        });
        gui->selectEntry(c.index);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(mode.nextCount, 1);
        EXPECT_EQ(mode.isNewInitializationAccountHeld(), c.newAccount);
        EXPECT_EQ(changes(), c.held);
        mode.writeHeldInitializationAccount();
        EXPECT_EQ(changes(), c.written);
        // The first write uses up the held choice, so a repeated one must add no call.
        mode.writeHeldInitializationAccount();
        EXPECT_EQ(changes(), c.written);
        EXPECT_FALSE(mode.isNewInitializationAccountHeld());
    }

    // No page choice is needed here, yet the write is held all the same: next has run while the
    // box shows no change.
    SigningTestBox::Medium empty;
    empty.allAccounts = {testAccount(1, "", "")};
    TestMode& fresh = run(empty, false, [](TestMode& m) {
        m.offerBankingAccountChoice(m.step(&TestMode::next), PluginMain::AccountWrite::Held);
    });
    EXPECT_EQ(fresh.nextCount, 1);
    EXPECT_TRUE(changes().empty());
    fresh.writeHeldInitializationAccount();
    EXPECT_EQ(changes(), Calls{"addBankAccount(280,12030000,n/a)"});
}

// The second case gives the values the box already has, and nothing is written. The user ID is
// compared with its letter case, as user01 is written over USER01.
TEST_F(AccountChoice, NewAccountDataIsWrittenWhereItDiffers)
{
    // The parameters outlive an iteration, so the case without values has to come first. Each
    // later case sets all four names and thereby replaces the earlier values.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        Calls changes;
    } cases[] = {
        {"nothing given", {}, {}},
        {"all the same",
         {{"NewCountryCode", "280"},
          {"NewBankCode", "12030000"},
          {"NewCommunicationAddress", "https://bank.example"},
          {"NewUserID", "USER01"}},
         {}},
        {"all new",
         {{"NewCountryCode", "040"},
          {"NewBankCode", "99999999"},
          {"NewCommunicationAddress", "https://other.example"},
          {"NewUserID", "user01"}},
         {"setCountryCode(040)", "setBankCode(99999999)",
          "setCommunicationAddress(https://other.example)", "setUserId(user01)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : c.values) {
            params->set(name, value);
        }
        run({}, false, [](TestMode& m) { m.applyNewAccountData(); });
        EXPECT_EQ(changes(), c.changes);
        if (!c.changes.empty()) {
            EXPECT_EQ(gui->lastPage().statusId(), MsgId::WritingUserId);
        }
    }
}

TEST_F(AccountChoice, BankSignatureIsVerifiedWithTheStatusShown)
{
    params->set("ModeFlags", "X");
    // The text is built before BankSignature is set and while ModeFlags is X; a signed parameter
    // changed after this point no longer fits the signature.
    const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
    params->set("BankSignature",
                Tools::byteArrayToBase64(ZsTest::opensslSign(
                    SigningTestBox::bankSignKey(), ByteArray(text), EVP_sha256(), false)));
    TestMode& mode = run({}, false, [](TestMode& m) {
        m.verifyBankSignature(1);
        m.next();
    });
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::VerifyingBankSignature);
    // The full call list is compared, so the verification must neither query nor change accounts.
    EXPECT_EQ(box->calls, Calls{"verifySignature(unchecked)"});
    EXPECT_EQ(mode.nextCount, 1);

    // The signature still covers the text with the former flag, so verifying fails. The exception
    // leaves the step before next is reached, which keeps nextCount at 0.
    params->set("ModeFlags", "Y");
    TestMode& refused = run({}, false, [](TestMode& m) {
        m.verifyBankSignature(0);
        m.next();
    });
    EXPECT_EQ(refused.nextCount, 0);
    EXPECT_EQ(refused.handledExceptions, std::vector<std::string>{"InvalidSignatureException"});
}

} // namespace
