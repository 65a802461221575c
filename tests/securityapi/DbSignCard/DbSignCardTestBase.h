/*
 * The shared fixture puts a simulated card into a simulated reader and builds the real factory on
 * top, with a scripted host answering PIN requests. Three helpers build on each other: makeOn()
 * inserts the card, startOn() also starts the medium, and startVerified() also verifies the PIN.
 * The last two clear the card's log, so a test sees just the commands it causes itself.
 */
#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "DbSignCard/DbSignCard.h"
#include "DbSignCard/DbSignCardFactory.h"

#include "support/DbSignCardImage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZsTest {

inline std::string dbSignHex(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

inline SecurityApi::ByteArray dbSignArray(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A DbSign card image in the in-process reader and its medium factory, the
// PIN answered by the host.
class DbSignCardTest : public ::testing::Test {
protected:
    DbSignCardTest() : rig({"Simulated Reader 0", false, false}) {}

    // Inserts a fresh card made with the options and makes the factory.
    void makeOn(const DbSignImage::Options& options = {},
                SecurityApi::DbSignTransportPinSource source = {})
    {
        made = DbSignImage::make(options);
        rig.insert(made.card);
        // The host answers with the PIN the card was made with, so verification succeeds unless a
        // test changes one of the two.
        host.alwaysAnswerPin(options.pin);
        // The reader and host container handed over here belong to the fixture, and each call
        // replaces the previous factory.
        factory = SecurityApi::makeHeapObject<SecurityApi::DbSignCardFactory>(
            rig.reader(), host.container(), std::move(source));
    }
    // The same, started; the card's log is cleared afterwards.
    void startOn(const DbSignImage::Options& options = {},
                 SecurityApi::DbSignTransportPinSource source = {})
    {
        makeOn(options, std::move(source));
        factory->getMedia()->start();
        made.card->clearLog();
    }
    // Started with the PIN verified.
    void startVerified(const DbSignImage::Options& options = {})
    {
        startOn(options);
        factory->getMedia()->verify();
        made.card->clearLog();
    }
    SecurityApi::DbSignCard& card() { return *factory->getCard(); }
    // Gives the commands in sending order as upper-case hex. It reads the card held in `made`, so
    // makeOn() has to run first.
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const CardSim::Bytes& command : made.card->log()) {
            lines.push_back(dbSignHex(command));
        }
        return lines;
    }
    static SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier> keyOfType(int32_t type)
    {
        // The account is a default one, so tests using this key vary nothing but the key type.
        return SecurityApi::KeyIdentifier::create(type, SecurityApi::BankingAccount());
    }

    // Members are destroyed in reverse order, so the factory's pointer is released before the
    // card, the host and the reader it was built on. Keep `factory` last.
    SimulatedCardRig rig;
    ScriptedCallbacks host;
    DbSignImage::Card made;
    SecurityApi::HeapObjectPtr<SecurityApi::DbSignCardFactory> factory;
};

} // namespace ZsTest
