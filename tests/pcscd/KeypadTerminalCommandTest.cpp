#include "KeypadRig.h"
#include "VpcdRig.h"

#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"

#include "support/ExceptionMessage.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

using namespace SecurityApi;
using ZsTest::KeypadRig;

namespace {

const ByteArray& getStatusManufacturer()
{
    static const ByteArray command = ByteArray::fromHex("2013004600");
    return command;
}

void connectWithCard(AbstractCardReader& reader, ZsTest::CardReaderRig& rig)
{
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    auto& pcsc = dynamic_cast<PCSCCardReader&>(reader);
    pcsc.initializeOnce();
    pcsc.connect();
}

} // namespace

// CT-BCS GET STATUS by SCardControl with the reader's own direct-command
// code, through both entry points.
TEST(KeypadTerminalCommands, GetStatusGoesByTheReaderDirectFeature)
{
    KeypadRig rig("direct");
    connectWithCard(*rig.reader(), rig);
    const ByteArray expected = ByteArray::fromHex("460B444552534350494E5041449000");
    const CardResponse raw =
        rig.reader()->sendRawTerminalCommand(1, getStatusManufacturer(), "GetStatus");
    EXPECT_EQ(raw.getBytes(), expected);
    EXPECT_EQ(raw.getStatusWord(), 0x9000);
    EXPECT_EQ(rig.reader()->sendTerminalCommand(getStatusManufacturer(), "GetStatus").getBytes(),
              expected);
    EXPECT_EQ(rig.emulated().controlCodes().back(),
              PcscDriver::controlCodeOf(PcscDriver::kMctReaderDirect));
}

// A reader that names no direct-command code gets the default one, which
// the driver refuses; vpcd lists no features at all.
TEST(KeypadTerminalCommands, WithoutTheFeatureTheCommandFails)
{
    {
        KeypadRig rig("kobil");
        connectWithCard(*rig.reader(), rig);
        const std::string message = ZsTest::messageOf<CardReaderCommunicationException>(
            [&] { rig.reader()->sendRawTerminalCommand(1, getStatusManufacturer(), "GetStatus"); });
        const std::string inner =
            formatMessage(MessageId::SCardControlFailedReturnCodeText,
                          static_cast<uint32_t>(SCARD_E_UNSUPPORTED_FEATURE), "");
        EXPECT_EQ(message, formatMessage(MessageId::SendingCommandCardReaderFailed, inner));
    }
    ZsTest::VpcdRig vpcd(false);
    connectWithCard(*vpcd.reader(), vpcd);
    EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] {
                  vpcd.reader()->sendRawTerminalCommand(1, getStatusManufacturer(), "GetStatus");
              }),
              formatMessage(MessageId::DirectCardTerminalCommandsNotSupportedCard));
}

// A Secoder reader is found by its answer to the tunnelled information
// command, and its chipTAN by the tunnelled TAN command.
TEST(KeypadTerminalCommands, TunnelReaderAnswersItsProbes)
{
    KeypadRig rig("tunnel");
    connectWithCard(*rig.reader(), rig);
    EXPECT_TRUE(rig.pcscReader().supportsSCardTransmitFF91());
    EXPECT_TRUE(rig.pcscReader().evaluateChiptanSupportedV20());
    EXPECT_TRUE(rig.reader()->hasKeypad());
    EXPECT_TRUE(rig.reader()->hasDisplay());
}
