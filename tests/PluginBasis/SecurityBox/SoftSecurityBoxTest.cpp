/*
 * Runs key-file boxes for HBCI and EBICS against test files on disk. The fixture's hbciBox and
 * ebicsBox build a box over a path; a test then sets the password and either selects a bank access
 * or initialises the medium before it asks anything of the file. Changes are mostly checked
 * through a second box over the same path, so the answer comes from the file and not from the
 * first box's memory. The inherited calls list shows which media were opened, trace() what was
 * logged, and substitute puts a fake medium factory in place of the real one.
 */
#include "KeyFileBoxFixture.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Values/KeyIdentifier.h"
#include "Core/MalformedPinException.h"
#include "Core/WrongPinException.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "support/FakeMedia.h"
#include "support/FakeMediaProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

constexpr const char* kPassword = "secret.word";

// What the key-file box's own PIN handler hands the medium for a request,
// with the terminating zero.
std::string keyFilePinAnswer(SoftSecurityBox& box, int32_t request)
{
    // Starts as null so that a handler that supplies nothing can be told apart; the result is then
    // an empty string. The handler allocates through the std::malloc passed in, which is why the
    // buffer goes back through std::free.
    char* pin = nullptr;
    SecurityBox* context = &box;
    SoftSecurityBox::secapiGetPINCallback(context, request, &std::malloc, &pin);
    std::string bytes;
    if (pin != nullptr) {
        // The extra byte is the terminating zero: "ZSK" comes back as four bytes, so expected
        // values append '\0' as well.
        bytes.assign(pin, std::strlen(pin) + 1);
        std::free(pin);
    }
    return bytes;
}

// Binary mode keeps line-end translation out of the byte comparison. A path that can't be opened
// gives an empty string, just as an empty file does.
std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SoftSecurityBoxTest : public KeyFileBoxFixture {
protected:
    // An HBCI box over an RDH-2 test file, opened with its password and with
    // the file's bank access selected.
    Ptr<SoftSecurityBoxHBCI> openRdh2(RdhKeyFileOptions options = {})
    {
        // The box gets the password from the same options that made the file, so a caller may
        // change it there without breaking the opening. The three access values have to match the
        // access stored in the file.
        const std::filesystem::path path = keyFile(RdhKind::Rdh2, "user.key", options);
        Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, path);
        box->setPin(ByteArray(options.password));
        box->selectBankAccount("280", "12345678", "USER1");
        return box;
    }
};

