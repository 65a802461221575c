// Signatures of a SECCOS card with its authentication key (MSE, INTERNAL
// AUTHENTICATE) and its digital-signature key (signature PIN each time,
// PSO HASH, PSO CDS), and the deciphering of a message key, with DF_SIG
// current and the signer's modulus lengths known:
// - on the in-process card reader, the host's own time and the APDUs of
//   one operation ("apdus") on SECCOS 5 and 7 cards;
// - through the PC/SC reader (trace on), beside a bare replay of the same
//   APDUs by SCardTransmit, on the vpcd readers of a private pcscd. Run it
//   through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_seccossign
//
// As in the SECCOS notepad benchmark, both sides run at once, each on one of
// the two vpcd readers (swapped every iteration), in alternating blocks; the
// median over the iterations of the ratio card time / bare time is reported
// ("ratio").
#include "Common/Values/KeyIdentifier.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosHybridDecrypter.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSigner.h"

#include "cardsim/SimulatedCard.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"
#include "support/SimulatedCardReader.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 20;
constexpr int kBlock = 5;
// The card PIN and the signature PIN alike, so that one answer serves both.
constexpr const char* kPin = "24681357";
constexpr int32_t kAut = 0;
constexpr int32_t kDecryption = 3;
constexpr int32_t kDs = 6;

std::shared_ptr<CardSim::SimulatedCard> signingCard(uint8_t generation, uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.generation = generation;
    options.seed = seed;
    options.cardPin = kPin;
    options.signaturePin = kPin;
    return ZsTest::SeccosImage::make(options);
}

std::shared_ptr<CardSim::SimulatedCard> seccos7Card(uint32_t seed)
{
    return signingCard(7, seed);
}

// The signer (or the decrypter) of a started card with its card PIN
// verified; one operation before the measured ones leaves DF_SIG current
// and the modulus length known.
class CardKeys {
public:
    CardKeys(SeccosCard& medium, int32_t keyType)
        : key_(KeyIdentifier::create(keyType, BankingAccount())), publicKeys_(&medium),
          signer_(&medium, &publicKeys_), decrypter_(&medium)
    {
        medium.start();
        medium.verify();
        if (keyType != kDecryption) {
            hash_ = signer_.hashData(*key_, ByteArray(std::string("an order of the day")));
        } else {
            cryptogram_ = medium.encypher(publicKeys_.getRsaPublicKey(*key_),
                                          ByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
        }
        run(1);
    }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (key_->getKeyType() == kDecryption) {
                benchmark::DoNotOptimize(decrypter_.decryptMessageKeyDefault(*key_, cryptogram_));
            } else {
                benchmark::DoNotOptimize(signer_.signHashValueDefault(*key_, hash_));
            }
        }
    }

private:
    HeapObjectPtr<KeyIdentifier> key_;
    SeccosPublicKeyStore publicKeys_;
    SeccosSigner signer_;
    SeccosHybridDecrypter decrypter_;
    ByteArray hash_;
    ByteArray cryptogram_;
};

// One operation on the in-process card reader: the host's time with the
// simulated card and applet, and the APDUs it takes.
void BM_SeccosKeyOperationInProcess(benchmark::State& state)
{
    const auto generation = static_cast<uint8_t>(state.range(0));
    const auto keyType = static_cast<int32_t>(state.range(1));
    ZsTest::SimulatedCardRig rig{{"Simulated Reader 0", false, false}};
    ZsTest::ScriptedCallbacks host;
    host.alwaysAnswerPin(kPin);
    const auto card = signingCard(generation, 1);
    rig.insert(card);
    SeccosCard medium(rig.reader(), host.container(), true, "card PIN", "signature PIN", "TAN PIN",
                      "card PUK", "signature PUK");
    CardKeys keys(medium, keyType);
    card->clearLog();
    keys.run(1);
    state.counters["apdus"] = static_cast<double>(card->log().size());
    for (auto _ : state) {
        keys.run(1);
    }
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&seccos7Card);
    return instance;
}

// The card on one vpcd reader.
class CardSide {
public:
    CardSide(int slot, int32_t keyType) : card_(slot, kPin), keys_(card_.medium(), keyType) {}

    void run(int count) { keys_.run(count); }
    uint64_t traceLines() const { return card_.traceLines(); }

private:
    SeccosBench::SeccosOnVpcd card_;
    CardKeys keys_;
};

// The APDUs that make a card side ready (start, card PIN, the first
// operation) and those of one run, as the card saw them.
struct Recorded {
    std::vector<Bytes> setup;
    std::vector<Bytes> run;
};

Recorded recordedApdus(int32_t keyType)
{
    SeccosBench::TwoVpcdCards& p = peer();
    p.cards[0]->clearLog();
    CardSide card(0, keyType);
    Recorded recorded{p.cards[0]->log(), {}};
    p.cards[0]->clearLog();
    card.run(1);
    recorded.run = p.cards[0]->log();
    return recorded;
}

void BM_SeccosSignaturePaired(benchmark::State& state)
{
    const auto keyType = static_cast<int32_t>(state.range(0));
    const Recorded apdus = recordedApdus(keyType);
    PairedReplay::runPaired(
        state, "card_ms", kRuns, kBlock,
        [keyType](int slot) { return std::make_unique<CardSide>(slot, keyType); },
        [&apdus](int slot) {
            return std::make_unique<SeccosBench::BareReplay>(slot, apdus.setup, apdus.run);
        });
    state.counters["apdus"] = static_cast<double>(apdus.run.size());
}

} // namespace

BENCHMARK(BM_SeccosKeyOperationInProcess)
    ->ArgNames({"seccos", "key_type"})
    ->Args({7, kAut})
    ->Args({7, kDs})
    ->Args({7, kDecryption})
    ->Args({5, kAut})
    ->Args({5, kDs})
    ->Args({5, kDecryption})
    ->Unit(benchmark::kMillisecond);
// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SeccosSignaturePaired)
    ->ArgName("key_type")
    ->Arg(kAut)
    ->Arg(kDs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
