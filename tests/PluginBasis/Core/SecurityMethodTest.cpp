/*
 * Checks how texts such as "X002/A005" or "RDH2" become a pair of signature types, and which name,
 * padding, hash and flags those types carry. The parsers trim and upper-case a text, then give a
 * SecurityMethod whose two types are read separately; isEbicsSecurityMethod and
 * isHbciSecurityMethod must agree with what the parsers accept. Refusals are compared by their
 * whole message through exactMessageOf. The last test hashes data with line ends, which tells
 * filtering hash functions from plain ones.
 */
#include "Core/SecurityMethod.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

using ZsTest::exactMessageOf;

namespace {

} // namespace

TEST(SecurityMethod, ParsesEbicsAndHbciTexts)
{
    // The ebics field picks the parser and is also the expected answer of both predicates, since a
    // text belongs to one family. Leading zeros of the number fall away, so "RDH02" is shown as
    // "RDH2". RDH10 has code 11 as an auth type but 12 as a digital one: a code is not the RDH
    // number and must not be carried from one type to the other.
    const struct {
        const char* text;
        bool ebics;
        int32_t authCode;
        int32_t digitalCode;
        const char* shown;
    } cases[] = {
        {" x002/a006 ", true, AuthSignatureType::X002, DigitalSignatureType::A006, "X002/A006"},
        {"X001/A004", true, AuthSignatureType::X001, DigitalSignatureType::A004, "X001/A004"},
        {"\tX002/A005\r\n", true, AuthSignatureType::X002, DigitalSignatureType::A005, "X002/A005"},
        {"rdh2", false, AuthSignatureType::RDH2, DigitalSignatureType::RDH2, "RDH2"},
        {"RDH02", false, AuthSignatureType::RDH2, DigitalSignatureType::RDH2, "RDH2"},
        {"RDH1", false, AuthSignatureType::RDH1, DigitalSignatureType::RDH1, "RDH1"},
        {"RDH5", false, AuthSignatureType::RDH5, DigitalSignatureType::RDH5, "RDH5"},
        {"RDH10", false, 11, 12, "RDH10"},
    };
    for (const auto& c : cases) {
        const SecurityMethod method =
            c.ebics ? SecurityMethod::parseEbics(c.text) : SecurityMethod::parseHbci(c.text);
        EXPECT_TRUE(method.isValid()) << c.text;
        EXPECT_EQ(method.getAuthSignatureType().getCode(), c.authCode) << c.text;
        EXPECT_EQ(method.getDigitalSignatureType().getCode(), c.digitalCode) << c.text;
        EXPECT_EQ(method.toString(), c.shown);
        EXPECT_EQ(SecurityMethod::isEbicsSecurityMethod(c.text), c.ebics) << c.text;
        EXPECT_EQ(SecurityMethod::isHbciSecurityMethod(c.text), !c.ebics) << c.text;
    }
}

TEST(SecurityMethod, RefusesOtherTextsWithTheNormalisedText)
{
    // The message quotes the text after trimming and upper-casing, so " x002/a007" is reported as
    // "X002/A007". Half an EBICS text is refused like an unknown one. 99999999999 does not fit
    // into 32 bits, yet it ends in the same exception and not in a number that wrapped round to a
    // known method.
    const struct {
        const char* text;
        bool ebics;
        const char* message;
    } cases[] = {
        {"X003/A005", true, "Security method not supported: X003/A005"},
        {" x002/a007", true, "Security method not supported: X002/A007"},
        {"X002", true, "Security method not supported: X002"},
        {"", true, "Security method not supported: "},
        {"RDH4", false, "Security method not supported: RDH4"},
        {"RDH0", false, "Security method not supported: RDH0"},
        {"rdh11", false, "Security method not supported: RDH11"},
        {"RDH", false, "Security method not supported: RDH"},
        {"RDH99999999999", false, "Security method not supported: RDH99999999999"},
    };
    for (const auto& c : cases) {
        const std::string message = exactMessageOf<SecurityApi::NotSupportedException>([&] {
            c.ebics ? SecurityMethod::parseEbics(c.text) : SecurityMethod::parseHbci(c.text);
        });
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(c.ebics ? SecurityMethod::isEbicsSecurityMethod(c.text)
                             : SecurityMethod::isHbciSecurityMethod(c.text));
    }
}

TEST(SecurityMethod, EmptyAndPartialValues)
{
    // A method built without types can still be shown as text, but both getters throw, so isValid
    // has to be asked first.
    const SecurityMethod empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.toString(), "unknown");
    EXPECT_EQ(exactMessageOf<SecurityApi::SimpleException>([&] { empty.getAuthSignatureType(); }),
              "invalid SecurityMethod");
    EXPECT_EQ(
        exactMessageOf<SecurityApi::SimpleException>([&] { empty.getDigitalSignatureType(); }),
        "invalid SecurityMethod");

    // An auth type alone makes the method valid. isValid therefore says nothing about the second
    // half; hasDigitalSignatureType does, and toString fills the gap with "unknown".
    const SecurityMethod authOnly{AuthSignatureType(AuthSignatureType::X001)};
    EXPECT_TRUE(authOnly.isValid());
    EXPECT_FALSE(authOnly.hasDigitalSignatureType());
    EXPECT_EQ(authOnly.toString(), "X001/unknown");
}