TEST_F(SoftSecurityBoxTest, PasswordRuleOfTheVariants)
{
    // One candidate password with the verdicts expected of it. The hbci column also serves the
    // EBICS box over an RDH-2 file, because that one follows the same rule.
    struct Row {
        std::string password;
        bool hbci;   // 8 to 255 characters
        bool pkcs12; // EBICS PKCS#12 file: 6 to 255 characters
    };
    // The rows sit on the edges of two conditions, length and at least one special character.
    // "abcd.e" has six characters and passes for PKCS#12 alone, "abc.e" has five and fails
    // everywhere. 254 letters and a dot make 255 and pass, one letter more makes 256 and fails.
    // "abcde!/#" is long enough, but none of !, / and # counts as special.
    const Row rows[] = {
        {"abcdefg.", true, true},
        {"abcdefgh", false, false},
        {"abcd.e", false, true},
        {"abc.e", false, false},
        {"abcdefg,", true, true},
        {"abcdefg=", true, true},
        {"abcde!/#", false, false},
        {"12345678\"", true, true},
        {std::string(254, 'a') + ".", true, true},
        {std::string(255, 'a') + ".", false, false},
    };
    // None of these paths is created beforehand: the rule is applied to the password alone,
    // without a medium.
    const Ptr<SoftSecurityBoxHBCI> hbci = hbciBox(MediumKind::Rdh2, dir.path() / "a.key");
    const Ptr<SoftSecurityBoxEBICS> pkcs12 = ebicsBox(MediumKind::Pkcs12, dir.path() / "a.p12");
    const Ptr<SoftSecurityBoxEBICS> ebicsRdh2 = ebicsBox(MediumKind::Rdh2, dir.path() / "b.key");
    for (const Row& row : rows) {
        const ByteArray password(row.password);
        EXPECT_EQ(hbci->isNewPinValid(password), row.hbci) << row.password;
        EXPECT_EQ(ebicsRdh2->isNewPinValid(password), row.hbci) << row.password;
        EXPECT_EQ(pkcs12->isNewPinValid(password), row.pkcs12) << row.password;
        // The current password is the file's to judge.
        EXPECT_TRUE(hbci->isPinValid(password)) << row.password;
    }
    // Exactly the 18 characters count.
    const std::string specials = ".><()+-&?*;,%:\"'\\=";
    // Seven letters plus the tested byte make exactly eight characters, so the length is always
    // met and the last byte alone decides. The zero byte is left out. The counter is an int
    // because an eight-bit one could never reach 256 and end the loop.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string password = "abcdefg" + std::string(1, static_cast<char>(byte));
        const bool special = specials.find(static_cast<char>(byte)) != std::string::npos;
        EXPECT_EQ(hbci->isNewPinValid(ByteArray(password)), special) << byte;
    }
    // Judging a password, new or current, opens no medium.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoftSecurityBoxTest, ARefusedNewPasswordNeverReachesTheMedium)
{
    const Ptr<SoftSecurityBoxEBICS> box = ebicsBox(MediumKind::Rdh2, dir.path() / "new.key");
    // The EBICS RDH-2 medium itself would take four characters.
    EXPECT_THROW(box->setNewPin(ByteArray(std::string_view("ab.c"))), MalformedPinException);
    // This one is long enough but has no special character, whereas "ab.c" has one and is too
    // short. Both conditions are thus refused separately.
    EXPECT_THROW(box->setNewPin(ByteArray(std::string_view("abcdefgh"))), MalformedPinException);
    box->setNewPin(ByteArray(std::string_view("abcdefg.")));
}

TEST_F(SoftSecurityBoxTest, FixedAnswersWithAndWithoutBankKeys)
{
    // Only the two bank key answers depend on the flag; the others must be the same in both
    // rounds.
    for (const bool noBankKeys : {false, true}) {
        const Ptr<SoftSecurityBoxHBCI> box =
            hbciBox(MediumKind::Rdh10, dir.path() / "x.key", SecurityMethod(), true, noBankKeys);
        EXPECT_EQ(box->isBankKeySupported(), !noBankKeys);
        EXPECT_EQ(box->isBankKeyStoreSupported(), !noBankKeys);
        EXPECT_TRUE(box->isMediumStoreSupported());
        EXPECT_TRUE(box->isUserIdSupported());
        EXPECT_TRUE(box->isBankAccountSupported());
        EXPECT_TRUE(box->isCustSysIdSupported());
        EXPECT_FALSE(box->isChipCard());
        EXPECT_FALSE(box->isPinNumeric());
        // One character is enough here, although it would be refused as a new password: the length
        // rule applies only when a password is chosen.
        EXPECT_TRUE(box->isPinValid(ByteArray(std::string_view("x"))));
        EXPECT_TRUE(box->isDigitalPinValid(ByteArray(std::string_view("x"))));
        EXPECT_TRUE(box->isNewDigitalPinValid(ByteArray(std::string_view("x"))));
        EXPECT_FALSE(box->isAnnexACorrectionDisabled());
        EXPECT_EQ(box->getKeyFileKind(), MediumKind::Rdh10);
        EXPECT_EQ(box->getDiskPath(), (dir.path() / "x.key").string());
        // Has no result to compare; the call passes if it doesn't throw.
        box->setCardReaderShared(true);
    }
    // Without bank keys the file is not even opened to answer.
    const Ptr<SoftSecurityBoxHBCI> box =
        hbciBox(MediumKind::Rdh2, dir.path() / "x.key", SecurityMethod(), true, true);
    EXPECT_FALSE(box->isSignatureCounterSupported());
    // Covers the loop above too, so none of the fixed answers opened the file either.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoftSecurityBoxTest, KeyFilesHaveNoSignaturePin)
{
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, dir.path() / "x.key");
    // Kept as callables so that one loop can demand the same exception, text and source of each of
    // them.
    const std::function<void()> queries[] = {
        [&] { box->getMinDigitalPinLength(); },
        [&] { box->getMaxDigitalPinLength(); },
        [&] { box->isDigitalPinNumeric(); },
    };
    for (const auto& query : queries) {
        try {
            query();
            // Reached only if the query returned. It records the failure without leaving the loop,
            // so the remaining queries still run.
            ADD_FAILURE() << "no exception";
        } catch (const UnsupportedOperationException& e) {
            EXPECT_EQ(e.getMessage(), "Not implemented.");
            EXPECT_EQ(e.getSourceFile(), "pluginbasis\\SoftSecurityBox");
        }
    }
}

