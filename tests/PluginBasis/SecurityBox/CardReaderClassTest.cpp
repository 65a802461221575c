/*
 * Checks how a card reader class is turned into its text, read from a parameter text and ordered.
 * Both conversions fall back to class 1 for unknown input, so a bad setting lowers the demand on
 * the reader and raises no error.
 */
#include "SecurityBox/CardReaderClass.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

TEST(CardReaderClass, TextFormOfEveryCode)
{
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {CardReaderClass::Class1, "1"},
        {CardReaderClass::Class2, "2"},
        {CardReaderClass::Class3, "3"},
        {CardReaderClass::Secoder, "S"},
        // Codes outside the four are written as the plainest class.
        {-1, "1"},
        {4, "1"},
        {99, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardReaderClass(c.code).toString(), c.text) << c.code;
    }
    // The default constructor agrees with the fallback of both conversions.
    EXPECT_EQ(CardReaderClass().getCode(), CardReaderClass::Class1);
}

TEST(CardReaderClass, MinimalCardReaderClassParameter)
{
    // The match is exact, without trimming or case folding: " 2" and "s" both end as class 1.
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {
        {"2", CardReaderClass::Class2},
        {"3", CardReaderClass::Class3},
        {"S", CardReaderClass::Secoder},
        {"1", CardReaderClass::Class1},
        {"", CardReaderClass::Class1},
        // Only the exact texts ask for more than class 1.
        {"s", CardReaderClass::Class1},
        {" 2", CardReaderClass::Class1},
        {"3 ", CardReaderClass::Class1},
        {"22", CardReaderClass::Class1},
        {"4", CardReaderClass::Class1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardReaderClass::fromMinimalCardReaderClass(c.text).getCode(), c.code)
            << "'" << c.text << "'";
    }
    // The parameter's texts come back unchanged from the text form.
    for (const char* text : {"1", "2", "3", "S"}) {
        EXPECT_EQ(CardReaderClass::fromMinimalCardReaderClass(text).toString(), text);
    }
}

// Comparing a reader's class with a required minimum relies on this order, in which the Secoder
// ranks above class 3 although its text form is a letter.
TEST(CardReaderClass, ClassesRiseWithWhatTheReaderOffers)
{
    const CardReaderClass plain(CardReaderClass::Class1);
    const CardReaderClass keypad(CardReaderClass::Class2);
    const CardReaderClass display(CardReaderClass::Class3);
    const CardReaderClass secoder(CardReaderClass::Secoder);
    EXPECT_LT(plain, keypad);
    EXPECT_LT(keypad, display);
    EXPECT_LT(display, secoder);
    EXPECT_EQ(secoder, CardReaderClass::fromMinimalCardReaderClass("S"));
}
