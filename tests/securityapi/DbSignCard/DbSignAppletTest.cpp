/*
 * One simulated card is driven through a full session: applet selection, data queries, PIN
 * verification and change, a signature and finally the card manager. The steps share the card's
 * state, so their order matters: the signing key is chosen and both input chunks are written
 * before the signature, and GET RESPONSE follows it directly.
 */
#include "support/CardFormSteps.h"
#include "support/DbSignCardImage.h"

#include <gtest/gtest.h>

using CardSim::Bytes;
using ZsTest::shortCommand;
using ZsTest::withoutLe;
using ZsTest::withP1;

namespace Image = ZsTest::DbSignImage;

// Each command in a form the DbSign card refuses, then in its right form:
// VERIFY and CHANGE REFERENCE DATA know P1 00 alone (6B 00), and the
// commands that only answer data come with Le (67 00). The signature takes
// data and comes without Le: its answer waits for GET RESPONSE (61 00).
TEST(DbSignAppletForms, WrongFormsAreRefusedAndRightOnesAccepted)
{
    const Image::Card image = Image::make();
    const Bytes pinField = Image::pinField(Image::Options().pin);
    // CHANGE REFERENCE DATA carries the current PIN field followed directly by the new one, in a
    // single data part.
    Bytes fields = pinField;
    const Bytes fresh = Image::pinField("Zs#5678");
    fields.insert(fields.end(), fresh.begin(), fresh.end());
    const Bytes verify = shortCommand({0x00, 0x20, 0x00, Image::kPinReference}, pinField);
    const Bytes change = shortCommand({0x00, 0x24, 0x00, Image::kPinReference}, fields);
    Bytes block(256, 0x11);
    // A leading zero byte keeps the 256-byte input numerically below a modulus whose first byte is
    // not zero, as RSA requires.
    block[0] = 0x00;
    // In these ready-made queries the last byte is Le, the part that the refused form lacks.
    const Bytes serial{0x00, 0xCA, 0x01, 0x00, 0x08};
    const Bytes pinState{0x80, 0x34, 0x00, Image::kPinReference, 0x03};
    // Le 00 asks for 256 bytes in a short command, the size of a 2048-bit modulus.
    const Bytes modulus{0x80, 0x3A, 0x00, 0x01, 0x00};
    const Bytes exponent{0x80, 0x3A, 0x00, 0x02, 0x03};
    const Bytes getResponse{0x00, 0xC0, 0x00, 0x00, 0x00};
    const Bytes cplc{0x80, 0xCA, 0x9F, 0x7F, 0x2D};
    // Rows with an empty first command have no wrong form to try and just move the session on. The
    // input goes out as 255 bytes with P2 00 and then one byte with P2 FF, since a short command
    // holds at most 255 data bytes; P2 FF is 255, where the second piece continues.
    ZsTest::expectRefusedThenAccepted(
        *image.card,
        {
            {"SafeSign",
             {},
             0,
             shortCommand({0x00, 0xA4, 0x04, 0x00}, CardSim::DbSignApplet::safeSignAid())},
            {"applet serial without Le", withoutLe(serial), 0x6700, serial},
            {"PIN state without Le", withoutLe(pinState), 0x6700, pinState},
            {"modulus without Le", withoutLe(modulus), 0x6700, modulus},
            {"exponent without Le", withoutLe(exponent), 0x6700, exponent},
            {"VERIFY with P1 01", withP1(verify, 0x01), 0x6B00, verify},
            {"CHANGE REFERENCE DATA with P1 01", withP1(change, 0x01), 0x6B00, change},
            {"signing key",
             {},
             0,
             shortCommand({0x00, 0x22, 0x41, 0xB6}, {0x84, 0x01, 0x00, 0x80, 0x01, 0x00})},
            {"first input chunk",
             {},
             0,
             shortCommand({0x00, 0xD6, 0xFF, 0x00}, Bytes(block.begin(), block.end() - 1))},
            {"last input chunk", {}, 0, shortCommand({0x00, 0xD6, 0xFF, 0xFF}, {block.back()})},
            {"signature",
             {},
             0,
             shortCommand({0x80, 0x2A, 0x9E, 0x9A}, {0x00, 0x00, 0x01, 0x00}),
             0x6100},
            {"GET RESPONSE without Le", withoutLe(getResponse), 0x6700, getResponse},
            {"card manager",
             {},
             0,
             shortCommand({0x00, 0xA4, 0x04, 0x00}, CardSim::DbSignApplet::cardManagerAid())},
            {"CPLC without Le", withoutLe(cplc), 0x6700, cplc},
        });
    // The count of one shows that the single accepted signature command signed, and nothing else
    // in the session did.
    EXPECT_EQ(image.applet->signatureCount(), 1u);
}
