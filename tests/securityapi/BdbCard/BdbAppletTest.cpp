#include "support/BdbCardImage.h"
#include "support/CardFormSteps.h"

#include <gtest/gtest.h>

#include <string>

using CardSim::Bytes;
using ZsTest::shortCommand;
using ZsTest::withoutLe;
using ZsTest::withP1;

namespace {

namespace Bdb = ZsTest::BdbImage;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

const Bytes kSelectDfBanking{0x00, 0xA4, 0x04, 0x0C, 0x09, 0xD2, 0x76,
                             0x00, 0x00, 0x74, 0x48, 0x42, 0x01, 0x10};

Bytes keyPairEnvironment(uint8_t crt, uint8_t privateKey, uint8_t publicKey)
{
    return shortCommand({0x00, 0x22, 0x41, crt}, {0x84, 0x01, privateKey, 0x83, 0x01, publicKey});
}

Bytes generate(uint8_t key)
{
    return shortCommand({0x00, 0x46, 0x00, key}, {0x03, 0x00}, 0x60);
}

} // namespace

// Each command in a form the BDB card refuses, then in its right form:
// VERIFY and CHANGE REFERENCE DATA know P1 00 alone (6B 00), a key pair's
// environment names the public key of its private key (6A 88), and the
// commands that answer data come with Le (67 00).
TEST(BdbAppletForms, WrongFormsAreRefusedAndRightOnesAccepted)
{
    Bdb::Options options;
    options.variant = 3;
    options.initialPin = false;
    options.initialEgPin = false;
    const auto card = Bdb::make(options);
    const Bytes pin = shortCommand({0x00, 0x20, 0x00, Bdb::kPin}, bytesOf("24680   "));
    const Bytes egPin =
        shortCommand({0x00, 0x20, 0x00, Bdb::kEgPin}, bytesOf(Bdb::standardCode(options)));
    const Bytes messageKey(16, 0x5A);
    const Bytes encipher = shortCommand({0x00, 0x2A, 0x86, 0x80}, messageKey, 0x00);

    // A cryptogram of the message key under the user cipher key 86, which
    // the card generates; the power-up after it ends the security state.
    for (const Bytes& command : {kSelectDfBanking, pin, egPin, generate(0x86),
                                 shortCommand({0x00, 0x22, 0x41, 0xB8}, {0x83, 0x01, 0x86})}) {
        ASSERT_EQ(card->transmit(command).statusWord, 0x9000);
    }
    const CardSim::Response enciphered = card->transmit(encipher);
    ASSERT_EQ(enciphered.statusWord, 0x9000);
    // The answer's leading 00 is the padding indicator PSO DECIPHER takes.
    const Bytes decipher = shortCommand({0x00, 0x2A, 0x80, 0x86}, enciphered.data, 0x00);
    card->reset();
    // The user signing key 81 is validated.
    card->writeTransparentContent(Bdb::kKeyLog, Bdb::keyLogOffset(0x81, options), {0x10});

    const Bytes stateQuery{0x00, 0x20, 0x00, Bdb::kPin, 0x00};
    const Bytes change = shortCommand({0x00, 0x24, 0x00, Bdb::kPin}, bytesOf("24680   13579   "));
    const Bytes cardData{0x80, 0xF6, 0x00, 0x01, 0x00};
    const Bytes readKeyLog{0x00, 0xB0, 0x91, 0x00, 0x00};
    const Bytes ipfRecord = shortCommand({0x80, 0xF0, 0x9C, 0x00}, {0x81}, 0x00);
    const Bytes computeSignature{0x00, 0x2A, 0x9E, 0x9A, 0x00};
    ZsTest::expectRefusedThenAccepted(
        *card,
        {
            {"DF_BANKING", {}, 0, kSelectDfBanking},
            {"card data without Le", withoutLe(cardData), 0x6700, cardData},
            // The right form finds the PIN set (67 00).
            {"PIN state query with P1 01", withP1(stateQuery, 0x01), 0x6B00, stateQuery, 0x6700},
            {"VERIFY of the class-I PIN with P1 01", withP1(pin, 0x01), 0x6B00, pin},
            {"VERIFY of the EG-PIN with P1 01", withP1(egPin, 0x01), 0x6B00, egPin},
            {"CHANGE REFERENCE DATA with P1 01", withP1(change, 0x01), 0x6B00, change},
            {"READ BINARY without Le", withoutLe(readKeyLog), 0x6700, readKeyLog},
            {"IPF record without Le", withoutLe(ipfRecord), 0x6700, ipfRecord},
            {"GENERATE ASYMMETRIC KEY PAIR without Le", withoutLe(generate(0x81)), 0x6700,
             generate(0x81)},
            {"signing MSE with the public key of another pair",
             keyPairEnvironment(0xB6, 0x81, 0x82), 0x6A88, keyPairEnvironment(0xB6, 0x81, 0x81)},
            {"PSO HASH", {}, 0, shortCommand({0x00, 0x2A, 0x90, 0x81}, Bytes(20, 0x42))},
            {"PSO COMPUTE DIGITAL SIGNATURE without Le", withoutLe(computeSignature), 0x6700,
             computeSignature},
            {"MSE for enciphering",
             {},
             0,
             shortCommand({0x00, 0x22, 0x41, 0xB8}, {0x83, 0x01, 0x86})},
            {"PSO ENCIPHER without Le", withoutLe(encipher), 0x6700, encipher},
            {"deciphering MSE with the public key of another pair",
             keyPairEnvironment(0xB8, 0x86, 0x87), 0x6A88, keyPairEnvironment(0xB8, 0x86, 0x86)},
            {"PSO DECIPHER without Le", withoutLe(decipher), 0x6700, decipher},
        });
    EXPECT_EQ(card->transmit(decipher).data, messageKey);
}
