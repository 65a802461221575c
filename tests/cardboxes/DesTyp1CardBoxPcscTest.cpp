/*
 * Runs the HBCI card box over a simulated DES type-1 card and compares its signature byte for byte
 * with a MAC worked out by the openssl program. The image options supply the PIN, signing key and
 * counter for the card and again for the expected values, so both sides start from the same data.
 * The box is started first, then given the PIN and a bank account, and only then asked to sign.
 */
#include "support/CardFrontEnd.h"
#include "support/DesTyp1CardImage.h"
#include "support/OpensslCli.h"
#include "support/SettingsSandbox.h"

#include "Common/Crypto/HashFunctions.h"
#include "Core/Logger.h"
#include "SecurityBox/CardSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::makeHeapObject;

namespace {

namespace Image = ZsTest::DesTyp1Image;

// ISO/IEC 9797-1 algorithm 3 over the zero-padded data, by the openssl
// program (single DES from its legacy provider).
ByteArray opensslRetailMac(const ByteArray& key, const ByteArray& data)
{
    // The arguments are taken by value, so each call extends its own copy. Padding is switched
    // off, so the input has to be whole 8-byte blocks.
    const auto des = [](std::vector<std::string> arguments, const std::string& input) {
        for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
            arguments.emplace_back(a);
        }
        return ZsTest::opensslOutput(arguments, input);
    };
    ByteArray padded(data);
    // Rounds up to whole blocks: the 20-byte RIPEMD-160 hash becomes 24 bytes, while a length
    // already divisible by 8 stays.
    padded.padRight((data.size() + 7) / 8 * 8, 0);
    const std::string k1 = key.subArray(0, 8).toHexString();
    const std::string k2 = key.subArray(8, 8).toHexString();
    // CBC under the first key half with a zero start value; only the last block goes on. The data
    // must not be empty, or there would be no last block to take.
    const std::string chained =
        des({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded.toStdString());
    // The last block is decrypted with the second key half and encrypted again with the first,
    // which gives the 8-byte MAC.
    return ByteArray(des({"enc", "-des-ecb", "-K", k1}, des({"enc", "-d", "-des-ecb", "-K", k2},
                                                            chained.substr(chained.size() - 8))));
}

// The HBCI box starts a DES type-1 card from the card types "DES1", takes
// DES1 as its security method and has the card sign: the MAC the openssl
// program recomputes, the counter one up.
TEST(DesTyp1CardBox, StartsFromCardTypeDes1AndSignsWithTheCardsMac)
{
    ZsTest::CardFrontEnd front;
    const Image::Options options;
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    ZsTest::SettingsSandbox settings;
    const auto logger = makeHeapObject<Logger>();
    auto box = CardSecurityBoxFactoryHBCI().createSecurityBox(
        std::nullopt, SignatureKindAuthentication, 0, makeHeapObject<CidChecker>("", ""),
        makeHeapObject<InputParameters>(), nullptr, logger, "DES1", 0, 2, 0);
    box->initCardReader(nullptr);
    EXPECT_EQ(box->getCardType(), "DES1");
    EXPECT_EQ(CardSecurityBox::getLastStartedMediumType(), 2);
    EXPECT_EQ(box->getSecurityMethod().toString(), "DES1");
    // Taken before the PIN is set, so it shows that the card starts without one.
    const std::string trace = logger->getTraceText();
    EXPECT_NE(trace.find("Initializing DES1 card..."), std::string::npos);
    EXPECT_NE(trace.find("DES1-card initialized successfully."), std::string::npos);

    // The medium's five digits, not the SECCOS card's host bounds.
    EXPECT_TRUE(box->isPinValid(ByteArray(options.pin)));
    EXPECT_FALSE(box->isPinValid(ByteArray(std::string("2468"))));
    EXPECT_FALSE(box->isPinValid(ByteArray(std::string("246801"))));
    box->setPin(ByteArray(options.pin));
    box->addBankAccount("280", "10020030", "hbci.example.org");
    const ByteArray data(std::string("an HBCI message through the box"));
    const ByteArray signature = box->signAut(data, std::nullopt);
    // The MAC has no random part, so comparing bytes is enough. The card's MAC covers the
    // RIPEMD-160 hash of the message, not the message itself.
    EXPECT_EQ(signature,
              opensslRetailMac(ByteArray(options.signingKey.data(),
                                         static_cast<uint32_t>(options.signingKey.size())),
                               SecurityApi::ripemd160(data)));
    // Holds for exactly one signature; a further signAut in this test would move the counter
    // again.
    EXPECT_EQ(Image::counterOf(*made.card), options.counter + 1);
    // Fetches the trace anew, as the copy above ends before the PIN was set.
    EXPECT_EQ(logger->getTraceText().find(options.pin), std::string::npos);
    box.release();
}

} // namespace
