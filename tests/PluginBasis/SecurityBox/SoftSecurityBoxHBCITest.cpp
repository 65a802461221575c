/*
 * Exercises the HBCI key box for RDH-1, RDH-2 and RDH-10 files, together with its security method
 * checker and the reader for the RDH-1 user id. In most tests the fixture's makers build the
 * medium and note how they were called, and recording companions show what reaches the signer or
 * verifier. The last group puts the library's own RDH-1 maker in place of the fixture's and reads
 * the written file back with HbciPeer. That maker needs a constant from the machine-wide settings,
 * so those tests write the setting before they create a medium.
 */
#include "KeyFileBoxFixture.h"
#include "RecordingSigner.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Core/DigitalSignatureNotSupportedException.h"
#include "Core/MalformedPinException.h"
#include "SecurityBox/KeyFileMediaFactories.h"
#include "SecurityBox/SoftSecurityMethodCheckerHBCI.h"
#include "support/HbciPeer.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

constexpr const char* kPassword = "secret.word";

SecurityMethod hbci(const char* text)
{
    return SecurityMethod::parseHbci(text);
}

// Supplies boxes on freshly written key files and, where wanted, companions that record their
// calls.
class SoftSecurityBoxHBCITest : public KeyFileBoxFixture {
protected:
    // Sets just the password. The caller goes on with initMedium, or with selectBankAccount, which
    // needs no initMedium before it. File kind and medium kind are separate arguments so that a
    // test can combine them freely.
    Ptr<SoftSecurityBoxHBCI> open(RdhKind kind, int32_t mediumKind,
                                  SecurityMethod method = SecurityMethod(),
                                  bool annexACorrection = true)
    {
        const std::filesystem::path path = keyFile(kind);
        Ptr<SoftSecurityBoxHBCI> box = hbciBox(mediumKind, path, method, annexACorrection);
        box->setPin(ByteArray(std::string_view(kPassword)));
        return box;
    }

    // Signer and verifier that record into `companionCalls`.
    void recordCompanions()
    {
        // Stored now and applied when a medium factory is made, so recordCompanions has to run
        // before the box opens its file.
        equip = [this](RdhTestMediaFactory& factory) {
            factory.setSigner(std::make_unique<RecordingSigner>(companionCalls));
            factory.setSignatureVerifier(std::make_unique<RecordingVerifier>(companionCalls));
        };
    }

    std::shared_ptr<std::vector<CompanionCall>> companionCalls =
        std::make_shared<std::vector<CompanionCall>>();
};

// With no method given, the box takes the one that belongs to the file's format. The second row
// asks for the PKCS#12 kind and still gets the RDH-2 maker, so that kind leads to no format of its
// own here.
TEST_F(SoftSecurityBoxHBCITest, EachFormatBringsItsOwnMethod)
{
    struct Row {
        RdhKind file;
        int32_t mediumKind;
        const char* maker;
        const char* format;
        const char* method;
    };
    const Row rows[] = {
        {RdhKind::Rdh2, MediumKind::Rdh2, "rdh2", "RDH2", "RDH2"},
        {RdhKind::Rdh2, MediumKind::Pkcs12, "rdh2", "RDH2", "RDH2"},
        {RdhKind::Rdh10, MediumKind::Rdh10, "rdh10", "RDH10", "RDH10"},
    };
    for (const Row& row : rows) {
        newTrace();
        calls.clear();
        const Ptr<SoftSecurityBoxHBCI> box = open(row.file, row.mediumKind);
        box->initMedium();
        EXPECT_EQ(box->getSecurityMethod().toString(), row.method);
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls[0].kind, row.maker);
        EXPECT_FALSE(calls[0].rawSignatureValue) << row.maker;
        EXPECT_FALSE(calls[0].relaxedPassword) << row.maker;
        const std::string format = row.format;
        EXPECT_TRUE(
            traced("Initializing " + format + " disk for HBCI ('" + file.path.string() + "')..."))
            << trace();
        EXPECT_TRUE(traced(format + " disk initialized successfully."));
        EXPECT_TRUE(traced("No security method set. Using default."));
    }
}

