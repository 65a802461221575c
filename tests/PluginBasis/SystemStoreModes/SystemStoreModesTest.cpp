/*
 * Runs the sign and init modes over the user's certificate store and checks what is posted back or
 * which page the user ends on. Most tests follow the fixture's order: set parameters, start, press
 * a button, then compare posted fields, the last page or the trace. Parameter failures and a wrong
 * bank signature during init are posted as a ReturnCode. In sign mode a certificate that is not
 * found, a cancel or a wrong bank signature ends on a page with Retry and posts nothing.
 */
#include "SystemStoreModes/LetterInitSystemStoreMain.h"
#include "SystemStoreModes/SignSystemStoreMain.h"

#include "Common/Exceptions/SimpleException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Dialog/ButtonType.h"
#include "Dialog/MessageCatalogue.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "SecurityBox/WinCryptHelperTask.h"
#include "Signing/CertificateKeySignatureException.h"
#include "SystemStoreModeFixture.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace {

std::string lower(std::string text)
{
    // Taking the character as unsigned char matters because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class SystemStoreModesTest : public ZsTest::SystemStoreModeFixture {
protected:
    SystemStoreModesTest()
    {
        set("Mode", "sign");
        set("TransactionDescription", Tools::base64Encode("Pay 10 EUR"));
        set("SigHashValue", Tools::byteArrayToBase64(hash));
    }

    // Initialised before the constructor body runs, so SigHashValue above already receives the
    // finished hash.
    const ByteArray hash = sha1("order");

    // The digest is compared as text, so its case counts. The signature is checked against the
    // hash sent in SigHashValue, not against the description shown to the user.
    void expectSigned(const Fields& fields, const std::string& digest)
    {
        EXPECT_EQ(field(fields, "ReturnCode"), "0");
        EXPECT_EQ(field(fields, "UserSignKeyCertSha1Digest"), digest);
        EXPECT_TRUE(
            verifies(hash, Tools::base64ToByteArray(field(fields, "SignatureValue")), EVP_sha1()));
    }

    // Requires that nothing was posted since http was last replaced, so a test with an earlier
    // successful run must renew http first.
    void expectErrorPage(int32_t messageId)
    {
        EXPECT_TRUE(http.posts().empty());
        EXPECT_EQ(gui->lastPage().messageId(), messageId);
        EXPECT_TRUE(gui->hasButton(ButtonType::Retry));
    }
};

} // namespace

TEST_F(SystemStoreModesTest, SignsByTheDigestGivenInEitherCase)
{
    // The third form has a 41st digit, half a byte too many, and must still find the same
    // certificate. Whatever form is given, the result reports the digest as sha1Hex spells it.
    for (const std::string& digest : {lower(anna.sha1Hex), anna.sha1Hex, anna.sha1Hex + "7"}) {
        SCOPED_TRACE(digest);
        // postedFields expects a single post, so the one from the previous digest must not remain.
        http = ZsTest::RecordingHttpServices();
        set("UserSignKeyCertSha1Digest", digest);
        start();
        // The cast yields a null pointer for another class, which makes this a check of the
        // factory's choice for Mode "sign".
        ASSERT_TRUE(main.cast<SignSystemStoreMain>());
        EXPECT_EQ(gui->lastPage().messageText(), "Pay 10 EUR");
        ASSERT_TRUE(gui->press(ButtonType::Sign));
        expectSigned(postedFields(), anna.sha1Hex);
    }
}

TEST_F(SystemStoreModesTest, TheOnlyCertificateWithAKeyNeedsNoChoice)
{
    ZsTest::EvpPkeyPtr other = ZsTest::makeOpensslRsaKey(1024);
    // The last argument leaves this certificate without a private key. The store then holds two
    // certificates but only one that can sign, and no digest parameter names it.
    store.add("nokey", other.get(), "No key", false);
    start();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    expectSigned(postedFields(), anna.sha1Hex);
    const auto ids = gui->messageIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MsgId::SystemStoreAmbiguousPleaseSelect), 0);
}

TEST_F(SystemStoreModesTest, SeveralCertificatesAreOfferedForChoice)
{
    ZsTest::EvpPkeyPtr otherKey = ZsTest::makeOpensslRsaKey(1024);
    // With a second certificate that has its key and no digest given, the mode cannot decide
    // alone.
    const ZsTest::StoreCertificate bert = store.add("bert", otherKey.get(), "Bert");
    gui = nullptr;
    start();
    // The answer belongs to the gui that start has just created, so it must be given after start
    // and before the press that opens the chooser.
    gui->answerCertificate(anna.sha1Hex);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    const auto ids = gui->messageIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), MsgId::SystemStoreAmbiguousPleaseSelect),
              ids.end());
    expectSigned(postedFields(), anna.sha1Hex);

    // Closing the chooser without a choice gives an empty text and ends on
    // the medium page.
    http = ZsTest::RecordingHttpServices();
    start();
    gui->answerCertificate(std::string());
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    expectErrorPage(MsgId::ErrorSystemStoreErrorAccessingMedium);
    EXPECT_NE(traceText().find("certificate not found for sha1-digest: "), std::string::npos);

    // The host's chooser reports a cancel as the user's break.
    http = ZsTest::RecordingHttpServices();
    start();
    gui->answerCertificate(std::nullopt);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    expectErrorPage(MsgId::ErrorUserBreak);
}

