/*
 * Drives the EBICS card box over simulated db signature cards and checks its signatures with the
 * openssl program against the card's own key. Each card test puts a card image into a reader,
 * builds a DbSignRun, which starts the box in its constructor, and then looks at the signatures,
 * the logged trace or the card's remaining PUK tries. The card therefore has to be in its reader
 * before the run is built. The last test needs no card and only reads settings.
 */
#include "support/CardFrontEnd.h"
#include "support/CardSignatureCli.h"
#include "support/DbSignCardImage.h"
#include "support/OpensslCli.h"
#include "support/SettingsSandbox.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include "Common/Crypto/HashFunctions.h"
#include "Core/Logger.h"
#include "Core/ParameterNames.h"
#include "SecurityBox/CardSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardStarterEBICS.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

namespace Image = ZsTest::DbSignImage;

constexpr const char* kSecoderProfile = "tunnel";

// The size is passed along, so binary signatures with zero bytes are not cut short.
std::string textOf(const ByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The expected key is read from the simulated applet and not asked of the box, so a box that signs
// with the wrong key cannot pass.
SecurityApi::RsaPublicKey publicKeyOf(const CardSim::DbSignApplet::Key& key)
{
    return SecurityApi::RsaPublicKey(arrayOf(CardSim::DbSignApplet::modulusOf(key)),
                                     arrayOf(CardSim::DbSignApplet::exponentOf(key)));
}

// No file operand and no padding option is given, so openssl reads the data from standard input,
// hashes it itself and checks PKCS#1 v1.5 padding. The PSS and ISO 9796 signatures therefore go
// through signatureVerifiesByCli instead.
bool dgstVerifies(const SecurityApi::RsaPublicKey& key, const std::string& digest,
                  const ByteArray& data, const ByteArray& signature)
{
    // Has to live until openssl has read both files, hence a local of this function.
    const ZsTest::TempDir folder;
    const std::string keyFile = (folder.path() / "card.pem").string();
    const std::string signatureFile = (folder.path() / "signature.bin").string();
    ZsTest::writeTestFile(keyFile, ZsTest::publicKeyPemOf(key));
    ZsTest::writeTestFile(signatureFile, textOf(signature));
    return ZsTest::runOpenssl(
               {"dgst", "-" + digest, "-verify", keyFile, "-signature", signatureFile},
               textOf(data))
               .exitCode == 0;
}

// One run's EBICS chip-card box over the front end's card, started from the
// card type "DBSIGN", with the PIN and a bank access.
struct DbSignRun {
    explicit DbSignRun(const std::string& modeFlags = "")
    {
        auto parameters = makeHeapObject<InputParameters>();
        // Without flags the parameter stays absent rather than being set to an empty text.
        if (!modeFlags.empty()) {
            parameters->set(ParamName::ModeFlags, modeFlags);
        }
        box = CardSecurityBoxFactoryEBICS().createSecurityBox(
            std::nullopt, SignatureKindDigital, 0, makeHeapObject<CidChecker>("", ""), parameters,
            nullptr, logger, "DBSIGN", 0, 2, 5);
        box->setCardReaderShared(false);
        box->initCardReader(nullptr);
        // This is the default PIN of the image options, so the card in the reader has to be made
        // with the default options too.
        box->setPin(ByteArray(Image::Options().pin));
    }
    ~DbSignRun()
    {
        // The box is let go before the trace is read, so the checks below also cover what was
        // logged up to that point.
        box.release();
        const Image::Options card;
        // Every run checks on its way out that neither PIN nor PUK reached the trace. EXPECT is
        // needed here because the ASSERT macros cannot be used in a destructor.
        EXPECT_EQ(trace().find(card.pin), std::string::npos);
        EXPECT_EQ(trace().find(card.puk), std::string::npos);
    }
    std::string trace() const { return logger->getTraceText(); }

    // The order of these members matters: settings and logger exist before the constructor body
    // creates the box, and they are destroyed after it.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    HeapObjectPtr<BaseSecurityBox> box;
};

// Holds three CR LF pairs and a closing 0x1A, so hashing with and without these bytes gives
// different results: 46 bytes as they stand, 39 after filtered().
const ByteArray kOrderData(std::string("<order>\r\n  <amount>12.50</amount>\r\n</order>\r\n\x1a"));

// Drops CR, LF and 0x1A wherever they occur, not just at the end. The A signatures are checked
// over this form, the X signatures over the unfiltered data.
ByteArray filtered(const ByteArray& data)
{
    std::string text;
    for (uint32_t i = 0; i < data.size(); ++i) {
        const uint8_t byte = data.at(i);
        if (byte != 0x0D && byte != 0x0A && byte != 0x1A) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return ByteArray(text);
}

// The box starts the card from "DBSIGN", takes X001/A006 and every version
// it signs verifies with the openssl program; A006 is PSS over the SHA-256
// of the hash value, as the card pads what it is given.
TEST(DbSignCardBox, StartsFromDbSignAndEveryVersionVerifiesWithOpenssl)
{
    ZsTest::CardFrontEnd front;
    const Image::Card made = Image::make();
    front.insert(0, made.card);
    // Declared after the front end, so the run ends while the reader and its card still exist.
    DbSignRun run;
    EXPECT_EQ(run.box->getCardType(), "DBSIGN");
    // A static call, so the value is not tied to this box; it is read before anything else starts
    // a card.
    EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 11);
    EXPECT_EQ(run.box->getSecurityMethod().toString(), "X001/A006");
    EXPECT_NE(run.trace().find("Initializing db signature card..."), std::string::npos);
    EXPECT_NE(run.trace().find("db signature card initialized successfully."), std::string::npos);
    EXPECT_EQ(run.trace().find("InvalidatePuk"), std::string::npos);
    // The card's own bounds, 4 to 15 characters of any kind.
    EXPECT_TRUE(run.box->isPinValid(ByteArray(std::string("a#c4"))));
    EXPECT_TRUE(run.box->isPinValid(ByteArray(std::string(15, '7'))));
    EXPECT_FALSE(run.box->isPinValid(ByteArray(std::string(16, '7'))));
    EXPECT_FALSE(run.box->isPinValid(ByteArray(std::string("123"))));
    const SecurityApi::RsaPublicKey key = publicKeyOf(made.applet->key(0));
    const ByteArray hashValue = SecurityApi::sha256(filtered(kOrderData));

    EXPECT_TRUE(
        dgstVerifies(key, "sha1", kOrderData,
                     run.box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::X001))));
    EXPECT_TRUE(
        dgstVerifies(key, "sha256", kOrderData,
                     run.box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::X002))));
    // The order is hashed twice: hashValue is the SHA-256 of the filtered data, and the PSS check
    // gets the SHA-256 of that value.
    EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
        key, ZsTest::SignatureCheck::PssOverHash, SecurityApi::sha256(hashValue),
        run.box->signDig(kOrderData, DigitalSignatureType(DigitalSignatureType::A006))));
    // Without a version the box falls back to A006, the second half of the security method checked
    // above.
    EXPECT_TRUE(ZsTest::signatureVerifiesByCli(key, ZsTest::SignatureCheck::PssOverHash,
                                               SecurityApi::sha256(hashValue),
                                               run.box->signDig(kOrderData, std::nullopt)));
    // openssl does the hashing here, so it gets the filtered data itself and not hashValue.
    EXPECT_TRUE(dgstVerifies(
        key, "sha256", filtered(kOrderData),
        run.box->signDig(kOrderData, DigitalSignatureType(DigitalSignatureType::A005))));
    EXPECT_TRUE(ZsTest::signatureVerifiesByCli(
        key, ZsTest::SignatureCheck::Iso9796Ripemd, SecurityApi::ripemd160(filtered(kOrderData)),
        run.box->signDig(kOrderData, DigitalSignatureType(DigitalSignatureType::A004))));
    // Starting and signing without the mode flag leaves all three PUK tries in place.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 3);
}

