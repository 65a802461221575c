/*
 * Checks what the exception classes carry: name, code, line, message, source file and the extra
 * fields of the derived ones. The fields are read directly, through copies and through a base
 * reference, since handlers often see only BaseException.
 */
#include "Common/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

using namespace SecurityApi;

TEST(Exceptions, NamesCodesAndDetail)
{
    const SimpleException simple("m", 12, "file");
    EXPECT_EQ(simple.getName(), "SimpleException");
    EXPECT_EQ(simple.getName(), SimpleException::Name);
    EXPECT_EQ(simple.getCode(), 0);
    EXPECT_EQ(simple.getLine(), 12);
    EXPECT_EQ(simple.getMessage(), "m");
    EXPECT_EQ(simple.getSourceFile(), "file");
    EXPECT_EQ(simple.getDetail(), "No Stacktrace available in Release Version");

    const CardReaderCommunicationException reader("r", 1, "f", -2146435061);
    // A negative code must come back unchanged, unlike the code 0 of exceptions built without one.
    EXPECT_EQ(reader.getCode(), -2146435061);
    EXPECT_EQ(reader.getName(), "CardReaderCommunicationException");

    // The name test has to work on the object's real class even when only the base type is known.
    const BaseException& asBase = reader;
    EXPECT_TRUE(asBase.is(CardReaderCommunicationException::Name));
    EXPECT_FALSE(asBase.is(SimpleException::Name));
    EXPECT_EQ(ZeroradaRudazazUdozar::EncodingException("e", 1, "f").getName(), "EncodingException");
}

TEST(Exceptions, ExtraFieldsSurviveCopies)
{
    VerificationException verification(255, "v", 1, "f", 3);
    EXPECT_EQ(verification.getRemainingTries(), 255);
    EXPECT_EQ(verification.getPinKind(), 3);
    verification.setPinKind(5);
    EXPECT_EQ(VerificationException(verification).getPinKind(), 5);
    EXPECT_EQ(verification.getCode(), 0);

    const SecoderCommandException without("s", std::nullopt, 1, "f");
    // A missing status must stay missing in the copy rather than turn into 0.
    EXPECT_FALSE(SecoderCommandException(without).getSecoderStatus().has_value());
    const SecoderCommandException with("s", uint16_t(0x6A80), 1, "f");
    EXPECT_EQ(SecoderCommandException(with).getSecoderStatus(), uint16_t(0x6A80));

    PasswordInvalidException invalid("p", 1, "f");
    EXPECT_EQ(invalid.getPinKind(), 0);

    // The response bytes 69 82 are read high byte first, giving 0x6982.
    const CardCommandException command("c", CardResponse(ByteArray::fromHex("6982"), 0), 1, "f");
    EXPECT_EQ(CardCommandException(command).getCardResponse().getStatusWord(), 0x6982);
    EXPECT_EQ(DllLoaderException("d", "libfoo.so", 1, "f").getDllName(), "libfoo.so");
    EXPECT_EQ(SelectCardApplicationException("s", 0x6A82, 1, "f").getStatusWord(), 0x6A82);
    EXPECT_EQ(InitialPasswordException(2, "i", 1, "f").getPinKind(), 2);
}

TEST(Exceptions, CaughtAsBaseKeepsTheClassName)
{
    try {
        throw KeyNotFoundException("k", 5, "f");
    } catch (const BaseException& e) {
        EXPECT_EQ(e.getName(), "KeyNotFoundException");
        EXPECT_STREQ(e.what(), "k");
    }
}