TEST_F(SystemStoreModesTest, CertificatesThatCannotBeFoundEndOnTheMediumPage)
{
    struct Case {
        const char* name;
        std::string digest;
        bool emptyStore;
        std::string logged;
    };
    // Letters past 'f' are not refused but decode as digits above 15: "zz"
    // is the byte 53, "zy" the byte 52. Take the pair that cannot give the
    // real digest's first byte back.
    const std::string notHex = anna.sha1Hex.compare(0, 2, "53") == 0 ? "zy" : "zz";
    // Worked out, 'z' counts as 35, so "zz" is 35 * 16 + 35 = 595, of which a byte keeps 595 - 512
    // = 83, or 0x53; "zy" gives 594 and keeps 0x52. The trace is expected to show the digest as it
    // was given, not the decoded bytes.
    const Case cases[] = {
        {"unknown digest", std::string(40, '0'), false,
         "certificate not found for sha1-digest: " + std::string(40, '0')},
        {"not hexadecimal", notHex + anna.sha1Hex.substr(2), false,
         "certificate not found for sha1-digest: " + notHex},
        {"no certificate with a key", "", true, "empty winCertList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the key file leaves the certificate unusable for signing. The file is not put
        // back, so a case added after this one would run without Anna's key.
        if (c.emptyStore) {
            std::filesystem::remove(store.folder() / "anna.key");
        }
        set("UserSignKeyCertSha1Digest", c.digest);
        // A new logger for each case keeps a message from an earlier run from satisfying the
        // search below.
        runLogger = SecurityApi::makeHeapObject<Logger>();
        start();
        ASSERT_TRUE(gui->press(ButtonType::Sign));
        expectErrorPage(MsgId::ErrorSystemStoreErrorAccessingMedium);
        EXPECT_NE(traceText().find(c.logged), std::string::npos);
        EXPECT_TRUE(gui->hasButton(ButtonType::Details)) << "with trace copy";
    }
}

// The 128 bytes have the length of a real signature by the bank's 1024-bit key, so the value fails
// by its content and not by its size.
TEST_F(SystemStoreModesTest, AWrongBankSignatureStopsBeforeAnySignature)
{
    set("BankSignature", Tools::byteArrayToBase64(ByteArray(std::string(128, '\x01'))));
    start();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    expectErrorPage(MsgId::ErrorDiskInvalidBankSignature);
    // The provider leaves its name in the trace when it is used, so its absence shows that the run
    // ended before the user's key was reached.
    EXPECT_EQ(traceText().find("WinCryptoProvider"), std::string::npos);
    EXPECT_FALSE(gui->hasButton(ButtonType::Details));

    // Retry starts at the first page again.
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_EQ(gui->lastPage().messageText(), "Pay 10 EUR");
    EXPECT_TRUE(gui->hasButton(ButtonType::Sign));
}

// The exception's type decides, not its text: only the first case changes name and message,
// although two others carry exactly the same words.
TEST(SignSystemStoreMain, OnlyTheCertificateKeysVerdictBecomesAWrongBankSignature)
{
    const std::string text = "Invalid bank signature (but certificate was valid).";
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::string nameAfter;
        std::string messageAfter;
    };
    // make_exception_ptr stores a copy under the type written here, so each failure keeps its own
    // class when it is rethrown.
    const Case cases[] = {
        {"the certificate key's verdict",
         std::make_exception_ptr(CertificateKeySignatureException(text, 1, "test")),
         "InvalidSignatureException", "Invalid bank signature"},
        {"a parameter error with the same text",
         std::make_exception_ptr(InvalidInputParameterFormatException(text, 1, "test")),
         "InvalidInputParameterFormatException", text},
        {"a parameter error with a longer text",
         std::make_exception_ptr(InvalidInputParameterFormatException(text + " ", 1, "test")),
         "InvalidInputParameterFormatException", text + " "},
        {"another failure with the same text",
         std::make_exception_ptr(SecurityApi::SimpleException(text, 1, "test")), "SimpleException",
         text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SignSystemStoreMain::rethrowBankSignatureFailure(c.failure);
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(e.getName(), c.nameAfter);
            EXPECT_EQ(e.getMessage(), c.messageAfter);
        }
    }
}

