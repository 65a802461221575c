#pragma once

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscdriver/ReaderServer.h"

#include <memory>
#include <string>
#include <vector>

namespace SecoderBench {

// The pcscd name of the reader our driver offers for `profile`.
inline std::string readerNameOf(const std::string& profile)
{
    const std::string friendly = PcscDriver::findProfile(profile)->friendlyName;
    for (const std::string& name : PcscFixture::PcscDaemon::readerNames()) {
        if (name.rfind(friendly + " ", 0) == 0) {
            return name;
        }
    }
    return {};
}

// A private pcscd with one driver reader per profile, each holding the card
// the caller made for it once pcscd has seen it inserted.
struct DriverReaders {
    PcscDriver::ReaderServer server;
    PcscFixture::PcscDaemon daemon{35963, false};

    DriverReaders(const std::vector<std::string>& profiles,
                  const std::vector<std::shared_ptr<CardSim::SimulatedCard>>& cards)
        : server(profiles)
    {
        for (const std::string& profile : profiles) {
            daemon.addReader({PcscDriver::findProfile(profile)->friendlyName,
                              server.deviceName(profile), PcscDriver::ReaderServer::libraryPath()});
        }
        daemon.start();
        for (size_t i = 0; i < profiles.size(); ++i) {
            server.reader(profiles[i]).insert(cards[i]);
            PcscFixture::PcscDaemon::waitForCardState(readerNameOf(profiles[i]), true);
        }
    }
};

} // namespace SecoderBench