TEST_F(SoftSecurityBoxTest, AnswersTheRdh1NameRequestItself)
{
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh1, dir.path() / "x.key");
    // No user id has been set yet, so request 11 is answered with the default name. Once one is
    // set, the same request returns that id instead.
    EXPECT_EQ(keyFilePinAnswer(*box, 11), std::string("ZSK") + '\0');
    box->setMediumUserId(ByteArray(std::string_view("ANNA B.")));
    EXPECT_EQ(box->getMediumUserId(), ByteArray(std::string_view("ANNA B.")));
    EXPECT_EQ(keyFilePinAnswer(*box, 11), std::string("ANNA B.") + '\0');
    // Every other request is the medium box's: the stored password.
    box->setPin(ByteArray(std::string_view(kPassword)));
    EXPECT_EQ(keyFilePinAnswer(*box, 0), std::string(kPassword) + '\0');
    // The handler was called directly, so the answers came from the box's own state and no medium
    // was opened.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoftSecurityBoxTest, AMachineSettingReplacesTheDefaultRdh1Name)
{
    // Written before the box is built, so the value is there at whatever point the box reads it.
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nRdh1DefaultUserName=QRS\n");
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh1, dir.path() / "x.key");
    EXPECT_EQ(keyFilePinAnswer(*box, 11), std::string("QRS") + '\0');
}

TEST_F(SoftSecurityBoxTest, OpensTheFileWithThePasswordAndKeepsItOutOfTheTrace)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    EXPECT_EQ(box->getUserId(), "USER1");
    EXPECT_EQ(box->getBankCode(), "12345678");
    // An ASSERT, because the lines below index calls[0] and must not run on an empty list.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].kind, "rdh2");
    EXPECT_EQ(calls[0].path, file.path.string());
    EXPECT_FALSE(calls[0].relaxedPassword);
    // The trace shows the number of the request, which proves that the handler ran and was logged,
    // while the password must not appear anywhere in it.
    EXPECT_TRUE(traced("SecurityBox::secapiGetPINCallback:: 11"));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);

    const Ptr<SoftSecurityBoxHBCI> wrong = hbciBox(MediumKind::Rdh2, file.path);
    // Setting a wrong password goes through without complaint; the mismatch only shows when the
    // medium is opened.
    wrong->setPin(ByteArray(std::string_view("wrong.word")));
    EXPECT_THROW(wrong->initMedium(), SecurityApi::BaseException);
}

TEST_F(SoftSecurityBoxTest, VerifyingThePinOfAnOpenFileChecksIt)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    // A bare call is the check here: an exception would fail the test.
    box->verifyPin();
    box->setPin(ByteArray(std::string_view("wrong.word")));
    EXPECT_THROW(box->verifyPin(), WrongPinException);
    // After a failed check the right password must work again on the same open box.
    box->setPin(ByteArray(std::string_view(kPassword)));
    box->verifyPin();
    EXPECT_EQ(trace().find("wrong.word"), std::string::npos);
}

