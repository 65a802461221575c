#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "DesTyp1Card/DesTyp1Card.h"
#include "DesTyp1Card/DesTyp1CardFactory.h"

#include "support/DesTyp1CardImage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZsTest {

namespace DesImage = ZsTest::DesTyp1Image;

inline std::string hexOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

inline CardSim::Bytes bytesOf(const SecurityApi::ByteArray& array)
{
    return CardSim::Bytes(array.get(), array.get() + array.size());
}

inline SecurityApi::ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A DES type-1 card image in the in-process reader and its medium factory,
// the PIN answered by the host.
class DesTyp1CardTest : public ::testing::Test {
protected:
    // With `keypad` the reader takes the PIN on its keypad.
    explicit DesTyp1CardTest(bool keypad = false)
        : rig({"Simulated Reader 0", keypad, false}), keypad_(keypad)
    {
    }

    // Starts the factory's medium on a fresh card made with the options; the
    // card's log is cleared afterwards.
    void startOn(const DesImage::Options& options = {})
    {
        made = DesImage::make(options);
        rig.insert(made.card);
        host.alwaysAnswerPin(options.pin);
        factory = SecurityApi::makeHeapObject<SecurityApi::DesTyp1CardFactory>(rig.reader(),
                                                                               host.container());
        factory->getMedia()->start();
        if (keypad_) {
            rig.reader()->setPinEntryMode(SecurityApi::AbstractCardReader::kPinOnKeypad);
        }
        made.card->clearLog();
    }
    // The same with the PIN verified, as after the card's PIN page.
    void startVerified(const DesImage::Options& options = {})
    {
        startOn(options);
        factory->getMedia()->verify();
        made.card->clearLog();
    }
    SecurityApi::DesTyp1Card& card()
    {
        return static_cast<SecurityApi::DesTyp1Card&>(*factory->getMedia());
    }
    // The commands the card was sent, in hexadecimal.
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const CardSim::Bytes& command : made.card->log()) {
            lines.push_back(hexOf(command));
        }
        return lines;
    }
    static SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier> keyOfType(int32_t type)
    {
        return SecurityApi::KeyIdentifier::create(type, SecurityApi::BankingAccount());
    }

    SimulatedCardRig rig;
    bool keypad_;
    ScriptedCallbacks host;
    DesImage::Card made;
    SecurityApi::HeapObjectPtr<SecurityApi::DesTyp1CardFactory> factory;
};

} // namespace ZsTest