TEST(SignatureTypes, TablesFlagsAndRefusals)
{
    const AuthSignatureType rdh1(AuthSignatureType::RDH1);
    EXPECT_EQ(rdh1.getPaddingKind(), 3);
    EXPECT_EQ(rdh1.getHashKind(), 2);
    EXPECT_TRUE(rdh1.getSecondSpecialFlag());
    EXPECT_FALSE(rdh1.getFirstSpecialFlag());
    // The first special flag does not hold from RDH7 upwards: RDH7 and RDH9 have it, RDH10 below
    // does not. It has to be looked up per type, not worked out from the number.
    for (int32_t code : {AuthSignatureType::RDH7, AuthSignatureType::RDH9}) {
        EXPECT_TRUE(AuthSignatureType(code).getFirstSpecialFlag());
        EXPECT_EQ(AuthSignatureType(code).getPaddingKind(), 0);
    }
    EXPECT_FALSE(AuthSignatureType(AuthSignatureType::RDH10).getFirstSpecialFlag());
    // False although parseEbics takes X002 as a first half: the family of a text comes from
    // isEbicsSecurityMethod, not from its auth type.
    EXPECT_FALSE(AuthSignatureType(AuthSignatureType::X002).isEbics());
    EXPECT_EQ(AuthSignatureType(AuthSignatureType::X001).getHashKind(), 0);

    const DigitalSignatureType a006(DigitalSignatureType::A006);
    EXPECT_TRUE(a006.isEbics());
    EXPECT_TRUE(a006.getFirstSpecialFlag());
    EXPECT_EQ(a006.getPaddingKind(), 0);
    EXPECT_TRUE(DigitalSignatureType(DigitalSignatureType::A004).isEbics());
    EXPECT_FALSE(DigitalSignatureType(DigitalSignatureType::RDH8).isEbics());
    EXPECT_TRUE(DigitalSignatureType(DigitalSignatureType::RDH1).getSecondSpecialFlag());

    // nameOf accepts codes outside its table, negative ones too, and answers "unknown", while the
    // constructors below throw. Code 12 shows that the tables differ: unknown for auth, RDH10 for
    // digital.
    EXPECT_EQ(AuthSignatureType::nameOf(12), "unknown");
    EXPECT_EQ(AuthSignatureType::nameOf(-1), "unknown");
    EXPECT_EQ(DigitalSignatureType::nameOf(12), "RDH10");

    // DES1 signs the RIPEMD-160 hash value with the card's MAC: no padding.
    const AuthSignatureType authDes1(AuthSignatureType::DES1);
    const DigitalSignatureType digitalDes1(DigitalSignatureType::DES1);
    EXPECT_EQ(authDes1.getName(), "DES1");
    EXPECT_EQ(digitalDes1.getName(), "DES1");
    EXPECT_EQ(authDes1.getPaddingKind(), -1);
    EXPECT_EQ(authDes1.getHashKind(), 2);
    EXPECT_EQ(digitalDes1.getPaddingKind(), -1);
    EXPECT_EQ(digitalDes1.getHashKind(), 2);
    EXPECT_FALSE(digitalDes1.isEbics());
    // The codes just past RDH10 in either table, 12 after 11 and 13 after 12. The message takes in
    // the name, not the number, hence 'unknown'.
    EXPECT_EQ(exactMessageOf<SecurityApi::NotSupportedException>([] { AuthSignatureType(12); }),
              "invalid type 'unknown' for auth signature");
    EXPECT_EQ(exactMessageOf<SecurityApi::NotSupportedException>([] { DigitalSignatureType(13); }),
              "invalid type 'unknown' for digital signature");
}

TEST(SignatureTypes, HashRoutines)
{
    // The data hold a carriage return, a line feed and the byte 0x1A; the second text is the same
    // without these three. A filtering function must give the hash of the second, a plain one that
    // of the first.
    const ByteArray data(std::string("line one\r\nline two\x1A"));
    const ByteArray stripped(std::string("line oneline two"));

    const DigitalSignatureType a005(DigitalSignatureType::A005);
    EXPECT_EQ(a005.getHashFunction()(data), SecurityApi::sha256(stripped));
    // Same algorithm as the line before, but over the untouched bytes: the filter is a step in
    // front of the hash and not part of it.
    EXPECT_EQ(a005.getUnfilteredHashFunction()(data), SecurityApi::sha256(data));
    EXPECT_EQ(DigitalSignatureType(DigitalSignatureType::A004).getHashFunction()(data),
              SecurityApi::ripemd160(stripped));
    // The RDH types hash the bytes as they stand. Filtering here would change the hash of any data
    // with line ends, and a signature over it would no longer match.
    EXPECT_EQ(DigitalSignatureType(DigitalSignatureType::RDH8).getHashFunction()(data),
              SecurityApi::sha256(data));
    EXPECT_EQ(DigitalSignatureType(DigitalSignatureType::RDH2).getHashFunction()(data),
              SecurityApi::ripemd160(data));

    // Auth types do not filter either, not even X001 and X002, whose digital partners A004 and
    // A005 do.
    EXPECT_EQ(AuthSignatureType(AuthSignatureType::X001).getHashFunction()(data),
              SecurityApi::sha1(data));
    EXPECT_EQ(AuthSignatureType(AuthSignatureType::X002).getHashFunction()(data),
              SecurityApi::sha256(data));
    EXPECT_EQ(AuthSignatureType(AuthSignatureType::RDH2).getHashFunction()(data),
              SecurityApi::ripemd160(data));
}
