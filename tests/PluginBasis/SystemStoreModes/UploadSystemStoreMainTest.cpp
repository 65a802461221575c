// The certificate-store upload inside the process, with the recording
// dialog and the user's store of the fixture.
#include "SystemStoreModes/UploadSystemStoreMain.h"

#include "Dialog/MessageCatalogue.h"
#include "SystemStoreModeFixture.h"
#include "support/PrintCapture.h"

#include "../Upload/DtaRecords.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace {

// The constructor sets the parameters and writes the export file before the test body runs, so a
// test can still change a parameter with set. It then calls startUpload and, where the run gets as
// far as the file page, chooseAndConfirm.
class UploadStoreRun : public ZsTest::SystemStoreModeFixture {
protected:
    UploadStoreRun()
    {
        set("Mode", "upload");
        set("OrderType", "AZV");
        set("UserSignKeyCertSha1Digest", anna.sha1Hex);
        set("TransactionDescription", Tools::base64Encode("Upload 4711"));
        ZsTest::Dta::RecordQ q;
        // The closing bracket is how these files write Ü. The summary test looks for the fourth
        // line.
        q.principalLines = {"M]LLER EXPORT GMBH", "", "", "DEUTSCHLAND"};
        // Kept in memory as well as on disk, so that the inflated upload can be compared with it
        // byte for byte.
        bytes = q.bytes() + ZsTest::Dta::paymentRecord('T', "0768", 768) +
                ZsTest::Dta::RecordZ().bytes();
        path = (dir.path() / "export.dta").string();
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void startUpload()
    {
        // The parameters are gathered here, so a test has to call set before startUpload.
        auto input = signedParameters();
        gui = ZsTest::RecordingGui::create(input);
        gui->setSize(400, 300);
        gui->setPrinterMaker([this] { return prints.makePrinter(); });
        main = createPluginMain(input, runLogger);
        // A failed ASSERT leaves just this helper; the test body would go on after it.
        ASSERT_TRUE(main.cast<UploadSystemStoreMain>());
        main->startPlugin(http.startData(gui));
    }

    void chooseAndConfirm()
    {
        // The answer has to be in place before Browse is pressed, because the press asks for the
        // file name.
        gui->answerFileName(path);
        ASSERT_TRUE(gui->press(ButtonType::Browse));
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_TRUE(gui->hasButton(ButtonType::Sign)) << gui->lastPage().messageText();
    }

    ZsTest::TempDir dir;
    ZsTest::PrintCapture prints;
    std::string bytes;
    std::string path;
};

} // namespace

TEST_F(UploadStoreRun, ADtazvFileIsSignedWithTheCertificateByDigest)
{
    set("ModeFlags", "ActivateUserKeys,ForceSendUserKeys");
    startUpload();
    chooseAndConfirm();
    const std::string summary = gui->lastPage().messageText();
    EXPECT_NE(summary.find(": DEUTSCHLAND"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("/ "), std::string::npos) << "one summary, no position";
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    auto parts = http.postedParts();
    ASSERT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
    EXPECT_EQ(ZsTest::inflateZlib(parts["UploadFile"].content), bytes);
    EXPECT_EQ(Tools::base64Decode(parts["UploadFileName"].content), "export.dta");
    // Without a security method the store signs X001: SHA-1.
    EXPECT_TRUE(verifies(sha1(bytes), Tools::base64ToByteArray(parts["SignatureValue"].content),
                         EVP_sha1()));
    for (const auto& [name, part] : parts) {
        // Both searches give the same result if the name holds no UserSignKey at all, or holds it
        // as the start of UserSignKeyCertSha1Digest. Another UserSignKey field would give 0 on the
        // left and npos on the right, and fail.
        EXPECT_EQ(name.find("UserSignKey"), name.find("UserSignKeyCertSha1Digest")) << name;
        EXPECT_EQ(name.find("UserCiphKey"), std::string::npos) << name;
    }
}

TEST_F(UploadStoreRun, DigitalSignaturesEndTheRunBeforeTheFilePage)
{
    set("ModeFlags", "CreateDigitalSignature");
    startUpload();
    // The refusal is already posted when startUpload returns, so no button is pressed here.
    const Fields fields = postedFields();
    EXPECT_EQ(field(fields, "ReturnCode"), "904");
    EXPECT_EQ(field(fields, "ReturnMessage"),
              "Digital signatures according to A00x are not supported in this plugin type.");
    EXPECT_TRUE(gui->fileRequests().empty());
}

TEST_F(UploadStoreRun, AWrongBankSignatureRetriesAtTheCertificateStep)
{
    set("BankSignature", Tools::base64Encode(std::string(128, '\x01')));
    startUpload();
    chooseAndConfirm();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    // Nothing may be posted while the user can still retry.
    EXPECT_TRUE(http.posts().empty());
    ASSERT_TRUE(gui->hasButton(ButtonType::Retry));
    // Counted before the press, so that the loop below looks just at the pages that the retry
    // adds.
    const size_t pagesBefore = gui->pages().size();
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_TRUE(gui->hasButton(ButtonType::Retry)) << "the certificate step again";
    for (size_t i = pagesBefore; i < gui->pages().size(); ++i) {
        const auto types = gui->pages()[i].buttonTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), ButtonType::Browse), 0) << "no file page";
    }
}

TEST_F(UploadStoreRun, AStoreWithoutACertificateWithAKeyShowsTheMediumPage)
{
    // The key has to be gone before the run reads the store. The empty digest below takes back the
    // fixture's choice of Anna's certificate.
    std::filesystem::remove(store.folder() / "anna.key");
    set("UserSignKeyCertSha1Digest", "");
    startUpload();
    chooseAndConfirm();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorSystemStoreErrorAccessingMedium);
    EXPECT_NE(traceText().find("empty winCertList"), std::string::npos);
}