// With the correction on, the maker is told not to use the raw signature value; with it off, the
// maker is told to use it. Both directions are run because true is the default of open() and would
// hide a switch that is stuck.
TEST_F(SoftSecurityBoxHBCITest, TheRawSignatureSwitchIsTheInverseOfTheAnnexAFlag)
{
    for (const bool annexACorrection : {true, false}) {
        calls.clear();
        const Ptr<SoftSecurityBoxHBCI> box =
            open(RdhKind::Rdh2, MediumKind::Rdh2, SecurityMethod(), annexACorrection);
        box->initMedium();
        EXPECT_EQ(box->isAnnexACorrectionDisabled(), !annexACorrection);
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls[0].rawSignatureValue, !annexACorrection);
    }
    // RDH-10 never gets the switch.
    calls.clear();
    // The flag is false here, which would set the switch for RDH-2, so the false below shows that
    // it is not passed on for RDH-10.
    open(RdhKind::Rdh10, MediumKind::Rdh10, SecurityMethod(), false)->initMedium();
    EXPECT_FALSE(calls.at(0).rawSignatureValue);
}

// A method that was set explicitly is checked against the medium, not replaced by the medium's
// default. After the refusal the box still reports RDH2, the method it was given.
TEST_F(SoftSecurityBoxHBCITest, AMethodOfAnotherFormatRefusesTheFile)
{
    const Ptr<SoftSecurityBoxHBCI> box = open(RdhKind::Rdh10, MediumKind::Rdh10, hbci("RDH2"));
    try {
        box->initMedium();
        FAIL() << "no exception";
    } catch (const SecurityApi::SecurityFileException& e) {
        EXPECT_EQ(e.getMessage(), "Security method NOT supported");
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/SoftSecurityBoxHBCI");
    }
    EXPECT_TRUE(traced("Checking security method..."));
    EXPECT_TRUE(traced("Security method NOT supported"));
    EXPECT_EQ(box->getSecurityMethod().toString(), "RDH2");

    // Starts a new trace so that the lines of the refused attempt cannot count for the second box.
    newTrace();
    const Ptr<SoftSecurityBoxHBCI> fitting = open(RdhKind::Rdh10, MediumKind::Rdh10, hbci("RDH10"));
    fitting->initMedium();
    EXPECT_TRUE(traced("Security method supported"));
}

// Types 7, 8 and 9 take one profile apiece, which is also their default; 10, 4 and 0 take none of
// the five and have no default. RDH3 and RDH9 fit no row, so they must be refused throughout.
TEST_F(SoftSecurityBoxHBCITest, CheckerTable)
{
    const SoftSecurityMethodCheckerHBCI checker(nullptr);
    struct Row {
        int32_t mediumType;
        const char* supported; // the one profile it takes, or ""
        const char* defaultMethod;
    };
    const Row rows[] = {
        {7, "RDH1", "RDH1"}, {8, "RDH2", "RDH2"}, {9, "RDH10", "RDH10"},
        {10, "", ""},        {4, "", ""},         {0, "", ""},
    };
    const char* profiles[] = {"RDH1", "RDH2", "RDH3", "RDH9", "RDH10"};
    for (const Row& row : rows) {
        for (const char* profile : profiles) {
            EXPECT_EQ(checker.isSupported(row.mediumType, hbci(profile)),
                      std::string(profile) == row.supported)
                << row.mediumType << " " << profile;
        }
        const Optional<SecurityMethod> byDefault =
            checker.getDefaultSecurityMethod(row.mediumType, true);
        EXPECT_EQ(byDefault.has_value() ? byDefault->toString() : "", row.defaultMethod);
    }
    // The digital part must be there, whatever its type.
    EXPECT_FALSE(
        checker.isSupported(8, SecurityMethod(AuthSignatureType(AuthSignatureType::RDH2))));
    // Type 8 accepts an RDH10 digital part, so the authentication part alone is matched with the
    // medium. The check before it shows that leaving the digital part out is still refused.
    EXPECT_TRUE(
        checker.isSupported(8, SecurityMethod(AuthSignatureType(AuthSignatureType::RDH2),
                                              DigitalSignatureType(DigitalSignatureType::RDH10))));
}

// An RDH-1 file: an F1 element around a 2-byte element, then the first
// user-key record F3 with the user id at value offset 13.
ByteArray rdh1File(const std::string& userId)
{
    // An element starts with a tag byte and a two-byte length, high byte first: F3 00 20 announces
    // 32 bytes of value. The next three lines must add exactly that many.
    ByteArray f3 = ByteArray::fromHex("F30020");
    f3.append(ByteArray(13U, static_cast<unsigned char>(0x11)));
    f3.append(ByteArray(userId));
    // Fills the value up to 32 bytes; an id of 8 characters leaves 32 - 13 - 8 = 11. The
    // subtraction is unsigned, so an id may have at most 19 characters before it would wrap
    // around.
    f3.append(ByteArray(32U - 13U - static_cast<uint32_t>(userId.size()),
                        static_cast<unsigned char>(0x22)));
    // E0 00 02 is the inner header and AB CD its two bytes. The reader has to get past them before
    // it meets F3.
    ByteArray file = ByteArray::fromHex("F10000E00002ABCD");
    file.append(f3);
    // A further element after F3, so that the record is not the last thing in the file.
    file.append(ByteArray::fromHex("F40001FF"));
    return file;
}

