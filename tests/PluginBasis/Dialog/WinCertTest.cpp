/*
 * Runs the certificate selection against a personal store made of files in a temporary folder,
 * with scripted answers in place of a user. The fixture writes the certificates, points
 * XDG_DATA_HOME at the folder and hands the dialogs to a GuiOperationFactory; select then takes an
 * operation through start, waitForCompletion and getResult. The answer has to be set on dialogs
 * before the selection begins. Some tests use WinCertStore directly, and the last one covers how
 * error numbers become exceptions.
 */
#include "Dialog/WinCertContext.h"
#include "Dialog/WinCertException.h"
#include "Dialog/WinCertSelectionOperation.h"
#include "Dialog/WinCertStore.h"

#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Dialog/GuiOperationFactory.h"
#include "platform/SystemMessages.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

// Prefixes each line with a letter for its level, so one comparison covers level, text and order.
class RecordingLogger : public SecurityApi::Logger {
public:
    void error(std::string text) override { lines.push_back("E " + text); }
    void warning(std::string text) override { lines.push_back("W " + text); }
    void info(std::string text) override { lines.push_back("I " + text); }
    void debug(std::string text) override { lines.push_back("D " + text); }
    std::vector<std::string> lines;
};

// The personal store in a fresh data folder, with two certificates made by
// OpenSSL: "a-anna.pem" with its key and "b-bob.der" without.
class CertificateSelection : public ::testing::Test {
protected:
    // Runs after the members are initialised, so the folder, the environment variable and both
    // certificates are ready.
    CertificateSelection()
    {
        const fs::path store = data.path() / "zantrel-sign/certstore/MY";
        fs::create_directories(store);
        // Written before Anna's file, though the listing must still put a-anna first.
        ZsTest::writeTestFile(store / "b-bob.der", bob.der);
        ZsTest::writeTestFile(store / "a-anna.pem", anna.pem);
        // Has the stem of Anna's certificate and, like it, asks rsaTestKey for 1024 bits. Bob gets
        // no such file, which is what makes his key lookup fail later.
        ZsTest::writeTestFile(store / "a-anna.key",
                              ZsTest::privateKeyPkcs8Pem(ZsTest::rsaTestKey(1024).openssl.get()));
    }

    // What the dialog implementation does: run, wait, read the result.
    std::string select(HeapObjectPtr<SecurityApi::Logger> logger = nullptr)
    {
        auto operation = factory->createCertificateSelectionOperation(std::move(logger));
        operation->start(nullptr, nullptr);
        operation->waitForCompletion();
        return operation->getResult();
    }

    // Members are initialised in this order: dataHome reads data.path() and factory takes dialogs,
    // so neither may move ahead of what it uses.
    ZsTest::TempDir data;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    ZsTest::StoreCertificate anna =
        ZsTest::makeStoreCertificate(ZsTest::rsaTestKey(1024).openssl.get(), "Anna Muster");
    ZsTest::StoreCertificate bob =
        ZsTest::makeStoreCertificate(ZsTest::rsaTestKey(1536).openssl.get(), "Bob Beispiel");
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    HeapObjectPtr<GuiOperationFactory> factory = makeHeapObject<GuiOperationFactory>(dialogs);
};

TEST_F(CertificateSelection, TheChosenCertificatesThumbprintIsItsSha1InUpperCaseHex)
{
    // Answers count from 0 in the listed order, so 1 picks Bob.
    dialogs->answerCertificate(1);
    const std::string thumbprint = select();
    EXPECT_EQ(thumbprint, bob.sha1Hex);
    ASSERT_EQ(thumbprint.size(), 40u);
    for (const char c : thumbprint) {
        EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << thumbprint;
    }

    // The dialog listed the store in the order of the file names.
    const auto requests = dialogs->certificateRequests();
    // Fatal checks, because the subscripts below would run past a shorter list.
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].certificates.size(), 2u);
    EXPECT_EQ(requests[0].certificates[0].subject, "Anna Muster");
    EXPECT_EQ(requests[0].certificates[1].subject, "Bob Beispiel");
    EXPECT_EQ(requests[0].owner, factory->getOwner()->get());
    const auto states = dialogs->ownerStates();
    EXPECT_TRUE(states.at(0).visible);
    EXPECT_FALSE(Platform::isWindowVisible(factory->getOwner()->get()));
}

TEST_F(CertificateSelection, ChoosingNoneSucceedsButTheResultIsAUserBreak)
{
    dialogs->answerCertificateCancelled();
    auto operation = factory->createCertificateSelectionOperation(nullptr);
    operation->start(nullptr, nullptr);
    // Cancelling does not fail the operation: waiting returns normally and only reading the result
    // throws.
    EXPECT_NO_THROW(operation->waitForCompletion());
    try {
        operation->getResult();
        FAIL() << "no exception";
    } catch (const SecurityApi::UserBreakException& e) {
        EXPECT_EQ(e.getMessage(), "user cancelled WinCertSelectionOperation");
    }
}