TEST_F(SoftSecurityBoxTest, AWrittenBankAccessStartsCountingAtOne)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    // Both halves write this same bank key, so the medium is the only thing that differs between
    // them.
    const SecurityApi::RsaPublicKey& bankKey = file.bankSigningKey->publicKey;
    box->writeBankAccount(0, "280", "87654321", "USER2", "bank.example", "SYS1",
                          bankKey.getModulus(), bankKey.getExponent(), 1, 1, ByteArray(),
                          ByteArray(), 0, 0, "S", "V");
    // The written access becomes the current one without a call to selectBankAccount.
    EXPECT_EQ(box->getBankCode(), "87654321");
    EXPECT_EQ(box->getSignatureCounter(), 1);

    // A counter the medium already has is left alone.
    substitute = [](const SecurityApi::CallBackContainer& callbacks) -> FactoryPtr {
        FakeMediumSettings fake = settingsOf(FakeProfile::Rdh2);
        Ptr<FakeMediaFactory> factory = FakeMediaFactory::create(callbacks, fake);
        ZsTest::equip(*factory, FakeProfile::Rdh2);
        auto counter = std::make_unique<FakeSignatureCountManager>();
        // The counter is preset before the manager is moved into the factory, since the pointer is
        // null afterwards.
        counter->setSignatureCounter(*SecurityApi::KeyIdentifier::create(0, {}), 5);
        factory->setSignatureCountManager(std::move(counter));
        return factory;
    };
    const Ptr<SoftSecurityBoxHBCI> fake = hbciBox(MediumKind::Rdh2, dir.path() / "fake.key");
    fake->writeBankAccount(0, "280", "87654321", "USER2", "bank.example", "SYS1",
                           bankKey.getModulus(), bankKey.getExponent(), 1, 1, ByteArray(),
                           ByteArray(), 0, 0, "S", "V");
    // Still 5: the start value of 1 is only for a medium without a counter.
    EXPECT_EQ(fake->getSignatureCounter(), 5);
}

TEST_F(SoftSecurityBoxTest, ANewBankCodeTakesTheValidatedSigningKeyAlong)
{
    // Leaves out the bank's encryption key and clears its validated flag to match, so only the
    // signing key can move to the new bank code.
    RdhKeyFileOptions options;
    options.withBankEncryptionKey = false;
    options.keyState.setBankCipherKeyValidated(false);
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2(options);
    box->setBankCode("99988877");
    EXPECT_TRUE(traced("Setting new bank code..."));
    EXPECT_EQ(box->getBankCode(), "99988877");

    const Ptr<SoftSecurityBoxHBCI> reopened = hbciBox(MediumKind::Rdh2, file.path);
    reopened->setPin(ByteArray(std::string_view(kPassword)));
    // Selects the access by its new code in a second box, which works only if the change reached
    // the file.
    reopened->selectBankAccount("280", "99988877", "USER1");
    EXPECT_EQ(reopened->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());
    EXPECT_TRUE(reopened->getKeyState().isBankSigningKeyValidated());
    // No cipher key was there to move.
    EXPECT_THROW(reopened->getBankCiphKey(), SecurityApi::KeyNotFoundException);
}

TEST_F(SoftSecurityBoxTest, ANewCountryCodeIsPaddedAndTheKeysFollowIt)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    // One digit is filled up with zeros to three, so "5" is stored as "005", and the access must
    // be selected by that padded form later.
    box->setCountryCode("5");
    EXPECT_TRUE(traced("Setting new country code..."));
    EXPECT_EQ(box->getCountryCode(), "005");

    const Ptr<SoftSecurityBoxHBCI> reopened = hbciBox(MediumKind::Rdh2, file.path);
    reopened->setPin(ByteArray(std::string_view(kPassword)));
    reopened->selectBankAccount("005", "12345678", "USER1");
    EXPECT_EQ(reopened->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());
    EXPECT_EQ(reopened->getBankCiphKey().getModulus(),
              file.bankEncryptionKey->publicKey.getModulus());
    // This file holds both bank keys, so both validated flags have to follow them, unlike after
    // the bank code change above.
    const SecurityApi::KeyState state = reopened->getKeyState();
    EXPECT_TRUE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isBankCipherKeyValidated());
}