// The filler 0x22 follows the id directly and does not appear in the result, so the reader takes a
// fixed eight characters and strips trailing blanks. Three outcomes are kept apart: blanks alone
// give an empty id, a file without F1 or F3 gives no value, and a header that breaks off throws.
TEST_F(SoftSecurityBoxHBCITest, ReadsTheRdh1UserId)
{
    struct Row {
        const char* name;
        ByteArray file;
        Optional<std::string> userId;
    };
    const Row rows[] = {
        {"seven letters and a blank", rdh1File("USERABC "), "USERABC"},
        {"eight letters", rdh1File("USERABCD"), "USERABCD"},
        {"blanks only", rdh1File("        "), ""},
        {"not an F1 file", ByteArray::fromHex("F20000F30002AAAA"), std::nullopt},
        {"too short", ByteArray::fromHex("F100"), std::nullopt},
        {"no F3 element", ByteArray::fromHex("F10000E00002ABCDE10001FF"), std::nullopt},
    };
    for (const Row& row : rows) {
        const Optional<ByteArray> read = SoftSecurityBoxHBCI::readRdh1MediumUserId(row.file);
        // Must stop the test on a mismatch, because the comparison below dereferences the expected
        // id whenever one was read.
        ASSERT_EQ(read.has_value(), row.userId.has_value()) << row.name;
        if (read.has_value()) {
            EXPECT_EQ(read->toStdString(), *row.userId) << row.name;
        }
    }
    // An element header cut short by the end of the file.
    EXPECT_THROW(SoftSecurityBoxHBCI::readRdh1MediumUserId(ByteArray::fromHex("F10000E0")),
                 SecurityApi::BaseException);
}

// The user id is taken from the file's bytes before the maker is asked, so it is available in the
// box even though initMedium then fails. The file keeps its size, and a refused creation leaves no
// new file.
TEST_F(SoftSecurityBoxHBCITest, Rdh1FilesAreRefusedAfterTheirUserIdIsRead)
{
    const std::filesystem::path path = dir.path() / "rdh1.key";
    const ByteArray content = rdh1File("ANNABEL ");
    // Binary mode keeps the bytes as they are on platforms that translate line ends, and the
    // temporary stream closes with this statement, before the box reads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.get()), content.size());
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh1, path);
    EXPECT_THROW(box->initMedium(), SecurityApi::NotSupportedException);
    EXPECT_EQ(box->getMediumUserId().toStdString(), "ANNABEL");
    EXPECT_EQ(calls.at(0).kind, "rdh1");
    EXPECT_EQ(std::filesystem::file_size(path), content.size());

    const std::filesystem::path fresh = dir.path() / "fresh.key";
    const Ptr<SoftSecurityBoxHBCI> creating = hbciBox(MediumKind::Rdh1, fresh);
    creating->setNewPin(ByteArray(std::string_view("fresh.word")));
    EXPECT_THROW(creating->createMedium(), SecurityApi::NotSupportedException);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// HBCI leaves padding and hash to the medium: the recorded operations are the Default variants,
// without numbers chosen by the box. Leaving the type out and naming the medium's own RDH2 come to
// the same, and sign() takes the same path with key type 0.
TEST_F(SoftSecurityBoxHBCITest, SignsWithTheMediumsOwnProcedure)
{
    recordCompanions();
    const Ptr<SoftSecurityBoxHBCI> box = open(RdhKind::Rdh2, MediumKind::Rdh2);
    box->selectBankAccount("280", "12345678", "USER1");
    const ByteArray data{std::string_view("order data")};

    EXPECT_EQ(box->signAut(data, std::nullopt), ByteArray(std::string_view("signature")));
    box->signAut(data, AuthSignatureType(AuthSignatureType::RDH2));
    box->signHashValueAut(ByteArray(std::string_view("hash")), std::nullopt);
    box->sign(data, std::nullopt);
    ASSERT_EQ(companionCalls->size(), 4U);
    const char* expected[] = {"signDataDefault", "signDataDefault", "signHashValueDefault",
                              "signDataDefault"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*companionCalls)[i].operation, expected[i]);
        EXPECT_EQ((*companionCalls)[i].keyType, 0);
    }
    // A hash value is passed on as given, without being hashed again.
    EXPECT_EQ((*companionCalls)[2].bytes, ByteArray(std::string_view("hash")));

    try {
        box->signAut(data, AuthSignatureType(AuthSignatureType::RDH1));
        FAIL() << "no exception";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(), "sigType RDH1 not supported");
    }
    EXPECT_THROW(box->signHashValueAut(data, AuthSignatureType(AuthSignatureType::RDH10)),
                 SecurityApi::NotSupportedException);
    // Still the four calls from above: a foreign signature type is refused before the signer is
    // reached.
    EXPECT_EQ(companionCalls->size(), 4U);
}

