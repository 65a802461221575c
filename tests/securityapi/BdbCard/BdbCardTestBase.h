#pragma once

#include "BdbCard/BdbCard.h"
#include "Common/Values/ByteArray.h"

#include "support/BdbCardImage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

namespace Bdb = ZsTest::BdbImage;

inline std::string hexOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

inline std::string textHex(const std::string& text)
{
    return SecurityApi::ByteArray(text).toHexString();
}

// The non-standard terminal code of the tests' deployment.
inline const std::string kNonStandardCode = "73915046";

// A BDB card image in the in-process reader (host PIN entry) and the medium
// on it.
class BdbCardTest : public ::testing::Test {
protected:
    std::unique_ptr<SecurityApi::BdbCard> makeCard(int32_t flags = 0, bool withCode = true)
    {
        return std::make_unique<SecurityApi::BdbCard>(
            rig.reader(), host.container(), flags,
            withCode ? SecurityApi::ByteArray(kNonStandardCode) : SecurityApi::ByteArray());
    }
    // Starts a medium on a fresh card of the options; the card's log is
    // cleared afterwards.
    std::unique_ptr<SecurityApi::BdbCard> startOn(const Bdb::Options& options = {},
                                                  int32_t flags = 0, bool withCode = true)
    {
        card = Bdb::make(options);
        rig.insert(card);
        auto medium = makeCard(flags, withCode);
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
    // The commands whose hexadecimal text starts with the prefix.
    std::vector<std::string> logStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log()) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    SimulatedCardRig rig{{"Simulated Reader 0", false, false}};
    ScriptedCallbacks host;
    std::shared_ptr<CardSim::SimulatedCard> card;
};

} // namespace ZsTest
