#pragma once

#include "SeccosOnVpcd.h"

#include <utility>
#include <vector>

namespace SeccosBench {

// The reference side of a paired run: a bare connection to one vpcd reader
// of the private pcscd that sends `setup` once (the card PIN, the selection a
// run expects) and then replays the APDUs of one run `count` times.
class BareReplay {
public:
    using Bytes = CardSim::Bytes;

    BareReplay(int slot, const std::vector<Bytes>& setup, std::vector<Bytes> apdus)
        : connection_(slot), apdus_(std::move(apdus))
    {
        connection_.transmitAll(setup);
    }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            connection_.transmitAll(apdus_);
        }
    }

private:
    BareConnection connection_;
    std::vector<Bytes> apdus_;
};

} // namespace SeccosBench
