#pragma once

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Values/ByteArray.h"
#include "SeccosCard/SeccosCard.h"

#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

namespace Image = ZsTest::SeccosImage;

inline std::string hexOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

inline CardSim::Bytes hex(const std::string& text)
{
    const SecurityApi::ByteArray bytes = SecurityApi::ByteArray::fromHex(text);
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

// One element, in hexadecimal: tag, length (one byte, 81 or 82 form) and
// value.
inline std::string tlv(const std::string& tagHex, const std::string& valueHex)
{
    SecurityApi::ByteArray value = SecurityApi::ByteArray::fromHex(valueHex);
    SecurityApi::TlvParserAndGenerator::encapsulate(value, SecurityApi::ByteArray::fromHex(tagHex));
    return value.toHexString();
}

// The bytes of a text, in hexadecimal.
inline std::string text(const std::string& value)
{
    return SecurityApi::ByteArray(value).toHexString();
}

inline SecurityApi::ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A "002" bank entry of bank code 10020030 with the key state byte
// `stateHex` (04: both bank keys validated).
inline CardSim::Bytes bankEntryWithKeyState(const std::string& stateHex)
{
    return hex(tlv(
        "F0",
        tlv("C0", text("002")) +
            tlv("E1", tlv("C2", text("280")) + tlv("C3", text("10020030")) + tlv("C5", stateHex)) +
            tlv("E2", tlv("C6", "02") + tlv("C7", text("hbci.bank.de"))) +
            tlv("E3", tlv("C8", text("USER1")) + tlv("CA", text("007001007001007001")))));
}

// A SECCOS card image in the in-process reader (host PIN entry) and the
// medium on it.
class SeccosCardTest : public ::testing::Test {
protected:
    std::unique_ptr<SecurityApi::SeccosCard> makeCard(bool dfBanking20Permitted = true)
    {
        return std::make_unique<SecurityApi::SeccosCard>(
            rig.reader(), host.container(), dfBanking20Permitted, "card PIN", "signature PIN",
            "TAN PIN", "card PUK", "signature PUK");
    }
    // Starts a medium on a fresh card made with the options; the card's log
    // is cleared afterwards.
    std::unique_ptr<SecurityApi::SeccosCard> startOn(const Image::Options& options = {},
                                                     bool dfBanking20Permitted = true)
    {
        card = Image::make(options);
        rig.insert(card);
        auto medium = makeCard(dfBanking20Permitted);
        medium->start();
        card->clearLog();
        return medium;
    }
    // The commands the card was sent, in hexadecimal.
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const CardSim::Bytes& command : card->log()) {
            lines.push_back(hexOf(command));
        }
        return lines;
    }

    SimulatedCardRig rig{{"Simulated Reader 0", false, false}};
    ScriptedCallbacks host;
    std::shared_ptr<CardSim::SimulatedCard> card;
};

} // namespace ZsTest
