// A005 signatures of the EBICS chip-card box (the digital signature key of a
// SECCOS 7 card with a 2048-bit key, signature PIN each time) on the two
// vpcd readers of a private pcscd, beside a bare replay of the APDUs that
// one of its signatures sent, through SCardTransmit on the other reader.
// Both sides run 50 signatures per iteration in alternating blocks, swapped
// between the readers every iteration; the median ratio box time / bare
// time is "ratio". The APDUs of 50 box signatures are compared with those of
// the card's own signer for one signature: "signer_apdus" per signature,
// "box_apdus_per_signature" and "extra_apdus" (what the box sent beyond 50
// times the signer's sequence; 0 when it reads no key file and selects
// nothing of its own per signature). Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_cardboxebics
#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/KeyIdentifier.h"
#include "Core/Logger.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSigner.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CidChecker.h"

#include "cardsim/SimulatedCard.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using CardSim::Bytes;

namespace {

constexpr int kSignatures = 50;
constexpr int kBlock = 10;
// The card PIN and the signature PIN alike, so that one answer serves both
// sides.
constexpr const char* kPin = "24681357";

const SecurityApi::ByteArray& orderData()
{
    static const SecurityApi::ByteArray data(
        std::string("<order>\r\n  <amount>12.50</amount>\r\n</order>\r\n"));
    return data;
}

std::shared_ptr<CardSim::SimulatedCard> signingCard(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.generation = 7;
    options.seed = seed;
    options.dsKeyBits = 2048;
    options.cardPin = kPin;
    options.signaturePin = kPin;
    return ZsTest::SeccosImage::make(options);
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&signingCard);
    return instance;
}

// The box started on reader `slot` (remembered, so that it opens only that
// one), its PINs set and one signature made: the digital key's length and
// the signer's modulus are known, as in a run after its first signature.
class BoxSide {
public:
    explicit BoxSide(int slot)
        : logger_(SecurityApi::makeHeapObject<Logger>()),
          box_(CardSecurityBoxFactoryEBICS().createSecurityBox(
              SecurityMethod::parseEbics("X002/A005"), SignatureKindDigital, 0,
              SecurityApi::makeHeapObject<CidChecker>("", ""),
              SecurityApi::makeHeapObject<InputParameters>(), nullptr, logger_, "", 0, 2, 0))
    {
        writeRegistryString(Platform::SettingsHive::CurrentUser,
                            std::string(RegistryHolder::ProductKey), "LastCardReader",
                            PcscFixture::PcscDaemon::readerName(slot));
        box_->initCardReader(nullptr);
        box_->setPin(SecurityApi::ByteArray(std::string(kPin)));
        box_->setDigitalPin(SecurityApi::ByteArray(std::string(kPin)));
        run(1);
    }
    ~BoxSide() { box_->releaseCardReader(); }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(box_->signDigitally(orderData(), std::nullopt));
        }
    }
    uint64_t traceLines() const { return 0; }

private:
    SecurityApi::HeapObjectPtr<Logger> logger_;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box_;
};

// The card's own signer on one reader, after one signature of its own: the
// sequence of one A005 signature with the digital signature key.
std::vector<Bytes> signerSequence()
{
    SeccosBench::TwoVpcdCards& p = peer();
    SeccosBench::SeccosOnVpcd card(0, kPin);
    SecurityApi::SeccosCard& medium = card.medium();
    medium.start();
    SecurityApi::SeccosPublicKeyStore publicKeys(&medium);
    SecurityApi::SeccosSigner signer(&medium, &publicKeys);
    const auto key = SecurityApi::KeyIdentifier::create(6, SecurityApi::BankingAccount());
    const SecurityApi::ByteArray hash = SecurityApi::sha256WithoutLineBreaks(orderData());
    signer.signHashValue(*key, hash, 1, 1);
    p.cards[0]->clearLog();
    signer.signHashValue(*key, hash, 1, 1);
    return p.cards[0]->log();
}

struct Recorded {
    std::vector<Bytes> setup;
    std::vector<Bytes> signature;
    size_t signerApdus = 0;
    size_t boxApdus = 0;
    size_t extraApdus = 0;
};

// What the box sent to get ready and for one signature, and how its 50
// signatures compare with the signer's sequence.
Recorded recordedSignatures()
{
    SeccosBench::TwoVpcdCards& p = peer();
    const std::vector<Bytes> sequence = signerSequence();
    p.cards[0]->clearLog();
    BoxSide box(0);
    Recorded recorded{p.cards[0]->log(), {}, sequence.size(), 0, 0};
    p.cards[0]->clearLog();
    box.run(1);
    recorded.signature = p.cards[0]->log();
    p.cards[0]->clearLog();
    box.run(kSignatures);
    const std::vector<Bytes>& log = p.cards[0]->log();
    recorded.boxApdus = log.size();
    // Walk the log as 50 copies of the signer's sequence; whatever does not
    // fit counts as extra.
    size_t at = 0;
    for (const Bytes& apdu : log) {
        if (apdu == sequence[at % sequence.size()]) {
            ++at;
        } else {
            ++recorded.extraApdus;
        }
    }
    recorded.extraApdus += kSignatures * sequence.size() - at;
    return recorded;
}

void BM_CardBoxEbicsA005Paired(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    const Recorded recorded = recordedSignatures();
    const std::vector<Bytes>& setup = recorded.setup;
    const std::vector<Bytes>& signature = recorded.signature;
    PairedReplay::runPaired(
        state, "box_ms", kSignatures, kBlock,
        [](int slot) { return std::make_unique<BoxSide>(slot); },
        [&setup, &signature](int slot) {
            return std::make_unique<SeccosBench::BareReplay>(slot, setup, signature);
        });
    state.counters["signer_apdus"] = static_cast<double>(recorded.signerApdus);
    state.counters["box_apdus_per_signature"] =
        static_cast<double>(recorded.boxApdus) / kSignatures;
    state.counters["extra_apdus"] = static_cast<double>(recorded.extraApdus);
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_CardBoxEbicsA005Paired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

BENCHMARK_MAIN();
