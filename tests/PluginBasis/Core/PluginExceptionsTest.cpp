/*
 * Checks that plug-in exceptions carry the right name and keep their data when copied, thrown and
 * caught. Handlers can catch by base class and ask is() which exception they hold, so the name
 * must be correct and unique. The first test covers the names and common fields, the second the
 * extra fields of single classes, such as pin kind or return code.
 */
#include "Core/PluginExceptions.h"

#include <gtest/gtest.h>

#include <set>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BaseException;

TEST(PluginExceptions, NameTextsEqualTheClassNames)
{
    // Storing each exception in a BaseException cuts off its derived part. The name must therefore
    // be data held in the base, or it would be lost here. The 901 of TerminatePluginException is a
    // field of its own, which is why getCode still gives 0.
    const std::vector<std::pair<BaseException, std::string_view>> cases = {
        {SEPAParseException("m", 1, "f"), "SEPAParseException"},
        {DTAParseException("m", 1, "f"), "DTAParseException"},
        {InvalidSignatureException("m", 1, "f"), "InvalidSignatureException"},
        {WrongMediumException("m", 1, "f", 0, 0), "WrongMediumException"},
        {TerminatePluginException(901, "m", 1, "f"), "TerminatePluginException"},
        {InputParameterNotAllowedException("m", 1, "f"), "InputParameterNotAllowedException"},
        {InvalidInputParameterFormatException("m", 1, "f"), "InvalidInputParameterFormatException"},
        {MissingInputParameterException("m", 1, "f"), "MissingInputParameterException"},
        {PinRegexMismatchException("m", 0, 1, "f"), "PinRegexMismatchException"},
        {PinChangeNotSupportedException("m", 1, 1, "f"), "PinChangeNotSupportedException"},
        {DigitalSignatureNotSupportedException("m", 1, "f"),
         "DigitalSignatureNotSupportedException"},
        {BankKeyHashValueMismatchException("m", 1, "f"), "BankKeyHashValueMismatchException"},
        {NewPinsNotEqualException("m", 1, "f"), "NewPinsNotEqualException"},
        {CardReaderClassMismatchException("m", 1, "f", 1), "CardReaderClassMismatchException"},
        {NoActiveReadersFoundException("m", 1, "f", 0), "NoActiveReadersFoundException"},
        {MissingMediaException("m", 1, "f"), "MissingMediaException"},
        {MalformedPinException("m", 0, 1, "f"), "MalformedPinException"},
        {WrongPinException("m", 1, "f", 2), "WrongPinException"},
    };
    for (const auto& [exception, name] : cases) {
        EXPECT_EQ(exception.getName(), name);
        EXPECT_EQ(exception.getMessage(), "m");
        EXPECT_EQ(exception.getLine(), 1);
        EXPECT_EQ(exception.getSourceFile(), "f");
        EXPECT_EQ(exception.getCode(), 0);
    }

    // Two names that both begin with "Missing" must not match each other.
    const MissingInputParameterException missing("m", 1, "f");
    EXPECT_FALSE(missing.is(MissingMediaException::Name));
    EXPECT_TRUE(missing.is(MissingInputParameterException::Name));

    // A set drops duplicates, so a name repeated within a list of 28 would give 27. The checks by
    // index pin positions, which an insertion further up would shift.
    const std::set<std::string_view> names(kPluginExceptionNames.begin(),
                                           kPluginExceptionNames.end());
    EXPECT_EQ(names.size(), 28u);
    EXPECT_EQ(kPluginExceptionNames[15], "CardReaderConfigFileNotFoundException");
    EXPECT_EQ(kPluginExceptionNames[23], "ZipException");
    EXPECT_EQ(kPluginExceptionNames[27], "BrowserCommunicationException");
}

TEST(PluginExceptions, ExtraFieldsSurviveCopiesAndThrows)
{
    try {
        throw WrongPinException("Wrong signature pin", 7, "f", WrongPinException::SignaturePin);
    } catch (const WrongPinException& caught) {
        const WrongPinException copy = caught;
        EXPECT_EQ(copy.getPinKind(), 2);
        EXPECT_EQ(copy.getMessage(), "Wrong signature pin");
    }
    try {
        throw TerminatePluginException(904, "not allowed", 3, "f");
    } catch (const BaseException& caught) {
        // The name is asserted before the cast because a dynamic_cast to a reference throws
        // std::bad_cast when the type is wrong.
        ASSERT_TRUE(caught.is(TerminatePluginException::Name));
        const TerminatePluginException copy = dynamic_cast<const TerminatePluginException&>(caught);
        EXPECT_EQ(copy.getReturnCode(), 904);
    }

    // The kind comes before the line number in this constructor, but last in WrongPinException.
    // The numbering differs as well: 1 means the signature pin here, while
    // WrongPinException::SignaturePin is 2.
    EXPECT_FALSE(MalformedPinException("Invalid pin format", 0, 1, "f").isSignaturePin());
    EXPECT_TRUE(MalformedPinException("m", 1, 1, "f").isSignaturePin());
    EXPECT_EQ(PinRegexMismatchException("m", 1, 1, "f").getPinKind(), 1);
    EXPECT_EQ(PinChangeNotSupportedException("m", 0, 1, "f").getPinKind(), 0);

    const WrongMediumException medium("No suitable chipcard found", 1, "f",
                                      WrongMediumException::ReasonNoSuitableCard, 1);
    const WrongMediumException mediumCopy = medium;
    EXPECT_EQ(mediumCopy.getReason(), 1);
    EXPECT_EQ(mediumCopy.getBlockedReadersFound(), 1);
    EXPECT_EQ(CardReaderClassMismatchException("m", 1, "f", 1).getBlockedReadersFound(), 1);
    EXPECT_EQ(NoActiveReadersFoundException("m", 1, "f", 0).getBlockedReadersFound(), 0);
}
