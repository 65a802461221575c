#include "support/CardFormSteps.h"
#include "support/DesTyp1CardImage.h"

#include <gtest/gtest.h>

namespace {

using CardSim::Bytes;
namespace Image = ZsTest::DesTyp1Image;

} // namespace

// Each command in a form the DES type-1 card refuses, then in its right
// form: VERIFY knows P1 00 alone (6B 00), and the secure READ RECORD and
// INTERNAL AUTHENTICATE answer data and come with Le (67 00).
TEST(DesTyp1AppletForms, WrongFormsAreRefusedAndRightOnesAccepted)
{
    const Image::Card image = Image::make();
    // The format-2 block of the PIN 24680.
    const Bytes pin = ZsTest::shortCommand({0x00, 0x20, 0x00, Image::kPinReference},
                                           {0x25, 0x24, 0x68, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF});
    const Bytes secureRead =
        ZsTest::shortCommand({0x08, 0xB2, 0x01, 0xDC},
                             {0xBA, 0x0C, 0xB4, 0x0A, 0x87, 0x08, 0x01, 0x02, 0x03, 0x04, 0x05,
                              0x06, 0x07, 0x08, 0x96, 0x01, 0x00},
                             0x00);
    const Bytes authenticate = ZsTest::shortCommand({0x00, 0x88, 0x00, 0x83}, Bytes(8, 0x3C), 0x08);
    ZsTest::expectRefusedThenAccepted(
        *image.card,
        {
            {"HBCI application",
             {},
             0,
             ZsTest::shortCommand({0x00, 0xA4, 0x04, 0x0C},
                                  {0xD2, 0x76, 0x00, 0x00, 0x25, 0x48, 0x42, 0x02, 0x00})},
            {"VERIFY with P1 01", ZsTest::withP1(pin, 0x01), 0x6B00, pin},
            {"secure READ RECORD without Le", ZsTest::withoutLe(secureRead), 0x6700, secureRead},
            {"INTERNAL AUTHENTICATE without Le", ZsTest::withoutLe(authenticate), 0x6700,
             authenticate},
        });
    EXPECT_EQ(image.applet->macCount(), 1u);
}
