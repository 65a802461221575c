/*
 * Checks the password-based derivation of the MAC key and the cipher key of RDH key files.
 * Published PBKDF2 vectors pin both variants, and two further tests pin an iteration count of zero
 * and the overlap of the two RDH-2 keys. Both keys are read from the start of the same PBKDF2
 * output, so one expected string serves for both.
 */
#include "RdhDisk/RdhKeyDerivation.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
using Variant = RdhKeyDerivation::Variant;

namespace {

struct KnownAnswer {
    Variant variant;
    const char* password;
    const char* salt;
    uint32_t count;
    const char* output; // hex, at least 32 bytes for SHA-256, 20 for SHA-1
};

// RFC 6070 (PBKDF2-HMAC-SHA-1) and RFC 7914 section 11 (PBKDF2-HMAC-SHA-256).
const KnownAnswer kKnownAnswers[] = {
    {Variant::Rdh2, "password", "salt", 1, "0C8F3569888F28555F1932429C21D7EF468CC74C"},
    {Variant::Rdh2, "password", "salt", 2, "EA2AE9D11CA3B1BD03FC1E171440BBAFDAC4A33C"},
    {Variant::Rdh2, "password", "salt", 4096, "4B1C0F64B4E1AC208BD70B3CC21A0C3054156920"},
    {Variant::Rdh2, "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3D2EEC4FE41C849B80C8D83662C0E44A8B291A964CF2F07038"},
    {Variant::Rdh10, "passwd", "salt", 1,
     "55AC046E56E3089FEC1691C22544B605F94185216DDE0465E68B9D57C20DACBC"
     "49CA9CCCF179B645991664B39D77EF317C71B845B1E30BD509112041D3A19783"},
};

class RdhKeyDerivationKnownAnswers : public testing::TestWithParam<KnownAnswer> {};

} // namespace

// Compares in hex, two digits per byte, and cuts the expected output to the length of the key
// derived.
TEST_P(RdhKeyDerivationKnownAnswers, KeysArePrefixesOfThePbkdf2Output)
{
    const KnownAnswer& k = GetParam();
    const RdhKeyDerivation derivation(k.variant);
    const ByteArray password{std::string_view(k.password)};
    const ByteArray salt{std::string_view(k.salt)};
    const std::string expected(k.output);

    const ByteArray macKey = derivation.deriveMacKey(password, salt, k.count);
    const std::string macHex = macKey.toHexString();
    EXPECT_EQ(macHex, expected.substr(0, macHex.size()));
    EXPECT_EQ(macKey.size(), derivation.getMacLength());
    EXPECT_TRUE(macKey.isSensitive());

    // A cipher key has 24 bytes, or 48 digits. The 40-digit vectors are too short for it and check
    // the MAC key alone; the 50-digit and 128-digit ones go on to the cipher key and to
    // deriveKeys, which must return the same pair.
    if (expected.size() >= 48) {
        const ByteArray cipherKey = derivation.deriveCipherKey(password, salt, k.count);
        EXPECT_EQ(cipherKey.toHexString(), expected.substr(0, 48));
        EXPECT_TRUE(cipherKey.isSensitive());
        const RdhKeyDerivation::FileKeys both = derivation.deriveKeys(password, salt, k.count);
        EXPECT_EQ(both.cipherKey, cipherKey);
        EXPECT_EQ(both.macKey, macKey);
        EXPECT_TRUE(both.cipherKey.isSensitive());
        EXPECT_TRUE(both.macKey.isSensitive());
    }
}

INSTANTIATE_TEST_SUITE_P(Rfc, RdhKeyDerivationKnownAnswers, testing::ValuesIn(kKnownAnswers));

TEST(RdhKeyDerivation, CountZeroGivesTheFirstHmacValueAsCountOne)
{
    for (const Variant variant : {Variant::Rdh2, Variant::Rdh10}) {
        const RdhKeyDerivation derivation(variant);
        const ByteArray password{std::string_view("pw")};
        const ByteArray salt(20, 7);
        // PBKDF2 starts from one HMAC value and mixes in count - 1 more, so a count of 0 must
        // still yield that first value.
        EXPECT_EQ(derivation.deriveKeys(password, salt, 0).cipherKey,
                  derivation.deriveCipherKey(password, salt, 1));
    }
}

// SHA-1 gives PBKDF2 blocks of 20 bytes. The MAC key is the first block; the 24-byte cipher key is
// that block plus 4 bytes of the second.
TEST(RdhKeyDerivation, Rdh2MacKeyIsTheStartOfTheCipherKey)
{
    const RdhKeyDerivation derivation(Variant::Rdh2);
    const ByteArray password{std::string_view("geheim")};
    const ByteArray salt(20, 0x42);
    EXPECT_EQ(derivation.deriveMacKey(password, salt, 10000),
              derivation.deriveCipherKey(password, salt, 10000).subArray(0, 20));
}