TEST_F(SystemStoreModesTest, ParameterFailuresEndTheRunWithTheirCode)
{
    struct Case {
        const char* name;
        std::string parameter;
        std::string value;
        std::string code;
    };
    const Case cases[] = {
        {"digital signature", "ModeFlags", "CreateDigitalSignature", "904"},
        {"no transaction description", "TransactionDescription", "", "901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http = ZsTest::RecordingHttpServices();
        // Restoring the copy after the run keeps ModeFlags of the first case out of the second,
        // which must fail for its missing description alone.
        const auto saved = params;
        set(c.parameter, c.value);
        start();
        // No button is pressed: these failures are posted while the mode starts.
        EXPECT_EQ(field(postedFields(), "ReturnCode"), c.code);
        params = saved;
    }
}

TEST_F(SystemStoreModesTest, ASignButtonLabelMakesTheInitButtonASignButton)
{
    set("Mode", "init");
    start();
    ASSERT_TRUE(main.cast<LetterInitSystemStoreMain>());
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::SystemStoreInitDescription);
    EXPECT_TRUE(gui->hasButton(ButtonType::Next));
    set("SignButtonLabel", Tools::base64Encode("Los"));
    // The second start builds a new gui, so the buttons checked next belong to the page with the
    // label and not to the earlier one.
    start();
    EXPECT_TRUE(gui->hasButton(ButtonType::Sign));
    EXPECT_FALSE(gui->hasButton(ButtonType::Next));
}

TEST_F(SystemStoreModesTest, InitReturnsTheUserKeysTimestampAndMethod)
{
    set("Mode", "init");
    // Initialisation has no order to sign, so it must succeed without the hash and the description
    // that the constructor preset.
    params.erase("SigHashValue");
    params.erase("TransactionDescription");
    set("UserSignKeyCertSha1Digest", anna.sha1Hex);
    start();
    ASSERT_TRUE(gui->press(ButtonType::Next));
    const Fields fields = postedFields();
    EXPECT_EQ(field(fields, "ReturnCode"), "0");
    EXPECT_EQ(field(fields, "SecurityMethod"), "X001/A005");
    EXPECT_EQ(field(fields, "UserSignKeyCertSha1Digest"), anna.sha1Hex);
    // The time changes with every run, so only the length of its text is compared.
    EXPECT_EQ(field(fields, "SignatureTimestamp").size(), 19u);
    const std::string modulus = field(fields, "UserSignKeyModulus");
    EXPECT_EQ(Tools::base64ToByteArray(modulus), annaContext()->getPublicKeyModulus());
    EXPECT_NE(traceText().find("Bank signature correct"), std::string::npos);

    // A signature that does not fit the initialisation ends on a code.
    http = ZsTest::RecordingHttpServices();
    set("BankSignature", Tools::byteArrayToBase64(ByteArray(std::string(128, '\x01'))));
    // The same bytes that lead to a Retry page in sign mode are answered here with a posted code,
    // hence the fresh recorder above.
    start();
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(field(postedFields(), "ReturnCode"), "903");
}

TEST_F(SystemStoreModesTest, NoStoreStepAsksForTheKeyFileMode)
{
    start();
    // Only the first page has been shown at this point, so no security box exists yet and both
    // queries must throw instead of returning a default.
    EXPECT_THROW(main->isKeyFileMode(), SecurityApi::BaseException);
    try {
        main->getSecurityBox();
        FAIL();
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getMessage(), "securityBox not created");
    }
}

TEST_F(SystemStoreModesTest, ACancelledProviderWindowEndsOnTheUserBreakPage)
{
    start();
    // The provider's cancel (1223) reaches the mode's thread from the
    // helper thread as the task kept it.
    auto task = WinCryptHelperTask::make(trace, faultyProvider(ZsTest::KeyProviderFault::Cancel),
                                         true, hash, SignatureParameters{1, 0, 1, false});
    // This call stands outside the try block because the failure is not expected here; it surfaces
    // when getSignature is called on this thread.
    gui->getHelperThreadInvoker()->invokeOnHelperThread(task);
    try {
        task->getSignature();
        FAIL() << "the cancel was lost";
    } catch (const SecurityApi::PasswordAbortException&) {
        // Called inside the handler so that the cancel is still the current exception while the
        // mode turns it into a page.
        main->handlePendingException();
    }
    // This is the same page as for a cancelled certificate chooser, again without the trace
    // details offered for a certificate that is not found.
    expectErrorPage(MsgId::ErrorUserBreak);
    EXPECT_FALSE(gui->hasButton(ButtonType::Details));
}