// Uses an RDH-10 file, so the Default route is covered for the second format too. The last
// argument selects between the checked and the unchecked operation, and the key type is 1 in the
// call examined below.
TEST_F(SoftSecurityBoxHBCITest, VerifiesWithTheBankSigningKey)
{
    recordCompanions();
    const Ptr<SoftSecurityBoxHBCI> box = open(RdhKind::Rdh10, MediumKind::Rdh10);
    box->selectBankAccount("280", "12345678", "USER1");
    EXPECT_TRUE(box->verifySignature(ByteArray(std::string_view("data")),
                                     ByteArray(std::string_view("sig")), false));
    EXPECT_TRUE(box->verifySignature(ByteArray(std::string_view("data")),
                                     ByteArray(std::string_view("sig")), true));
    ASSERT_EQ(companionCalls->size(), 2U);
    EXPECT_EQ((*companionCalls)[0].operation, "verifyDataDefault");
    EXPECT_EQ((*companionCalls)[1].operation, "verifyDataUncheckedDefault");
    EXPECT_EQ((*companionCalls)[0].keyType, 1);
}

// Generating a key, signing data and signing a hash value under key type 6 share one exception and
// message. Copying to a new disk is refused as well, but with the general NotSupportedException.
// None of it may reach the signer or the verifier.
TEST_F(SoftSecurityBoxHBCITest, HasNoDigitalSignature)
{
    recordCompanions();
    const Ptr<SoftSecurityBoxHBCI> box = open(RdhKind::Rdh2, MediumKind::Rdh2);
    const std::function<void()> refused[] = {
        [&] { box->generateUserDigSignKey(); },
        [&] { box->signDig(ByteArray(std::string_view("data")), std::nullopt); },
        [&] {
            box->computeDigSignatureOfHashValue(*SecurityApi::KeyIdentifier::create(6, {}),
                                                ByteArray(std::string_view("hash")), std::nullopt);
        },
    };
    // ADD_FAILURE lets the loop go on to the remaining operations, where FAIL would end the test
    // at the first one.
    for (const auto& operation : refused) {
        try {
            operation();
            ADD_FAILURE() << "no exception";
        } catch (const DigitalSignatureNotSupportedException& e) {
            EXPECT_EQ(e.getMessage(), "Digital signature not supported");
        }
    }
    try {
        box->copyBankAccountToNewDisk((dir.path() / "copy.key").string());
        FAIL() << "no exception";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(), "copyBankAccountToNewDisk not supported");
    }
    EXPECT_TRUE(companionCalls->empty());
    EXPECT_EQ(box->getMinPinLength(), 8);
    EXPECT_EQ(box->getMaxPinLength(), 255);
    // The name is judged by itself, not against the medium: RDH10 is valid although this box holds
    // an RDH-2 file. Parsing also accepts lower case, and RDH9, which the checker takes for none
    // of the medium types tested.
    EXPECT_TRUE(box->isValidSecurityMethod("RDH10"));
    EXPECT_FALSE(box->isValidSecurityMethod("X002/A005"));
    EXPECT_EQ(box->parseSecurityMethod("rdh9").toString(), "RDH9");
}

// The library's RDH-1 maker with the deployment's constant in the
// machine-wide settings.
class Rdh1LibraryBoxTest : public SoftSecurityBoxHBCITest {
protected:
    // Replaces one entry in a local set of makers; the others stay those of the fixture. The
    // constant has to be in the settings before this box opens or creates its medium.
    Ptr<SoftSecurityBoxHBCI> rdh1Box(const std::filesystem::path& path)
    {
        ZeroradaRudazazUdozar::KeyFileMediaFactories factories = makers();
        factories.rdh1 = &makeRdh1DiskFactory;
        return SecurityApi::makeHeapObject<SoftSecurityBoxHBCI>(
            SecurityMethod(), SignatureKindAuthentication, nullptr, path.string(), logger,
            MediumKind::Rdh1, false, nullptr, true, factories);
    }