TEST_F(SoftSecurityBoxTest, DeactivatesOnlyActiveUserKeys)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    box->deactivateUserKeys();
    EXPECT_TRUE(traced("Deactivating user keys..."));
    EXPECT_FALSE(box->isUserSignKeyActive());
    EXPECT_FALSE(box->isUserCiphKeyActive());

    // Nothing active: the file is not written again.
    const std::string before = contentOf(file.path);
    // A fresh box must learn from the file that the keys are already inactive. The comparison
    // content was read after the first deactivation had been written.
    const Ptr<SoftSecurityBoxHBCI> again = hbciBox(MediumKind::Rdh2, file.path);
    again->setPin(ByteArray(std::string_view(kPassword)));
    again->selectBankAccount("280", "12345678", "USER1");
    again->deactivateUserKeys();
    EXPECT_EQ(contentOf(file.path), before);
}

TEST_F(SoftSecurityBoxTest, OnlyAPkcs12MediumHasCertificates)
{
    const Ptr<SoftSecurityBoxHBCI> rdh2 = openRdh2();
    EXPECT_FALSE(rdh2->hasUserSignKeyCertificate());
    EXPECT_FALSE(rdh2->isCertificateSupported());

    substitute = [](const SecurityApi::CallBackContainer& callbacks) -> FactoryPtr {
        FakeMediumSettings fake = settingsOf(FakeProfile::Pkcs12);
        fake.mediaType = 16;
        Ptr<FakeMediaFactory> factory = FakeMediaFactory::create(callbacks, fake);
        ZsTest::equip(*factory, FakeProfile::Pkcs12);
        return factory;
    };
    // The same RDH-2 kind is requested as in the first half, so the different answers can only
    // come from the medium the factory delivers.
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, dir.path() / "x.key");
    EXPECT_TRUE(box->hasUserSignKeyCertificate());
    EXPECT_TRUE(box->isCertificateSupported());
}

TEST_F(SoftSecurityBoxTest, AMediumThatOutlivesTheBoxFallsSilent)
{
    Ptr<SoftSecurityBoxHBCI> box = openRdh2();
    // This extra reference keeps the medium alive after the box is gone.
    const FactoryPtr kept = lastFactory;
    EXPECT_TRUE(kept->getMedia()->getCallBackContainer().isActive());
    // The callbacks work with a pointer to the box, so they must be switched off when it goes, or
    // the surviving medium would call into a destroyed object.
    box.release();
    EXPECT_FALSE(kept->getMedia()->getCallBackContainer().isActive());
}

TEST_F(SoftSecurityBoxTest, ANewFileOverAReservedNameOpens)
{
    // Making the name also creates the file: "new.key" becomes "new-V0001.key", which then exists
    // on disk before any box has written to it.
    const std::string reserved =
        SoftSecurityBoxFactoryEBICS().makeMediumFileName((dir.path() / "new.key").string());
    EXPECT_EQ(reserved, (dir.path() / "new-V0001.key").string());
    EXPECT_TRUE(std::filesystem::exists(reserved));

    for (const bool ebics : {false, true}) {
        if (ebics) {
            // The HBCI round has left a finished key file under this name. It is replaced by an
            // empty one so that the EBICS round starts from a bare reservation too.
            std::filesystem::remove(reserved);
            std::ofstream(reserved).flush();
        }
        Ptr<SoftSecurityBox> box;
        if (ebics) {
            box = ebicsBox(MediumKind::Rdh2, reserved);
        } else {
            box = hbciBox(MediumKind::Rdh2, reserved);
        }
        // A medium is created with the new password, which must meet the rule for new ones:
        // "fresh.word" has ten characters and a dot. Opening it again below takes setPin instead.
        box->setNewPin(ByteArray(std::string_view("fresh.word")));
        box->createMedium();
        EXPECT_GT(std::filesystem::file_size(reserved), 0U) << ebics;

        Ptr<SoftSecurityBox> reopened;
        if (ebics) {
            reopened = ebicsBox(MediumKind::Rdh2, reserved);
        } else {
            reopened = hbciBox(MediumKind::Rdh2, reserved);
        }
        reopened->setPin(ByteArray(std::string_view("fresh.word")));
        reopened->initMedium();
        EXPECT_FALSE(reopened->getMediaId().empty()) << ebics;
    }
}

} // namespace
} // namespace ZsTest