TEST_F(CertificateSelection, TheStoreTracesTheDialogAndItsClosingOnlyWithALogger)
{
    auto logger = makeHeapObject<RecordingLogger>();
    dialogs->answerCertificate(0);
    EXPECT_EQ(select(logger), anna.sha1Hex);
    // The store is closed after the dialog returned, and the closing line is already there when
    // select returns.
    EXPECT_EQ(logger->lines, (std::vector<std::string>{
                                 "D WinCertStore: invoking CryptUIDlgSelectCertificateFromStore",
                                 "D WinCertStore: CryptUIDlgSelectCertificateFromStore returned",
                                 "D WinCertStore: CertCloseStore returned: 1"}));

    dialogs->answerCertificate(0);
    EXPECT_EQ(select(nullptr), anna.sha1Hex);
}

TEST_F(CertificateSelection, AStoreThatCannotBeOpenedFailsTheOperation)
{
    ZsTest::TempDir other;
    // A plain file takes the name of a folder on the way to the store, so no store path can exist
    // below it.
    ZsTest::writeTestFile(other.path() / "zantrel-sign", "not a folder");
    ScopedEnvironment blocked("XDG_DATA_HOME", other.path().string());
    try {
        WinCertStore::create(nullptr);
        FAIL() << "no exception";
    } catch (const WinCertException& e) {
        EXPECT_EQ(e.getMessage(), "CertOpenSystemStore returned NULL");
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_EQ(e.getName(), "WinCertException");
    }
    // The same failure seen through the operation: caught as SimpleException with an unchanged
    // message, and before a dialog was asked for.
    try {
        select();
        FAIL() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        EXPECT_EQ(e.getMessage(), "CertOpenSystemStore returned NULL");
    }
    EXPECT_TRUE(dialogs->certificateRequests().empty());
}

TEST_F(CertificateSelection, ACertificateWithoutKeyFailsWithTheSystemsCode)
{
    dialogs->answerCertificate(1);
    auto store = WinCertStore::create(nullptr);
    auto bobContext = store->selectCertificate(*dialogs, nullptr);
    ASSERT_TRUE(bobContext);
    EXPECT_FALSE(bobContext->getContext().hasPrivateKey());
    Platform::PrivateKeyHolder key;
    // acquirePrivateKey hands back an error number rather than throwing; throwWinCertException
    // turns it into an exception.
    const uint32_t error = bobContext->getContext().acquirePrivateKey(key);
    ASSERT_EQ(error, Platform::ErrorNoKeyProperty);
    try {
        throwWinCertException(error, __LINE__, "test");
    } catch (const WinCertException& e) {
        // Codes are signed: 0x8009200b becomes -2146885621, while the message shows the unsigned
        // hex form.
        EXPECT_EQ(e.getCode(), static_cast<int32_t>(Platform::ErrorNoKeyProperty));
        EXPECT_EQ(e.getMessage(), "(0x8009200b) The certificate has no private key.");
    }

    dialogs->answerCertificate(0);
    auto annaContext = store->selectCertificate(*dialogs, nullptr);
    EXPECT_EQ(annaContext->getContext().acquirePrivateKey(key), Platform::ErrorSuccess);
}

TEST(WinCertException, ErrorNumbersBecomeExceptionsWithTheSystemsText)
{
    // 1223 is 0x4c7, the number for a cancelled operation; in this table it alone changes the
    // exception class. For 12345, which is 0x3039, there is no text, so the message stops after
    // the bracketed number and a blank.
    const struct {
        uint32_t code;
        const char* name;
        const char* message;
    } cases[] = {
        {1223, "PasswordAbortException", "(0x000004c7) The operation was cancelled by the user."},
        {Platform::ErrorKeysetMissing, "WinCertException",
         "(0x80090016) The key set does not exist."},
        {5, "WinCertException", "(0x00000005) Access is denied."},
        {12345, "WinCertException", "(0x00003039) "},
    };
    for (const auto& c : cases) {
        try {
            throwWinCertException(c.code, 77, "caller.cpp");
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(e.getName(), c.name);
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getLine(), 77);
            EXPECT_EQ(e.getSourceFile(), "caller.cpp");
            // A password abort reports code 0; in the other rows the number is kept, reinterpreted
            // as signed.
            EXPECT_EQ(e.getCode(), c.code == 1223 ? 0 : static_cast<int32_t>(c.code));
        }
    }
}

} // namespace