    // An empty line leaves the section without an entry, which is how a missing constant is set
    // up.
    void setConstant(const std::string& line) const
    {
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + line + "\n");
    }

    SettingsSandbox settings;
};

// Without a well-formed constant no medium is made, before any file is
// touched or any password asked.
TEST_F(Rdh1LibraryBoxTest, AMissingOrMalformedConstantIsNamed)
{
    const std::string constant = rdh1TestMacKeyConstant().toHexString();
    // Four cases: no entry, one byte too short, one byte too long, and the right length with a G
    // that is not a hex digit. The last one fails if only the length is checked.
    for (const std::string& line : {std::string(), "Rdh1MacKeyConstant=" + constant.substr(2),
                                    "Rdh1MacKeyConstant=" + constant + "00",
                                    "Rdh1MacKeyConstant=" + constant.substr(2) + "G0"}) {
        SCOPED_TRACE(line);
        setConstant(line);
        SecurityApi::CallBackContainer none;
        try {
            // Calls the maker directly, without a box, so the exception can come neither from the
            // box nor from a missing password. Its message has to name the setting, so that
            // whoever reads it knows which entry to correct.
            makeRdh1DiskFactory((dir.path() / "new.key").u16string(), none);
            ADD_FAILURE() << "no exception";
        } catch (const SecurityApi::SecurityFileException& e) {
            EXPECT_NE(e.getMessage().find("Rdh1MacKeyConstant"), std::string::npos);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.key"));
}

// The page gives password and user id as UTF-8; the file holds them as
// Windows-1252 bytes, as RDH-1 files from other hosts do.
TEST_F(Rdh1LibraryBoxTest, PasswordAndUserIdReachTheFileAsWindows1252)
{
    setConstant("Rdh1MacKeyConstant=" + rdh1TestMacKeyConstant().toHexString());
    const std::filesystem::path path = dir.path() / "new.key";
    const Ptr<SoftSecurityBoxHBCI> box = rdh1Box(path);
    // In UTF-8 the umlaut takes two bytes, C3 A4, and the password 11. The file must work with the
    // 10-byte form, in which it is the single byte E4.
    box->setNewPin(ByteArray(std::string_view("pässwort.1")));
    box->setMediumUserId(ByteArray(std::string_view("Jürgen")));
    box->createMedium();
    // The expected values are spelled as bytes. A hex escape runs on as long as hex digits follow;
    // here s and r end it, but a letter from a to f would be swallowed.
    const HbciPeer::Rdh1Check check =
        HbciPeer::checkRdh1File(path, ByteArray(std::string_view("p\xE4sswort.1")),
                                ByteArray(std::string_view("J\xFCrgen")), rdh1TestMacKeyConstant());
    EXPECT_TRUE(check.allOk);
    // The key name is derived from the user id in capitals, with V in the place of the umlaut.
    EXPECT_EQ(check.values.at("keyName"), "JVRGEN");

    // Opening has to convert the UTF-8 input in the same way as creating did, or the password
    // would not match. An exception from initMedium fails the test, so no further check is needed.
    const Ptr<SoftSecurityBoxHBCI> reopened = rdh1Box(path);
    reopened->setPin(ByteArray(std::string_view("pässwort.1")));
    reopened->setMediumUserId(ByteArray(std::string_view("Jürgen")));
    reopened->initMedium();
}

// Windows-1252 has neither U+0142 nor U+0141. Each pair has one such character, first in the
// password and then in the user id, so both conversions are tested separately; the user id raises
// MalformedPinException too.
TEST_F(Rdh1LibraryBoxTest, ACharacterWindows1252LacksIsRefused)
{
    // A valid constant is set so that the creation does not fail earlier, for want of the setting.
    setConstant("Rdh1MacKeyConstant=" + rdh1TestMacKeyConstant().toHexString());
    const std::filesystem::path path = dir.path() / "new.key";
    for (const auto& [password, userId] :
         {std::pair<std::string, std::string>{"pas\u0142word.", "Anna"},
          std::pair<std::string, std::string>{"password.", "\u0141ukasz"}}) {
        const Ptr<SoftSecurityBoxHBCI> box = rdh1Box(path);
        box->setNewPin(ByteArray(password));
        box->setMediumUserId(ByteArray(userId));
        EXPECT_THROW(box->createMedium(), MalformedPinException) << userId;
    }
    // Both attempts use the same path, so this shows that neither had begun to write the file when
    // the conversion failed.
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace ZsTest
