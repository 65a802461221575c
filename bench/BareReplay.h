#pragma once

#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Media/Signer.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "PcscReader/PcscCardReaderManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

// The seconds of one replay of the APDUs on a connection of its own, its
// connecting and disconnecting included.
inline double replaySeconds(int slot, const std::vector<CardSim::Bytes>& apdus)
{
    const auto begin = std::chrono::steady_clock::now();
    BareReplay replay(slot, {}, apdus);
    replay.run(1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A card's factory of type `Factory` on one vpcd reader, the medium started,
// its PIN verified and one signature made: every run signs the hash of one
// order with the user's signing key.
template <class Factory> class FactorySigningSide : public PcscSide {
public:
    FactorySigningSide(int slot, std::string pin)
        : PcscSide(slot, std::move(pin)),
          factory_(SecurityApi::makeHeapObject<Factory>(reader(), callbacks())),
          key_(SecurityApi::KeyIdentifier::create(SecurityApi::KeyType::UserSigning,
                                                  SecurityApi::BankingAccount())),
          hash_(factory_->getSigner()->hashData(*key_,
                                                SecurityApi::ByteArray(std::string("an order"))))
    {
        factory_->getMedia()->start();
        factory_->getMedia()->verify();
        run(1);
    }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(factory_->getSigner()->signHashValueDefault(*key_, hash_));
        }
    }

private:
    SecurityApi::HeapObjectPtr<Factory> factory_;
    SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier> key_;
    SecurityApi::ByteArray hash_;
};

// The APDUs that make a side ready (its making: start, PIN, a first run) and
// those of one later run, as the first reader's card saw them.
struct RecordedRun {
    std::vector<CardSim::Bytes> setup;
    std::vector<CardSim::Bytes> run;
};

template <class Side, class... Arguments>
RecordedRun recordedSetupAndRun(TwoVpcdCards& peer, const Arguments&... arguments)
{
    peer.cards[0]->clearLog();
    Side side(0, arguments...);
    RecordedRun recorded{peer.cards[0]->log(), {}};
    peer.cards[0]->clearLog();
    side.run(1);
    recorded.run = peer.cards[0]->log();
    return recorded;
}

// The side made anew (on reader `slot`, with the arguments) against the
// replay of the recorded run behind its setup, as PairedReplay::runPaired
// measures them; "apdus" counts the APDUs of one run.
template <class Side, class... Arguments>
void runPairedWithReplay(benchmark::State& state, int count, int block, const RecordedRun& recorded,
                         const Arguments&... arguments)
{
    PairedReplay::runPaired(
        state, "card_ms", count, block,
        [&](int slot) { return std::make_unique<Side>(slot, arguments...); },
        [&recorded](int slot) {
            return std::make_unique<BareReplay>(slot, recorded.setup, recorded.run);
        });
    state.counters["apdus"] = static_cast<double>(recorded.run.size());
}

} // namespace SeccosBench