TEST(DbSignCardBox, InvalidatePukBlocksThePukInAPlainReader)
{
    ZsTest::CardFrontEnd front;
    const Image::Card made = Image::make();
    front.insert(0, made.card);
    // The flag stands second in the list, so it has to be found among other entries and not just
    // as the whole text.
    DbSignRun run("Other,InvalidatePuk");
    EXPECT_NE(run.trace().find("Considerung ModeFlag 'InvalidatePuk'."), std::string::npos);
    // Building the run is enough to use up the tries, from 3 to 0; nothing has been signed yet.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 0);
    // The card stays usable: it signs after the blocking.
    const SecurityApi::RsaPublicKey key = publicKeyOf(made.applet->key(0));
    EXPECT_TRUE(
        dgstVerifies(key, "sha256", kOrderData,
                     run.box->signAut(kOrderData, AuthSignatureType(AuthSignatureType::X002))));
}

TEST(DbSignCardBox, InvalidatePukLeavesThePukAloneInASecoder)
{
    // The reader is created under this profile name, and the card has to go into the reader of the
    // same name.
    ZsTest::CardFrontEnd front({kSecoderProfile});
    const Image::Card made = Image::make();
    front.insertInto(kSecoderProfile, made.card);
    DbSignRun run("InvalidatePuk");
    EXPECT_EQ(run.box->getCardType(), "DBSIGN");
    EXPECT_NE(run.trace().find("Ignoring ModeFlag 'InvalidatePuk', because CardReader will block "
                               "Class1-Verify-Commands."),
              std::string::npos);
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 3);
}

// The transport-PIN source is read from the machine-wide settings only.
TEST(DbSignCardBox, TheTransportPinSourceIsAMachineWideSetting)
{
    ZsTest::SettingsSandbox settings;
    // With nothing written to the sandbox yet, the source counts as not configured.
    EXPECT_FALSE(CardStarterEBICS::readTransportPinSource().isConfigured());
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n"
                              "DbSignTransportPinSource=0,1,2,3:Zatr\n");
    EXPECT_EQ(CardStarterEBICS::readTransportPinSource().transportPin().toStdString(), "5642");
    // Only one number differs from the text above, 9 instead of 3, and the whole source then
    // counts as not configured. The changed result also shows that the settings are read again on
    // each call.
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n"
                              "DbSignTransportPinSource=0,1,2,9:Zatr\n");
    EXPECT_FALSE(CardStarterEBICS::readTransportPinSource().isConfigured());
}

} // namespace
