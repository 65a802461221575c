/*
 * Checks that the INI letters of HBCI and EBICS boxes show the user's signing key that the box
 * reads from its key file. Each case writes a file, sets the password, selects the access, and
 * hands the box and its letter to one helper, which compares the two. The helper recomputes the
 * hash with the letter's own function, so the cases also check the hash length on their own.
 */
#include "KeyFileBoxFixture.h"

#include "Signing/IniLetter.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

class KeyFileBoxIniLetter : public KeyFileBoxFixture {};

// The letter shows the key that the box reads for the selected access.
void expectLetterOfBox(BaseSecurityBox& box, const IniLetter& letter, int32_t kind,
                       const SecurityMethod& method)
{
    const SecurityApi::PublicKeyRSA key = box.getPublicUserSignKey();
    // Ends this helper alone; the calling case goes on after it.
    ASSERT_FALSE(key.getModulus().empty());
    EXPECT_EQ(letter.getKind(), kind);
    // The letter pads the modulus on the left to 256 bytes. A modulus of 128 bytes therefore
    // starts at 256 - 128 = 128, and one of 256 bytes at 0.
    EXPECT_EQ(
        letter.getPaddedModulus().subArray(256 - key.getModulus().size(), key.getModulus().size()),
        key.getModulus());
    // The exponent is padded to 256 bytes too, so 65537 (01 00 01) fills the last three, 253 to
    // 255.
    EXPECT_EQ(letter.getPaddedExponent().subArray(253, 3), ByteArray::fromHex("010001"));
    EXPECT_EQ(letter.getKeyNumber(), key.getKeyNumber());
    EXPECT_EQ(letter.getKeyVersion(), key.getKeyVersion());
    EXPECT_EQ(letter.getRecipient(), "12345678");
    EXPECT_EQ(letter.getUserId(), "USER1");
    EXPECT_EQ(letter.getSecurityMethod(), method);
    EXPECT_EQ(letter.getPublicKeyHash(),
              IniLetter::computePublicKeyHash(key.getExponent(), key.getModulus(), method));
}

TEST_F(KeyFileBoxIniLetter, HbciBoxesWriteHbciLetters)
{
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, keyFile(RdhKind::Rdh2));
    box->setPin(ByteArray(std::string_view("secret.word")));
    // There is no initMedium call in this case: the box opens the file itself on the way to the
    // letter.
    box->selectBankAccount("280", "12345678", "USER1");
    const auto letter = box->getIniLetter();
    ASSERT_TRUE(letter);
    // The box took the file's own method when it opened it.
    expectLetterOfBox(*box, *letter, IniLetter::KindHbci, SecurityMethod::parseHbci("RDH2"));
    EXPECT_EQ(letter->getPublicKeyHash().size(), 20u);
}

TEST_F(KeyFileBoxIniLetter, EbicsBoxesWriteEbicsLetters)
{
    const Ptr<SoftSecurityBoxEBICS> box = ebicsBox(MediumKind::Rdh2, keyFile(RdhKind::Rdh2Ebics),
                                                   SecurityMethod::parseEbics("X002/A005"));
    box->setPin(ByteArray(std::string_view("secret.word")));
    box->selectBankAccount("280", "12345678", "USER1");
    const auto letter = box->getIniLetter();
    ASSERT_TRUE(letter);
    expectLetterOfBox(*box, *letter, IniLetter::KindEbics, SecurityMethod::parseEbics("X002/A005"));
    // SHA-256 gives 32 bytes, against the 20 of the RDH-2 letter.
    EXPECT_EQ(letter->getPublicKeyHash().size(), 32u);
}

} // namespace
} // namespace ZsTest
